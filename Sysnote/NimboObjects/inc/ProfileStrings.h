// Private ini files: sections and keys found without case, the first match
// counts, values trimmed. A name without a folder lies in the Windows folder.
#pragma once

#include "StringExt.h"

namespace NimboObjects {

CStringExt GetPrivateProfileString(const CStringExt& file, const char* section, const char* key, const char* fallback);
// Replaces the file as a whole, so a failed write leaves the old one; false then.
bool WritePrivateProfileString(const CStringExt& file, const char* section, const char* key, const char* value);

} // namespace NimboObjects
