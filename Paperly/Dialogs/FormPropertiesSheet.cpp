/*
 * Shows one form on three pages and writes edited texts back to it. The pages hold references to
 * the same form: the general page exchanges its texts, while the other two read it once when their
 * windows open. A changed text or column width reaches the sheet through NotifyListChange, which
 * enables OK. On confirmation the sheet flags the pages page, and that flag must be set before the
 * page's OnDestroy, where the column widths are stored.
 */
#include "FormPropertiesSheet.h"

#include "FormPropertiesLogic.h"
#include "PageProperties.h"

#include "FormFile.h"
#include "ShellSettings.h"
#include "TreeDataCtrl.h"

#include "DataExchange.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Controls.h"

#include <QTreeWidget>

#include <algorithm>
#include <iterator>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_FORM_PROPERTIES_SHEET_TITLE(u"MSG_QW_FORM_PROPERTIES_SHEET_TITLE", 0);
CMessage MSG_QW_PAGES_LIST_TITLE_COLUMN(u"MSG_QW_PAGES_LIST_TITLE_COLUMN", 0);
CMessage MSG_QW_PAGES_LIST_MIN_COUNT_COLUMN(u"MSG_QW_PAGES_LIST_MIN_COUNT_COLUMN", 0);
CMessage MSG_QW_PAGES_LIST_MAX_COUNT_COLUMN(u"MSG_QW_PAGES_LIST_MAX_COUNT_COLUMN", 0);
CMessage MSG_QW_PAGES_LIST_PATH_COLUMN(u"MSG_QW_PAGES_LIST_PATH_COLUMN", 0);

namespace {

// The general page's controls in the order of its editors.
constexpr int kGeneralIds[] = {
    CFormPropGeneralPage::kDescription, CFormPropGeneralPage::kAuthor,     CFormPropGeneralPage::kStatus,
    CFormPropGeneralPage::kDate,        CFormPropGeneralPage::kFileName,   CFormPropGeneralPage::kIdentifier,
    CFormPropGeneralPage::kProvider,    CFormPropGeneralPage::kUpdateAddress, CFormPropGeneralPage::kServer,
};

bool IsEditableText(int id)
{
    return id == CFormPropGeneralPage::kDescription || id == CFormPropGeneralPage::kAuthor ||
           id == CFormPropGeneralPage::kProvider || id == CFormPropGeneralPage::kUpdateAddress ||
           id == CFormPropGeneralPage::kServer;
}

// The form's text shown in an editable control.
const CUnicodeString& StoredText(const CFormTexts& texts, int id)
{
    // Call this only with an id that IsEditableText accepts, because any other id would get the
    // server text. The result refers into the texts passed in and must not be kept longer than
    // they live.
    switch (id) {
    case CFormPropGeneralPage::kDescription: return texts.description;
    case CFormPropGeneralPage::kAuthor: return texts.author;
    case CFormPropGeneralPage::kProvider: return texts.provider;
    case CFormPropGeneralPage::kUpdateAddress: return texts.updateAddress;
    default: return texts.server;
    }
}

} // namespace

// ---- general page

CFormPropGeneralPage::CFormPropGeneralPage(CFormFile& form, bool readOnly)
    : CNimboPropertyPage(u"IDD_QW_FORM_PROP_GENERAL"), m_form(form), m_readOnly(readOnly)
{
}

CUnicodeRichEdit& CFormPropGeneralPage::Editor(int id)
{
    // The position in kGeneralIds is also the index of the editor: kStatus stands third and so
    // uses m_editors[2]. A control added to the list needs a further element in that array.
    const auto* found = std::find(std::begin(kGeneralIds), std::end(kGeneralIds), id);
    NOBJ_ASSERT(found != std::end(kGeneralIds));
    return m_editors[found - std::begin(kGeneralIds)];
}

bool CFormPropGeneralPage::OnInitDialog()
{
    for (int id : kGeneralIds) {
        NOBJ_ASSERT(Item(id) != nullptr);
        Editor(id).ReplaceDlgItem(id, this);
        // Status, date, file name and identifier are locked here for good; the five editable texts
        // follow m_readOnly in UpdateControls.
        if (!IsEditableText(id))
            Editor(id).SetReadOnly(true);
    }
    return CNimboPropertyPage::OnInitDialog();
}

void CFormPropGeneralPage::ExchangeData(CDataExchangeExt& dx)
{
    // Write mode goes from the form to the controls, read mode from the controls to the form. Only
    // the five editable texts travel back, and other modes do nothing.
    if (dx.Mode() == CDataExchangeExt::modeWrite) {
        const CFormTexts texts = FormTextsOf(m_form);
        Editor(kDate).SetText(PublicationDateText(m_form.GetCreatedOn()));
        Editor(kStatus).SetText(FormStatusText(m_form));
        Editor(kDescription).SetText(texts.description);
        Editor(kAuthor).SetText(texts.author);
        Editor(kIdentifier).SetText(m_form.GetFormDefId());
        Editor(kProvider).SetText(texts.provider);
        Editor(kFileName).SetText(m_form.GetPath());
        Editor(kUpdateAddress).SetText(texts.updateAddress);
        Editor(kServer).SetText(texts.server);
    } else if (dx.Mode() == CDataExchangeExt::modeRead) {
        // The braces fill CFormTexts by position: description, author, provider, update address,
        // server. Swapping two of them would compile and store the texts in the wrong fields.
        ApplyFormTexts(m_form, {Editor(kDescription).GetText(), Editor(kAuthor).GetText(),
                                Editor(kProvider).GetText(), Editor(kUpdateAddress).GetText(),
                                Editor(kServer).GetText()});
    }
}

void CFormPropGeneralPage::UpdateControls()
{
    // Editors that have no window yet are passed over.
    for (int id : kGeneralIds)
        if (IsEditableText(id) && Editor(id).GetSafeHwnd())
            Editor(id).SetReadOnly(m_readOnly);
}

// The text is compared with the form's current one, so filling a box with the stored text does not
// count as an edit. Typing the old text back does not disable OK again, as the notice can only
// enable it.
bool CFormPropGeneralPage::OnCommand(int id, int code, QWidget* control)
{
    // An edit of a text the form would take is a change worth confirming;
    // without this notice OK stayed disabled and the edit was lost.
    if (code == Wnd::enChange && IsEditableText(id) && !m_readOnly &&
        Editor(id).GetText() != StoredText(FormTextsOf(m_form), id))
        NotifyListChange(this);
    return CNimboPropertyPage::OnCommand(id, code, control);
}

// ---- structure page

CFormPropGroupsPage::CFormPropGroupsPage(CFormFile& form)
    : CNimboPropertyPage(u"IDD_QW_FORM_PROP_GROUPS"), m_form(form)
{
}

bool CFormPropGroupsPage::OnInitDialog()
{
    auto* placeholder = qobject_cast<QTreeWidget*>(Item(kTree));
    NOBJ_ASSERT(placeholder != nullptr);
    m_tree = new CTreeDataCtrl(this);
    m_tree->AttachToDialogItem(placeholder);
    CPageTreeModel& model = m_tree->Model();
    // Mode and read-only state are set before the tree is built, and Sync follows the build so
    // that the control shows the finished model.
    model.SetMode(CPageTreeModel::modeGroupEditor);
    model.SetReadOnly(m_readOnly);
    model.BuildFromGroupTree(m_form.GetGroupTree());
    m_tree->Sync();
    // Connected after Sync, so a selection change while the tree is being filled does not reach
    // OnSelectionChanged.
    m_tree->onSelChange = [this] { OnSelectionChanged(); };

    // The page changes nothing, so the buttons and number fields for editing are hidden. They must
    // still exist in the dialog, because each item is used without a null check.
    for (int id : {kNewSubform, kDelete, kRename, kMin, kMax, kDefault, kMinSpin, kMaxSpin, kDefaultSpin})
        Item(id)->hide();
    // Relies on the ids from kGroupBox to kLastLabel, 1236 to 1240, being consecutive and all
    // present.
    for (int id = kGroupBox; id <= kLastLabel; id++)
        Item(id)->hide();
    SetOccurrenceSpins(*this, kMin, kMax, kDefault);
    return CNimboPropertyPage::OnInitDialog();
}

void CFormPropGroupsPage::OnSelectionChanged()
{
    CPageTreeModel& model = m_tree->Model();
    // Without a selection the stored item becomes null and the three fields keep the numbers of
    // the item before.
    m_lastSelected = model.GetSelectedItem();
    if (!m_lastSelected)
        return;
    SetDlgItemUnicodeText(this, kMin, NObj::UnicodeStr(model.GetMinOccur(m_lastSelected)));
    SetDlgItemUnicodeText(this, kMax, NObj::UnicodeStr(model.GetMaxOccur(m_lastSelected)));
    SetDlgItemUnicodeText(this, kDefault, NObj::UnicodeStr(model.GetDefOccur(m_lastSelected)));
}

void CFormPropGroupsPage::OnDestroy()
{
    // The selected item comes from the tree's model, so the pointer is cleared before the tree
    // goes. Deleting the control also turns the QPointer null, which is what GetTree then returns.
    m_lastSelected = nullptr;
    delete m_tree.data();
    CNimboPropertyPage::OnDestroy();
}

// ---- pages page

CFormPropPagesPage::CFormPropPagesPage(CFormFile& form)
    : CNimboPropertyPage(u"IDD_QW_FORM_PROP_PAGES"), m_form(form)
{
}

bool CFormPropPagesPage::OnInitDialog()
{
    NOBJ_ASSERT(m_list.SubclassDlgItem(kList, this));
    const CMessage* headings[] = {&MSG_QW_PAGES_LIST_TITLE_COLUMN, &MSG_QW_PAGES_LIST_MIN_COUNT_COLUMN,
                                  &MSG_QW_PAGES_LIST_MAX_COUNT_COLUMN, &MSG_QW_PAGES_LIST_PATH_COLUMN};
    for (int column = 0; column < 4; column++)
        NOBJ_ASSERT(m_list.InsertColumn(column, headings[column]->UnicodeStr()) == column);
    const ShellSettings& settings = GetShellSettings();
    const int title = settings.PagesListTitleColumnWidth, min = settings.PagesListMinCountColumnWidth,
              max = settings.PagesListMaxCountColumnWidth;
    // Only three widths are stored and the path column gets the remainder: 40, 15 and 15 would
    // leave it 30 percent.
    SetColumnPercents(m_list, {title, min, max, 100 - title - min - max});
    int row = 0;
    for (const CPageRow& page : PageRowsOf(m_form)) {
        // The row has to be inserted with its name before the other three columns can be set on
        // it.
        m_list.InsertItem(LVIF_TEXT, row, page.name, 0, 0, 0, 0);
        m_list.SetItemText(row, 1, page.minimum);
        m_list.SetItemText(row, 2, page.maximum);
        m_list.SetItemText(row, 3, page.path);
        row++;
    }
    // Connected only after the columns have their stored widths; otherwise this first sizing would
    // itself count as a change and enable OK.
    NotifyOnColumnResize(m_list, this);
    return CNimboPropertyPage::OnInitDialog();
}

void CFormPropPagesPage::OnDestroy()
{
    // After Cancel the stored widths stay untouched. They are measured before the base class's
    // OnDestroy, while the list still has its header, and the pointers must be in column order.
    if (m_confirmed) {
        ShellSettings& settings = GetShellSettings();
        StoreColumnPercents(m_list, {&settings.PagesListTitleColumnWidth, &settings.PagesListMinCountColumnWidth,
                                     &settings.PagesListMaxCountColumnWidth});
    }
    CNimboPropertyPage::OnDestroy();
}

// ---- sheet

CFormPropertiesSheet::CFormPropertiesSheet(CFormFile& form, bool readOnly, QWidget* parent)
    : CListChangeSheet(MSG_QW_FORM_PROPERTIES_SHEET_TITLE.UnicodeStr(), parent), m_general(form, readOnly),
      m_groups(form), m_pages(form)
{
    // The sheet is given the addresses of its own members, so the pages live as long as the sheet
    // object and are not to be deleted separately.
    AddPage(&m_general);
    AddPage(&m_groups);
    AddPage(&m_pages);
}
