#include "ScriptSearchDialogs.h"

#include "ScriptEditorLogic.h"

#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"

#include "Wnd/Controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>

NObj::CMessage MSG_QW_EMPTY_LINE_NUMBER_ENTERED(u"MSG_QW_EMPTY_LINE_NUMBER_ENTERED", 0);
NObj::CMessage MSG_QW_INVALID_LINE_NUMBER(u"MSG_QW_INVALID_LINE_NUMBER", 1);
NObj::CMessage MSG_QW_TEXT_NOT_FOUND(u"MSG_QW_TEXT_NOT_FOUND", 1);

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

void SelectInEdit(QPlainTextEdit& edit, int position, int length)
{
    QTextCursor cursor = edit.textCursor();
    if (position < 0) {
        cursor.clearSelection();
    } else {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    }
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
}

void ShowTextNotFound(const CUnicodeString& text)
{
    NObj::MessageBoxW(MSG_QW_TEXT_NOT_FOUND.SubstParam(text).Ptr(), NObj::mbOk | NObj::mbIconExclamation);
}

// Go to line

CGoToLineDialog::CGoToLineDialog(QWidget* parent, int lineCount, int lineNumber)
    : CDialogExt(u"IDD_SCRIPT_DIALOG_GO_TO_LINE", parent), m_lineCount(lineCount), m_lineNumber(lineNumber)
{
}

bool CGoToLineDialog::OnInitDialog()
{
    if (auto* edit = ItemAs<QLineEdit>(kLine))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return CDialogExt::OnInitDialog();
}

void CGoToLineDialog::ExchangeData(CDataExchangeExt& dx)
{
    QWidget* edit = dx.PrepareCtrl(kLine, true);
    if (dx.Mode() == CDataExchangeExt::modeWrite) {
        Wnd::SetWindowText(edit, QString::number(m_lineNumber));
        return;
    }
    const QString entry = Wnd::WindowText(edit);
    int line = 0;
    switch (ScriptEditor::CheckLineEntry(entry, m_lineCount, line)) {
    case ScriptEditor::TLineEntry::empty:
        NObj::MessageBoxW(MSG_QW_EMPTY_LINE_NUMBER_ENTERED, NObj::mbOk | NObj::mbIconExclamation);
        dx.Fail();
    case ScriptEditor::TLineEntry::invalid:
        NObj::MessageBoxW(MSG_QW_INVALID_LINE_NUMBER.SubstParam(FromQt(entry)).Ptr(),
                          NObj::mbOk | NObj::mbIconExclamation);
        dx.Fail();
    case ScriptEditor::TLineEntry::valid:
        if (dx.Mode() == CDataExchangeExt::modeRead)
            m_lineNumber = line;
        break;
    }
}

// Find text

CFindTextDialog::CFindTextDialog(QWidget* parent) : CDialogExt(u"IDD_SCRIPT_FIND_TEXT", parent) {}

void CFindTextDialog::Refresh()
{
    NOBJ_ASSERT(m_edit != nullptr);
    m_text = m_edit->toPlainText();
    m_position = m_edit->textCursor().selectionStart();
}

int CFindTextDialog::Find() const
{
    return ScriptEditor::Find(m_text, ToQt(m_searchText), m_position, m_down, m_matchCase);
}

bool CFindTextDialog::OnInitDialog()
{
    Refresh();
    Wnd::SetCheckState(ItemAs<QAbstractButton>(kMatchCase), m_matchCase ? 1 : 0);
    Wnd::SetCheckState(ItemAs<QAbstractButton>(m_down ? kDown : kUp), 1);
    const QTextCursor cursor = m_edit->textCursor();
    if (cursor.hasSelection())
        m_searchText = FromQt(m_text.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
    Wnd::SetWindowText(Item(kWhat), ToQt(m_searchText));
    return CDialogExt::OnInitDialog();
}

bool CFindTextDialog::OnCommand(int id, int code, QWidget* control)
{
    if (id == kFindNext && code == Wnd::bnClicked) {
        FindNext();
        return true;
    }
    return CDialogExt::OnCommand(id, code, control);
}

void CFindTextDialog::UpdateControls()
{
    m_matchCase = Wnd::CheckState(ItemAs<QAbstractButton>(kMatchCase)) == 1;
    m_down = Wnd::CheckState(ItemAs<QAbstractButton>(kDown)) == 1;
    m_searchText = FromQt(Wnd::WindowText(Item(kWhat)));
    Item(kFindNext)->setEnabled(!m_searchText.IsEmpty());
}

void CFindTextDialog::FindNext()
{
    UpdateControls();
    m_position = Find();
    if (m_position < 0)
        ShowTextNotFound(m_searchText);
    SelectInEdit(*m_edit, m_position, m_searchText.Length());
}
