/* The calls of a submit add-in: an outside component that receives the
 * filled data of a form. The module exports one C function named
 * PAPERLY_SUBMIT_ADDIN_ENTRY that gives its table of calls; texts are
 * UTF-16, given as a pointer and a length in code units. */
#ifndef PAPERLY_COMPONENTS_SUBMIT_ADDIN_H
#define PAPERLY_COMPONENTS_SUBMIT_ADDIN_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PAPERLY_SUBMIT_ADDIN_ENTRY "PaperlySubmitAddIn"
#define PAPERLY_SUBMIT_ADDIN_VERSION 1

/* A method identifier the add-in does not know. */
#define PAPERLY_SUBMIT_NO_METHOD (-1)
/* Status of a call that did its work; any other value is a failure. */
#define PAPERLY_SUBMIT_OK 0

typedef struct PaperlySubmitObject PaperlySubmitObject;

typedef struct PaperlySubmitAddInCalls {
    /* PAPERLY_SUBMIT_ADDIN_VERSION */
    uint32_t version;
    /* A new object for the whole identifier ("Module.Object"); null when
     * the add-in has none of that name. */
    PaperlySubmitObject* (*create)(const char16_t* identifier, size_t length);
    /* The identifier of the method of that name; the add-in decides about
     * letter case. PAPERLY_SUBMIT_NO_METHOD when it has none. */
    int32_t (*resolve)(PaperlySubmitObject* object, const char16_t* name, size_t length);
    /* Calls the method with one text; *result is the method's boolean
     * (0 false, anything else true). Returns the status. */
    int32_t (*invoke)(PaperlySubmitObject* object, int32_t method, const char16_t* text, size_t length,
                      int32_t* result);
    /* Ends the object. */
    void (*release)(PaperlySubmitObject* object);
} PaperlySubmitAddInCalls;

/* The type of the entry point. */
typedef const PaperlySubmitAddInCalls* (*PaperlySubmitAddInEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
