#include "ScaleComboBox.h"

#include "ERRORS.h"

#include <QLineEdit>

using NObj::CUnicodeString;

CScaleComboBox::CScaleComboBox() : CComboBoxExt(true, false) {}

void CScaleComboBox::FillList()
{
    const QString shown = currentText();
    QLineEdit* edit = lineEdit();
    // Refilling while the user types keeps what is selected in the field.
    const int selectionStart = edit ? edit->selectionStart() : -1;
    const int selectionLength = edit ? edit->selectionLength() : 0;
    const int cursor = edit ? edit->cursorPosition() : 0;
    if (edit)
        edit->setMaxLength(scaleTextLimit);
    clear();
    auto* target = TargetAs<IScaleTarget>(GetTargetWnd());
    if (!target)
        return;
    m_entries = NObj::CArray<CScaleEntry>();
    target->GetScaleList(m_entries);
    for (int i = 0; i < m_entries.Size(); ++i) {
        AddString(GetScaleEntryText(m_entries[i]));
        setItemData(count() - 1, i);
    }
    SetDroppedWidthToFit();
    setCurrentIndex(-1);
    setEditText(shown);
    if (edit && selectionStart >= 0)
        edit->setSelection(selectionStart, selectionLength);
    else if (edit)
        edit->setCursorPosition(cursor);
}

void CScaleComboBox::ApplyText(const CUnicodeString& text)
{
    auto* target = TargetAs<IScaleTarget>(GetTargetWnd());
    if (!target)
        return;
    // The entries in item order, as the list holds them.
    NObj::CArray<CScaleEntry> listed;
    for (int i = 0; i < count(); ++i) {
        const int index = itemData(i).toInt();
        if (!NOBJ_ASSERT(index >= 0 && index < m_entries.Size()))
            return;
        listed.Add(m_entries[index]);
    }
    if (const std::optional<CScaleEntry> entry = ChooseScaleEntry(text, listed))
        target->ScaleChanged(*entry);
}
