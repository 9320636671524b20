#include "ModuleDialogWindow.h"

#include "Texts.h"
#include "Windows.h"

#include <Wnd/Controls.h>
#include <Wnd/Dialog.h>
#include <Wnd/MessageBox.h>

#include <QListWidget>

namespace Installer::Window {

namespace {

class CModuleDialogWindow : public Wnd::Dialog {
public:
    CModuleDialogWindow(QWidget* owner, const NObjDialog& dialog, CDialogContent& content)
        : Wnd::Dialog(owner), m_dialog(dialog), m_content(content)
    {
    }

protected:
    bool LoadTemplate(Wnd::DialogTemplate& result) override
    {
        result = TemplateOf(m_dialog);
        // The module's templates are English only: their OK and Cancel speak the run's language.
        for (Wnd::DialogControl& control : result.controls) {
            if (control.id == Wnd::idOk && control.text == u"OK")
                control.text = Text(u"INSTALLER_BUTTON_OK");
            else if (control.id == Wnd::idCancel && control.text == u"Cancel")
                control.text = Text(u"INSTALLER_BUTTON_CANCEL");
        }
        return true;
    }

    bool OnInitDialog() override
    {
        CentreOnScreen(*this);
        ShowTexts();
        for (const auto& [id, items] : m_content.lists) {
            auto* list = ItemAs<QListWidget>(id);
            if (!list)
                continue;
            for (const CListItem& item : items)
                Wnd::SetItemData(list, Wnd::AddString(list, ToQt(item.text)), std::intptr_t(item.data));
            const int selected = m_content.selection.contains(id) ? m_content.selection[id] : -1;
            Wnd::SetCurSel(list, selected);
            if (list->count())
                list->scrollToItem(list->item(0), QAbstractItemView::PositionAtTop);
            const std::int32_t listId = id;
            OnControl(id, Wnd::lbnSelChange, [this, listId] { Selected(listId); });
        }
        return true;
    }

private:
    void ShowTexts()
    {
        for (const auto& [id, text] : m_content.texts) {
            if (id == 0)
                setWindowTitle(ToQt(text));
            else if (QWidget* control = Item(id))
                Wnd::SetWindowText(control, ToQt(text));
        }
    }

    void Selected(std::int32_t listId)
    {
        const int entry = Wnd::CurSel(ItemAs<QListWidget>(listId));
        m_content.selection[listId] = entry;
        if (m_content.onSelect && entry >= 0) {
            m_content.onSelect(m_content, listId, entry);
            ShowTexts();
        }
    }

    const NObjDialog& m_dialog;
    CDialogContent& m_content;
};

} // namespace

int RunModuleDialog(QWidget* owner, const NObjDialog& dialog, CDialogContent& content)
{
    CModuleDialogWindow window(owner, dialog, content);
    return window.DoModal();
}

} // namespace Installer::Window
