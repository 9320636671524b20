/* The calls of the document-signing component: it signs data into a signed
 * container, verifies a container and gives back the data it holds, sends a
 * container to a server and describes its signature. The module exports one
 * C function named PAPERLY_SIGNING_ENTRY that gives its table of calls.
 *
 * Bytes go in as a pointer and a length, always read from their first byte;
 * bytes come out in buffers that the component allocates and free_buffer
 * frees. Texts are UTF-8. Every call answers one of the results below; the
 * failures are negative. */
#ifndef PAPERLY_COMPONENTS_DOCUMENT_SIGNING_H
#define PAPERLY_COMPONENTS_DOCUMENT_SIGNING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PAPERLY_SIGNING_ENTRY "PaperlyDocumentSigning"
#define PAPERLY_SIGNING_VERSION 1

#define PAPERLY_SIGNING_S_OK ((int32_t)0)
/* Verify: the input is no signed container. */
#define PAPERLY_SIGNING_S_FALSE ((int32_t)1)
/* Verify: the signature does not hold; other calls: the work failed. */
#define PAPERLY_SIGNING_E_FAIL ((int32_t)0x80004005)
#define PAPERLY_SIGNING_E_INVALIDARG ((int32_t)0x80070057)
#define PAPERLY_SIGNING_E_OUTOFMEMORY ((int32_t)0x8007000E)
/* Sign: no signer file is set. */
#define PAPERLY_SIGNING_E_NO_SIGNER ((int32_t)0x80040201)

/* The settings the component asks its host for. */
/* A PKCS#12 file, or a PEM file with the certificate and the private key
 * (and any further certificates of its chain). */
#define PAPERLY_SIGNING_SIGNER_FILE "SignerFile"
/* PEM certificates trusted when verifying; empty: the system's. */
#define PAPERLY_SIGNING_TRUST_FILE "TrustFile"

typedef struct PaperlySigningObject PaperlySigningObject;

typedef struct PaperlySigningBuffer {
    uint8_t* data;
    size_t size;
} PaperlySigningBuffer;

/* What the component asks of the program that uses it. */
typedef struct PaperlySigningHost {
    void* context;
    /* The setting's text: copied into buffer with a terminator when it fits.
     * Returns its length without the terminator; 0 when it is not set. */
    size_t (*setting)(void* context, const char* name, char* buffer, size_t size);
    /* The password of the encrypted file at path, asked at each use: at most
     * size bytes into buffer, without a terminator. Returns the length, or
     * -1 when none is given. The component wipes the buffer after use. */
    int32_t (*password)(void* context, const char* path, char* buffer, size_t size);
} PaperlySigningHost;

typedef struct PaperlySigningCalls {
    /* PAPERLY_SIGNING_VERSION */
    uint32_t version;
    /* A new object working for the host, which must outlive it; null when
     * out of memory. */
    PaperlySigningObject* (*create)(const PaperlySigningHost* host);
    /* The language of the texts of view_sign_info: "LT" Lithuanian, any
     * other code English. */
    int32_t (*set_language)(PaperlySigningObject* object, const char* code, size_t length);
    /* The data, exactly as given, in a container with a detached signature
     * made with the signer file's key. */
    int32_t (*sign)(PaperlySigningObject* object, const uint8_t* data, size_t size,
                    PaperlySigningBuffer* container);
    /* Posts the container to the http or https address in text; S_OK for a
     * reply of status 2xx. */
    int32_t (*send_to_server)(PaperlySigningObject* object, const uint8_t* container, size_t size,
                              const char* text, size_t length);
    /* S_OK: the signature holds; E_FAIL: it does not; both give the data.
     * S_FALSE: no signed container, no data. */
    int32_t (*verify)(PaperlySigningObject* object, const uint8_t* container, size_t size,
                      PaperlySigningBuffer* data);
    /* The signer's subject and issuer, the certificate's validity and the
     * signing time, as lines of text. */
    int32_t (*view_sign_info)(PaperlySigningObject* object, const uint8_t* container, size_t size,
                              PaperlySigningBuffer* text);
    /* Why the last call failed, in the words of the library that failed
     * (English); empty after one that succeeded. Valid until the next call. */
    const char* (*reason)(PaperlySigningObject* object);
    /* Frees what a call put into the buffer and empties it. */
    void (*free_buffer)(PaperlySigningBuffer* buffer);
    /* Ends the object. */
    void (*release)(PaperlySigningObject* object);
} PaperlySigningCalls;

/* The type of the entry point. */
typedef const PaperlySigningCalls* (*PaperlySigningEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
