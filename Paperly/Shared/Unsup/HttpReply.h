#pragma once
// The replies of the update check and of the form service: XML read from the
// reply's bytes in the encoding its declaration names (or its byte-order
// mark), UTF-8 when it names none.

#include "XmlDocument.h"

#include "Messages.h"
#include "Time.h"
#include "UnicodeString.h"

#include <cstdint>
#include <vector>

extern NObj::CError ERR_QW_REPLY_ENCODING;

// ERR_QW_REPLY_ENCODING for bytes that are not text of that encoding, or an
// encoding nobody knows.
NObj::CUnicodeString ReplyText(const std::vector<uint8_t>& bytes);
// Text that is no XML leaves the document empty: the first tag asked for is
// missing then.
Xml::CXmlDocument LoadReply(const NObj::CUnicodeString& text);

// ---- what the replies say, read from their bytes. A reply that is not what
// its reader expects raises the check error of what is missing; nothing
// else is looked at before the part that decides.

// The newest program the update service names.
struct CUpdateOffer {
    NObj::CUnicodeString version, address;
};
// False for an empty reply, which offers nothing.
bool ReadUpdateReply(const std::vector<uint8_t>& bytes, CUpdateOffer& offer);

// A reply of the form service: its status first; a refusal carries only the
// service's message (the status itself when it sent none).
struct CFormServiceReply {
    bool ok = false;
    NObj::CUnicodeString errorMessage;
    // The version check's.
    NObj::CUnicodeString formId, createdOn, formSize;
    // The download's: the form file's name without folder or extension,
    // and its gzip bytes.
    NObj::CUnicodeString name;
    std::vector<uint8_t> formFile;
};
// createdOn is required only when the identifier equals requestedFormId.
CFormServiceReply ReadFormCheckReply(const std::vector<uint8_t>& bytes, const NObj::CUnicodeString& requestedFormId);
// ERR_QW_DOWNLOAD_NAME for a name that could reach another folder.
CFormServiceReply ReadFormDownloadReply(const std::vector<uint8_t>& bytes);

extern NObj::CError ERR_QW_DOWNLOAD_NAME;

// The service's year-month-day at 00:00; false for anything else, a day
// that does not exist included.
bool ParseServiceDate(const NObj::CUnicodeString& text, NObj::CTime& day);
