#pragma once
// The replies of the update check and of the form service: XML read from the
// reply's bytes in the encoding its declaration names (or its byte-order
// mark), UTF-8 when it names none.

#include "XmlDocument.h"

#include "Messages.h"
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
