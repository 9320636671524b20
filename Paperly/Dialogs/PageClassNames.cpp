#include "PageClassNames.h"

#include "PropertySheetExt.h"

bool ActivatePageByClassName(CPropertySheetExt& sheet, const NObj::CUnicodeString& name)
{
    if (name.IsEmpty())
        return false;
    for (int i = 0; i < sheet.PageCount(); i++) {
        const auto* page = dynamic_cast<const CNamedPage*>(sheet.Page(i));
        if (!page)
            continue;
        for (const char16_t* className : page->GetClassChain()) {
            if (name == NObj::CUnicodeString(className))
                return sheet.SetActivePage(i);
        }
    }
    return false;
}

NObj::CUnicodeString GetActivePageClassName(const CPropertySheetExt& sheet)
{
    const auto* page = dynamic_cast<const CNamedPage*>(sheet.ActivePage());
    if (!page || page->GetClassChain().empty())
        return {};
    return NObj::CUnicodeString(page->GetClassChain().front());
}
