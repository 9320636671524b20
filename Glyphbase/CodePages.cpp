// The accessors of the code-page table and the derived records.

#include "CodePageDerived.h"
#include "CodePageTables.h"
#include "Glyphbase.h"
#include "GlyphbaseErrors.h"
#include "Messages.h"
#include "SortedIndex.h"

#include <algorithm>
#include <mutex>

using namespace GlyphbaseTables;

namespace {

constexpr int kSlotCount = 55;

const CCodePageInfo* namedPage(int page)
{
    return page >= 0 && page < kSlotCount && CodePageInfo[page].name ? &CodePageInfo[page] : nullptr;
}

// The page's record; an empty or out-of-range page is an internal error,
// after which the empty slot 0 stands in.
const CCodePageInfo& checkedPage(int page)
{
    const CCodePageInfo* info = namedPage(page);
    if (!GLYPHBASE_CHECK(info != nullptr, kTablesSource))
        return CodePageInfo[0];
    return *info;
}

int pageOfName(const char* name)
{
    if (!name)
        return -1;
    const CCodePageNameEntry* entry = FindByName(CodePageNameIndex, CodePageNameIndexSize, name,
                                                 [](const CCodePageNameEntry& e) { return e.name; });
    return entry ? entry->page : -1;
}

int pageOfAnsiId(unsigned id)
{
    const CCodePageAnsiEntry* end = CodePageAnsiIndex + CodePageAnsiIndexSize;
    const CCodePageAnsiEntry* entry = std::lower_bound(
        CodePageAnsiIndex, end, id, [](const CCodePageAnsiEntry& e, unsigned key) { return e.ansiId < key; });
    return entry != end && entry->ansiId == id ? entry->page : -1;
}

std::once_flag g_derivedBuilt;

void buildDerived()
{
    CodePageDerivedInfo.SetSize(kSlotCount);
    for (int page = 0; page < kSlotCount; ++page)
        if (namedPage(page) && Glyphbase::IsCodePageOfType(page, CPT_Windows))
            CodePageDerivedInfo[page].nearestLanguage = Glyphbase::GetNearestLanguageFromCodePages(page, 0);
    for (int page = 0; page < kSlotCount; ++page) {
        if (!Glyphbase::IsValidCodePage(page))
            continue;
        CLetterSet& letters = CodePageDerivedInfo[page].letters;
        for (int byte = 1; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const NObj::CUnicodeString u = Glyphbase::TranslateToUnicode(&c, 1, page);
            if (!GLYPHBASE_CHECK(u.Length() == 1, kTablesSource))
                continue;
            if (const short letter = Glyphbase::GetLetterFromUnicode(u[0]))
                letters |= letter;
        }
    }
}

} // namespace

void GlyphbaseTables::BuildCodePageDerivedInfo()
{
    std::call_once(g_derivedBuilt, buildDerived);
}

int Glyphbase::GetCodePage(const char* name)
{
    const int page = pageOfName(name);
    if (!GLYPHBASE_CHECK(page >= 0, kTablesSource))
        return 0;
    return page;
}

const char* Glyphbase::GetCodePageName(int page)
{
    const CCodePageInfo& info = checkedPage(page);
    return info.name ? info.name : "";
}

NObj::CUnicodeString Glyphbase::GetExternalCodePageName(int page)
{
    const CCodePageInfo& info = checkedPage(page);
    return info.displayName ? info.displayName->UnicodeStr() : NObj::CUnicodeString();
}

unsigned Glyphbase::GetCodePageAnsiID(int page)
{
    return checkedPage(page).ansiId;
}

int Glyphbase::GetCodePageFromAnsiID(unsigned id)
{
    const int page = pageOfAnsiId(id);
    if (!GLYPHBASE_CHECK(page >= 0, kTablesSource))
        return 0;
    return page;
}

int Glyphbase::GetDefaultCharSetCode(int page)
{
    return checkedPage(page).charSet;
}

char Glyphbase::GetDefaultCharFromCodePage(int page)
{
    return checkedPage(page).defaultChar;
}

bool Glyphbase::IsCodePageOfType(int page, CodePageType type)
{
    const CCodePageInfo& info = checkedPage(page);
    if (!GLYPHBASE_CHECK(type >= CPT_Windows && type <= CPT_Other, kTablesSource))
        return false;
    return (info.types >> type) & 1;
}

bool Glyphbase::IsValidCodePage(int page)
{
    const CCodePageInfo* info = namedPage(page);
    return info && info->bytesPerChar == 1;
}

bool Glyphbase::IsValidMultibyteCodePage(int page)
{
    return namedPage(page) != nullptr;
}

bool Glyphbase::IsValidCodePageName(const char* name)
{
    return IsValidCodePage(pageOfName(name));
}

bool Glyphbase::IsValidMultibyteCodePageName(const char* name)
{
    return pageOfName(name) >= 0;
}

bool Glyphbase::IsValidCodePageAnsiID(unsigned id)
{
    return IsValidCodePage(pageOfAnsiId(id));
}

bool Glyphbase::IsValidMultibyteCodePageAnsiID(unsigned id)
{
    return pageOfAnsiId(id) >= 0;
}

const CLetterSet& Glyphbase::GetLetterSetFromCodePage(int page)
{
    static const CLetterSet empty;
    if (!GLYPHBASE_CHECK(IsValidCodePage(page), kTablesSource))
        return empty;
    BuildCodePageDerivedInfo();
    return CodePageDerivedInfo[page].letters;
}

short Glyphbase::GetNearestLanguageFromCodePage(int page)
{
    if (!GLYPHBASE_CHECK(namedPage(page) && IsCodePageOfType(page, CPT_Windows), kTablesSource))
        return 0;
    BuildCodePageDerivedInfo();
    const short language = CodePageDerivedInfo[page].nearestLanguage;
    GLYPHBASE_CHECK(IsValidLanguageId(language), kTablesSource);
    return language;
}
