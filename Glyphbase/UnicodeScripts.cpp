// The accessors of the Unicode script table.

#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "Messages.h"
#include "ScriptTables.h"
#include "SortedIndex.h"

using namespace GlyphbaseTables;

namespace {

// It bounds every index into UnicodeScriptInfo, so it must not exceed that table's length.
constexpr int kScriptCount = 88;

// Gives -1 when no entry has the name; both callers turn a null name away before they come here.
int findScript(const char* name)
{
    const CScriptNameEntry* entry = FindByName(ScriptNameIndex, ScriptNameIndexSize, name,
                                               [](const CScriptNameEntry& e) { return e.name; });
    return entry ? entry->script : -1;
}

} // namespace

bool Glyphbase::IsValidUnicodeScript(short script)
{
    // The range tests must come first, as they keep the index inside the table; a number in range
    // whose entry has no name is invalid too.
    return script >= 0 && script < kScriptCount && UnicodeScriptInfo[script].name != nullptr;
}

bool Glyphbase::IsValidUnicodeScriptName(const char* name)
{
    return name != nullptr && findScript(name) >= 0;
}

short Glyphbase::GetUnicodeScript(const char* name)
{
    const int script = name ? findScript(name) : -1;
    // The 0 returned on failure also lies in the range of script numbers, so a caller who must
    // tell the two apart asks IsValidUnicodeScriptName first.
    if (!GLYPHBASE_CHECK(script >= 0, kTablesSource))
        return 0;
    return static_cast<short>(script);
}

const char* Glyphbase::GetUnicodeScriptName(short script)
{
    if (!GLYPHBASE_CHECK(IsValidUnicodeScript(script), kTablesSource))
        return "";
    return UnicodeScriptInfo[script].name;
}

NObj::CUnicodeString Glyphbase::GetExternalUnicodeScriptName(short script)
{
    if (!GLYPHBASE_CHECK(IsValidUnicodeScript(script), kTablesSource))
        return NObj::CUnicodeString();
    return UnicodeScriptInfo[script].displayName->UnicodeStr();
}

void Glyphbase::GetUnicodeScriptSymbolsRange(short script, char16_t& first, char16_t& last)
{
    // On an invalid script both outputs keep the values the caller gave them.
    if (!GLYPHBASE_CHECK(IsValidUnicodeScript(script), kTablesSource))
        return;
    first = UnicodeScriptInfo[script].first;
    last = UnicodeScriptInfo[script].last;
}
