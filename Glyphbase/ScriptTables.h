#pragma once
// The generated Unicode script table and its name index.

#include <cstdint>

namespace NObj {
class CMessage;
}

namespace GlyphbaseTables {

struct CUnicodeScriptInfo {
    const char* name; // null for an empty slot
    const NObj::CMessage* displayName;
    uint16_t first;
    uint16_t last;
};

struct CScriptNameEntry {
    const char* name;
    int16_t script;
};

extern const CUnicodeScriptInfo UnicodeScriptInfo[88];
extern const int ScriptNameIndexSize;
extern const CScriptNameEntry ScriptNameIndex[];

} // namespace GlyphbaseTables
