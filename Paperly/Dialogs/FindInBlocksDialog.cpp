/*
 * Runs the find dialog between its controls and the field search. Each change of an option is
 * written to m_search at once, while the value is read only when a search starts or the window
 * closes. A search that returns a field moves the window off that field. The window may be absent
 * while the object lives on, so methods that can run without it test HasWindow first.
 */
#include "FindInBlocksDialog.h"

#include "SystemFonts.h"
#include "WindowAdapters.h"

#include "MessageHandlers.h"
#include "SystemSeam.h"

#include "Wnd/Controls.h"
#include "Wnd/DialogTemplate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

NObj::CMessage MSG_FIND_TEXT(u"MSG_FIND_TEXT", 0);
NObj::CMessage MSG_FIND_NUMBER(u"MSG_FIND_NUMBER", 0);
NObj::CMessage MSG_FIND_DATA(u"MSG_FIND_DATA", 0);
NObj::CMessage MSG_F_PROMPT_TEXT(u"MSG_F_PROMPT_TEXT", 0);
// Its one parameter is the example number that kindChanged makes.
NObj::CMessage MSG_F_PROMPT_NUMBER(u"MSG_F_PROMPT_NUMBER", 1);
NObj::CMessage MSG_F_PROMPT_DATA(u"MSG_F_PROMPT_DATA", 0);

using NObj::CRect;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

// The index in this table is what m_search.comparison receives, so the order carries meaning: 3
// stands for ">=".
const char16_t* const kComparisons[] = {u"=", u">", u"<", u">=", u"<=", u"<>"};

} // namespace

// The value box must be editable before the window is made, since OnInitDialog sets the length
// limit on its line edit.
CFindInBlocksDialog::CFindInBlocksDialog(IFindInBlocksHost& host)
    : CDialogExt(kTemplate, nullptr), m_host(host), m_search(host)
{
    SetControlStyle(kValue, Wnd::csEditable);
}

// Unlike Close, this does not tell the host, and the value is not kept.
CFindInBlocksDialog::~CFindInBlocksDialog()
{
    if (HasWindow())
        DestroyWindow();
}

void CFindInBlocksDialog::Activate()
{
    if (!HasWindow())
        return;
    show();
    raise();
    activateWindow();
}

// The value must be read while the control still exists, and the host hears of it only once the
// window is gone. A second call does nothing.
void CFindInBlocksDialog::Close()
{
    if (!HasWindow())
        return;
    m_searchText = FromQt(Wnd::WindowText(Item(kValue)));
    DestroyWindow();
    m_host.OnFindDialogClosed();
}

// The search's options and the controls are reset separately, so a first state changed in one
// place must be changed in the other as well.
bool CFindInBlocksDialog::OnInitDialog()
{
    m_search.Reset();
    Wnd::SetCheckState(ItemAs<QAbstractButton>(kDown), 1);
    Wnd::SetCheckState(ItemAs<QAbstractButton>(kUp), 0);
    Wnd::SetCheckState(ItemAs<QAbstractButton>(kMatchCase), 0);
    Wnd::SetCheckState(ItemAs<QAbstractButton>(kWholeField), 0);

    auto* kinds = ItemAs<QComboBox>(kKind);
    // The position in the box becomes m_search.kind, so the texts must stay in the order of the
    // CFieldSearch kinds: text, number, date.
    for (const NObj::CMessage* text : {&MSG_FIND_TEXT, &MSG_FIND_NUMBER, &MSG_FIND_DATA})
        Wnd::AddString(kinds, ToQt(text->UnicodeStr()));
    Wnd::SetCurSel(kinds, 0);
    auto* comparisons = ItemAs<QComboBox>(kComparison);
    for (const char16_t* comparison : kComparisons)
        Wnd::AddString(comparisons, QString::fromUtf16(comparison));
    Wnd::SetCurSel(comparisons, 0);
    // The first kind is text, which takes no comparison; kindChanged enables the box for the other
    // two.
    comparisons->setEnabled(false);
    Wnd::SetWindowText(Item(kPrompt), ToQt(MSG_F_PROMPT_TEXT.UnicodeStr()));

    auto* value = ItemAs<QComboBox>(kValue);
    fillHistory();
    if (QLineEdit* edit = value->lineEdit())
        edit->setMaxLength(kMaxTextLength);
    value->setFont(GetSystemFonts().status);
    return CDialogExt::OnInitDialog();
}

// Write fills the control from the remembered value, read takes the value back from it.
void CFindInBlocksDialog::ExchangeData(CDataExchangeExt& dx)
{
    QWidget* value = dx.PrepareCtrl(kValue, true);
    if (dx.Mode() == CDataExchangeExt::modeWrite)
        Wnd::SetWindowText(value, ToQt(m_searchText));
    else if (dx.Mode() == CDataExchangeExt::modeRead)
        m_searchText = FromQt(Wnd::WindowText(value));
}

void CFindInBlocksDialog::setVisible(bool visible)
{
    // The base goes first, so that the default button set below is the one that remains.
    CDialogExt::setVisible(visible);
    // Find Next stays the default button, as Enter treats it.
    if (visible && HasWindow())
        ItemAs<QPushButton>(kFindNext)->setDefault(true);
}

void CFindInBlocksDialog::showEvent(QShowEvent* event)
{
    CDialogExt::showEvent(event);
    focusValue();
}

// Enter, on the main keys or the keypad, searches instead of closing the dialog, and is used up
// even while Find Next is disabled. With another modifier, as in Shift+Enter, the key goes to the
// base.
void CFindInBlocksDialog::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        event->accept();
        if (Item(kFindNext)->isEnabled())
            SendCommand(kFindNext, Wnd::bnClicked);
        return;
    }
    CDialogExt::keyPressEvent(event);
}

bool CFindInBlocksDialog::OnCommand(int id, int code, QWidget* control)
{
    const auto checked = [this](int button) { return Wnd::CheckState(ItemAs<QAbstractButton>(button)) == 1; };
    switch (id) {
    case kFindNext:
        if (code == Wnd::bnClicked)
            findNext();
        break;
    case kUp:
    case kDown:
        // Both direction buttons arrive here; the state of kDown alone decides, as one of the two
        // is on.
        if (code == Wnd::bnClicked)
            m_search.down = checked(kDown);
        break;
    case kMatchCase:
        if (code == Wnd::bnClicked)
            m_search.matchCase = checked(kMatchCase);
        break;
    case kWholeField:
        if (code == Wnd::bnClicked)
            m_search.wholeField = checked(kWholeField);
        break;
    case kKind:
        if (code == Wnd::cbnSelChange)
            kindChanged();
        break;
    case kComparison:
        if (code == Wnd::cbnSelChange) {
            m_search.comparison = Wnd::CurSel(ItemAs<QComboBox>(kComparison));
            focusValue();
        }
        break;
    }
    return CDialogExt::OnCommand(id, code, control);
}

// Disabling the two text options does not clear them in m_search, so they hold again when the kind
// goes back to text.
void CFindInBlocksDialog::kindChanged()
{
    m_search.kind = Wnd::CurSel(ItemAs<QComboBox>(kKind));
    CUnicodeString prompt;
    switch (m_search.kind) {
    case CFieldSearch::kindNumber: {
        // Shows the user's own decimal separator: "1234,5" where it is a comma.
        CUnicodeString example(u"1234");
        example += NObj::SystemSeam::LocaleDefaults().decimalSeparator;
        example += u"5";
        prompt = MSG_F_PROMPT_NUMBER.SubstParam(example);
        break;
    }
    case CFieldSearch::kindDate:
        prompt = MSG_F_PROMPT_DATA.UnicodeStr();
        break;
    default:
        prompt = MSG_F_PROMPT_TEXT.UnicodeStr();
        break;
    }
    Wnd::SetWindowText(Item(kPrompt), ToQt(prompt));
    const bool text = m_search.kind == CFieldSearch::kindText;
    Item(kMatchCase)->setEnabled(text);
    Item(kWholeField)->setEnabled(text);
    Item(kComparison)->setEnabled(!text);
    focusValue();
}

void CFindInBlocksDialog::fillHistory()
{
    auto* value = ItemAs<QComboBox>(kValue);
    // Clearing the box and adding its first item both change the edit text, so what the user typed
    // is put aside and restored at the end.
    const QString text = value->currentText();
    value->clear();
    for (const CUnicodeString& kept : m_history.Texts())
        Wnd::AddString(value, ToQt(kept));
    value->setEditText(text);
}

void CFindInBlocksDialog::focusValue()
{
    if (HasWindow())
        Item(kValue)->setFocus();
}

// The value enters the history before the search, so a text that is not found is kept too. The box
// is refilled only when Add reports true.
void CFindInBlocksDialog::findNext()
{
    m_searchText = FromQt(Wnd::WindowText(Item(kValue)));
    if (m_searchText.IsEmpty()) {
        NObj::MessageBoxW(MSG_F_NO_VAL, NObj::mbOk | NObj::mbIconExclamation);
    } else {
        if (m_history.Add(m_searchText))
            fillHistory();
        if (IBlock* field = m_search.FindNext(m_searchText))
            moveAwayFrom(field);
    }
    // Also reached when the search has closed the window; focusValue tests for that.
    focusValue();
}

void CFindInBlocksDialog::moveAwayFrom(IBlock* field)
{
    // The messages of a search may have closed the window.
    if (!HasWindow())
        return;
    const CRect dialog = ToCRect(Wnd::WindowRect(this));
    // An unchanged rectangle means the dialog may stay where it is. Otherwise only the corner is
    // used, so the size stays.
    const CRect moved = MoveAwayFromField(m_host.GetFieldScreenRect(field), m_host.GetFrameThickness(field), dialog,
                                          ToCRect(Wnd::WorkArea()));
    if (moved == dialog)
        return;
    Wnd::MoveWindow(this, QPoint(moved.left, moved.top));
    update();
}
