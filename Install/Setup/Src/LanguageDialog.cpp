#include "LanguageDialog.h"

#include "TransformLanguages.h"

#include <Unicode/CodePage.h>
#include <Wnd/Controls.h>
#include <Wnd/Dialog.h>
#include <Wnd/Images.h>
#include <Wnd/MessageBox.h>

#include <QComboBox>
#include <QPushButton>
#include <QVariant>

#include <stdexcept>

namespace Setup {

namespace {

constexpr char kProperty[] = "Quorvel.Dialog";
constexpr int kLanguageList = 1002;
constexpr int kOk = 1;
constexpr int kCancel = 2;

QString FromUnits(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

CWnd<CDialog>* BoundObject(const CDialogWindow* window);

} // namespace

// The layer's dialog over a template of the resource sets.
class CDialogWindow : public Wnd::Dialog {
public:
    CDialogWindow(QWidget* parent, const NObjDialog& dialog, const NObjImage* icon, CDialog* object)
        : Wnd::Dialog(parent), m_dialog(dialog), m_icon(icon), m_object(object)
    {
        SetControlStyle(kLanguageList, Wnd::csSorted);
    }

    TWindowProc procedure = StartupDialogProc;

protected:
    bool LoadTemplate(Wnd::DialogTemplate& result) override
    {
        result.caption = FromUnits(m_dialog.caption);
        result.fontName = FromUnits(m_dialog.fontName);
        result.fontSize = m_dialog.fontSize;
        result.units = QSize(m_dialog.width, m_dialog.height);
        for (std::uint32_t i = 0; i < m_dialog.controlCount; ++i) {
            const NObjDialogControl& control = m_dialog.controls[i];
            result.controls.push_back({FromUnits(control.kind), control.id, FromUnits(control.text),
                                       QRect(control.x, control.y, control.width, control.height)});
        }
        return true;
    }
    QPixmap LoadIcon(int) override
    {
        return m_icon ? Wnd::PixmapFromBytes(m_icon->format, m_icon->bytes, m_icon->size, QSize(32, 32)) : QPixmap();
    }
    bool OnInitDialog() override
    {
        return procedure(this, WM_INITDIALOG, 0, reinterpret_cast<std::intptr_t>(m_object)) != 0;
    }
    // Every command is the procedure's, OK and Cancel included.
    bool OnCommand(int id, int code, QWidget*) override
    {
        procedure(this, WM_COMMAND, std::uintptr_t(id & 0xFFFF) | std::uintptr_t(code & 0xFFFF) << 16, 0);
        return true;
    }
    void OnDestroy() override { procedure(this, WM_NCDESTROY, 0, 0); }

private:
    const NObjDialog& m_dialog;
    const NObjImage* m_icon;
    CDialog* m_object;
};

namespace {

CWnd<CDialog>* BoundObject(const CDialogWindow* window)
{
    return reinterpret_cast<CWnd<CDialog>*>(window->property(kProperty).value<quintptr>());
}

[[noreturn]] void InternalError(const char* what)
{
    throw std::logic_error(std::string("Internal Program Error: ") + what);
}

} // namespace

std::intptr_t DefaultWindowProc(CDialogWindow*, unsigned, std::uintptr_t, std::intptr_t)
{
    return 0;
}

std::intptr_t StartupDialogProc(CDialogWindow* window, unsigned message, std::uintptr_t, std::intptr_t lParam)
{
    if (message != WM_INITDIALOG)
        return 0;
    auto* object = reinterpret_cast<CDialog*>(lParam);
    if (!object || object->m_window || object->m_previous || window->procedure == SharedWindowProc
        || window->property(kProperty).isValid())
        InternalError("the dialog is bound already");
    window->setProperty(kProperty, QVariant::fromValue(quintptr(static_cast<CWnd<CDialog>*>(object))));
    object->m_previous = DefaultWindowProc;
    window->procedure = SharedWindowProc;
    object->m_window = window;
    return object->OnInitDialog();
}

std::intptr_t SharedWindowProc(CDialogWindow* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    CWnd<CDialog>* object = BoundObject(window);
    if (!object)
        return DefaultWindowProc(window, message, wParam, lParam);
    try {
        object->WindowProc(message, wParam, lParam);
    } catch (const std::exception& error) {
        Wnd::MessageBox(window, QString::fromUtf8(error.what()), window->windowTitle(), 0x10);
    }
    return 0;
}

template <class T>
std::intptr_t CWnd<T>::WindowProc(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!m_window)
        InternalError("a window procedure without its window");
    CDialogWindow* window = m_window;
    TWindowProc previous = m_previous;
    if (message == WM_NCDESTROY) {
        window->procedure = previous;
        window->setProperty(kProperty, QVariant());
        m_window = nullptr;
        m_previous = nullptr;
    }
    return previous(window, message, wParam, lParam);
}

template class CWnd<CDialog>;

std::intptr_t CDialog::WindowProc(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_INITDIALOG) {
        OnInitDialog();
        return 0;
    }
    if (message == WM_COMMAND && (wParam & 0xFFFF) == kCancel) {
        m_window->EndDialog(kCancel);
        return 0;
    }
    return CWnd<CDialog>::WindowProc(message, wParam, lParam);
}

CSelectLanguageDialog::CSelectLanguageDialog(const CResourceSets& resources, std::uint16_t dialogLanguage,
                                             std::vector<std::uint16_t> languages, std::uint16_t selected)
    : m_resources(resources), m_languages(std::move(languages)), m_selected(selected), m_dialogLanguage(dialogLanguage)
{
}

int CSelectLanguageDialog::DoModal(QWidget* parent)
{
    const NObjDialog* dialog = m_resources.FindDialog(10000, m_dialogLanguage);
    if (!dialog)
        return -1;
    CDialogWindow window(parent, *dialog, m_resources.FindIcon(103, m_dialogLanguage), this);
    return window.DoModal();
}

int CSelectLanguageDialog::OnInitDialog()
{
    auto* list = m_window->ItemAs<QComboBox>(kLanguageList);
    if (!list)
        InternalError("the language list is missing");
    QString chosen;
    for (std::uint16_t language : m_languages) {
        QString name = QString::fromStdString(GetLanguageName(language));
        int index = Wnd::AddString(list, name);
        if (index < 0)
            continue;
        Wnd::SetItemData(list, index, language);
        if (language == m_selected)
            chosen = name;
    }
    // Sorting moves the items as they come: the default is found by its name at the end.
    Wnd::SetCurSel(list, chosen.isEmpty() ? -1 : Wnd::FindStringExact(list, chosen));
    UpdateOk();
    return 1;
}

void CSelectLanguageDialog::UpdateOk()
{
    auto* list = m_window->ItemAs<QComboBox>(kLanguageList);
    if (QWidget* ok = m_window->Item(kOk))
        ok->setEnabled(list && Wnd::CurSel(list) >= 0);
}

std::intptr_t CSelectLanguageDialog::WindowProc(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND) {
        const int id = int(wParam & 0xFFFF);
        const int code = int(wParam >> 16);
        auto* list = m_window->ItemAs<QComboBox>(kLanguageList);
        if (id == kLanguageList && code == Wnd::cbnSelChange) {
            UpdateOk();
        } else if (id == kOk) {
            int index = list ? Wnd::CurSel(list) : -1;
            if (index < 0)
                return 0; // nothing chosen: OK stays off
            m_selected = std::uint16_t(Wnd::ItemData(list, index));
            m_window->EndDialog(kOk);
            return 0;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

} // namespace Setup
