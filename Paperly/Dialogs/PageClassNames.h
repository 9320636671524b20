#pragma once
// The run-time class names of the program's property pages: each page class
// names itself and its bases, most derived first, so that a sheet can open
// on the page last left by the name it stored.
//
//   class CMyPage : public CNimboPropertyPage, public CNamedPage {
//       PAPERLY_PAGE_CLASS_CHAIN(u"CMyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
//   };

#include "UnicodeString.h"

#include <span>

class CPropertySheetExt;

class CNamedPage {
public:
    virtual ~CNamedPage() = default;
    virtual std::span<const char16_t* const> GetClassChain() const = 0;
};

#define PAPERLY_PAGE_CLASS_CHAIN(...)                                        \
public:                                                                      \
    std::span<const char16_t* const> GetClassChain() const override          \
    {                                                                        \
        static constexpr const char16_t* chain[] = {__VA_ARGS__};            \
        return chain;                                                        \
    }

// Makes the first page whose chain holds the name the active one; false
// (and the sheet's own choice stays) when none does or the name is empty.
bool ActivatePageByClassName(CPropertySheetExt& sheet, const NObj::CUnicodeString& name);
// The active page's own class name; empty when it names none.
NObj::CUnicodeString GetActivePageClassName(const CPropertySheetExt& sheet);
