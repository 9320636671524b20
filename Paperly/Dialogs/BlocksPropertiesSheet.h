#pragma once
// The modeless sheet over the selected fields of one form view: its pages
// follow the kinds of the selection, and OK and Apply hand the format
// context back to the view, which writes it to the fields.

#include "FieldCheckPages.h"
#include "FieldPropertyPages.h"
#include "FieldValuePages.h"

#include "PropertySheetExt.h"

#include <QPointer>

#include <functional>

class QPushButton;

extern NObj::CMessage MSG_QW_PROPERTIES_SHEET_TITLE;

class CBlocksPropertiesSheet : public CPropertySheetExt {
public:
    static constexpr int kButtonWidth = 70, kButtonHeight = 25, kMargin = 10;
    static constexpr int kIcon = 188;

    // The owner's apply: every common property to every selected field.
    using TApply = std::function<void()>;
    // The context must outlive the sheet.
    CBlocksPropertiesSheet(CFormatContext& context, TApply apply, QWidget* parent);

    // Makes and shows the window over the context as it is now.
    bool Open();
    void UpdatePages();
    // OK and Apply; Cancel stays enabled.
    void EnableButtons(bool enable);
    void OnOK();
    void OnApplyNow();
    void OnCancel();

    int GetBuiltKinds() const { return m_builtKinds; }
    // The page of the sheet's set, null for a page not built here.
    CBlocksPropertyPage* GetFieldPage(TFieldPage page);
    TFieldPage GetActiveFieldPage() const;
    QPushButton* GetOwnButton(int id) const;
    CGeneralPropPage& GetGeneralPage() { return m_general; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void reject() override;

private:
    void ReadActivePage();
    void StoreActivePage();
    void Close();
    void CreateButtons();

    CGeneralPropPage m_general;
    CFormatPropPage m_format;
    CMarkingPropPage m_marking;
    CNumberPropPage m_number;
    CListPropPage m_list;
    CDatePropPage m_date;
    CCheckmarkPropPage m_checkmark;
    CRadioGroupPropPage m_radioGroup;
    CCheckPropPage m_check;
    int m_builtKinds = 0;
    CFormatContext& m_context;
    TApply m_apply;
    TFieldPage m_reactivate = fieldPageNone;
    QPointer<QWidget> m_buttonBar;
    QPointer<QPushButton> m_buttons[3];
};
