#pragma once
// The base of the field property pages: each page shows and edits the form
// view's format context, never a field. The stamp is the order text of the
// context the page was last filled from; values typed for one selection are
// never read into the context of another.

#include "PageClassNames.h"

#include "FormatContext.h"
#include "FormatExchange.h"

#include "DataExchange.h"
#include "NimboPropertyPage.h"

// Where the property sheet and its pages report an internal error from.
inline constexpr const char16_t* kPropertiesDialogSource = u"Dialogs/PropertiesDialog";

class CBlocksPropertyPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    // The context must outlive the page.
    CBlocksPropertyPage(CFormatContext& context, NObj::CResourceId templateName);

    // Context to controls.
    virtual void Refresh();
    // False when a check refused; the page has shown why.
    virtual bool Validate();
    // Controls to context.
    virtual void Read();

    const NObj::CUnicodeString& GetStamp() const { return m_stamp; }

protected:
    void ExchangeData(CDataExchangeExt& dx) override;
    // Read mode for another context than the one shown: the page reads nothing.
    bool IsStale(const CDataExchangeExt& dx) const;
    bool IsLocked(int bit) const { return m_context.locked.Test(bit); }
    // Enables the control unless the property is locked.
    void EnableByProperty(int id, int bit);
    // Validate mode: shows the message, focuses the control and fails the pass.
    [[noreturn]] static void FailWith(CDataExchangeExt& dx, int id, const NObj::CMessage& message);

    CFormatContext& m_context;

private:
    bool RunPass(int mode);

    NObj::CUnicodeString m_stamp;
};

// The mask of one property.
const CPropertyMask& PropertyBit(int bit);

// An editable combo box with a text property: write selects the entry of the
// value (any case), adding it when missing, while the property is common;
// read takes the text and makes it common when it is not empty; validate
// hands a changed text to check.
void DDX_FormatComboText(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, CPropertyMask& common,
                         const CPropertyMask& bit, TCheckFunction check = nullptr);
