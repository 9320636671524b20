#include "FolderDialog.h"

#include "FileDialogText.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "FileSystem.h"
#include "NimboObjects.h"
#include "WindowSystem.h"

#include "Wnd/Application.h"
#include "Wnd/FileDialog.h"
#include "Wnd/MessageBox.h"
#include "Wnd/ToolkitTexts.h"

#include <QCalendarWidget>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

CUnicodeString Normalized(CUnicodeString path)
{
    NObj::FileSystem::NormalizePath(path);
    return path;
}

QWidget* MainPopup()
{
    NObj::IWindowSystem* system = NObj::GetWindowSystem();
    void* main = NObj::GetMainWindow();
    return system && main ? static_cast<QWidget*>(system->LastActivePopup(main)) : nullptr;
}

} // namespace

// ---- folders ----------------------------------------------------------------------------

CFolderDialog::CFolderDialog(const CUnicodeString& initialFolder, const CUnicodeString& title, QWidget* parent)
    : m_parent(parent), m_title(title), m_initial(Normalized(initialFolder)), m_chosen(m_initial)
{
}

bool CFolderDialog::DoModal()
{
    Wnd::FileDialog browser(m_parent ? m_parent.data() : MainPopup());
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly, true);
    browser.setViewMode(QFileDialog::List);
    browser.setWindowTitle(ToQt(m_title.IsEmpty() ? MSG_FOLDERDLG_CAPTION.UnicodeStr() : m_title));
    SetFolderDialogTexts(browser);
    browser.onShown = [&] { OnBrowseCallback(&browser, BFFM_INITIALIZED, 0); };
    QObject::connect(&browser, &QFileDialog::currentChanged, &browser, [&](const QString& path) {
        Wnd::Protect([&] {
            const CUnicodeString folder = FromQt(path);
            const bool isFolder = !path.isEmpty() && QFileInfo(path).isDir();
            OnBrowseCallback(&browser, BFFM_SELCHANGED, isFolder ? reinterpret_cast<std::intptr_t>(folder.Ptr()) : 0);
        });
    });
    browser.onAccept = [&](const QStringList& paths) {
        if (paths.size() == 1 && QFileInfo(paths.front()).isDir())
            return true;
        const auto* edit = browser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const CUnicodeString typed = FromQt(edit ? edit->text() : paths.value(0));
        if (OnBrowseCallback(&browser, BFFM_VALIDATEFAILED, reinterpret_cast<std::intptr_t>(typed.Ptr())) == 0)
            browser.reject();
        return false;
    };
    if (Wnd::RunModal(browser) != QDialog::Accepted || browser.selectedFiles().isEmpty())
        return false;
    const QString chosen = browser.selectedFiles().front();
    if (!QFileInfo(chosen).isDir())
        return false;
    m_chosen = Normalized(FromQt(chosen));
    return true;
}

int CFolderDialog::OnBrowseCallback(QFileDialog* browser, unsigned message, std::intptr_t param)
{
    switch (message) {
    case BFFM_INITIALIZED:
        OnInitialized(browser);
        return 0;
    case BFFM_SELCHANGED:
        OnSelectionChanged(browser, reinterpret_cast<const char16_t*>(param));
        return 0;
    case BFFM_VALIDATEFAILED:
        return OnValidateFailed(browser, reinterpret_cast<const char16_t*>(param)) ? 0 : 1;
    default:
        return 0;
    }
}

void CFolderDialog::OnInitialized(QFileDialog* browser)
{
    if (!m_initial.IsEmpty())
        SetBrowserSelection(browser, m_initial);
}

void SetBrowserSelection(QFileDialog* browser, const CUnicodeString& folder)
{
    NOBJ_ASSERT(browser);
    browser->setDirectory(ToQt(folder));
}

bool BrowseForFolder(CUnicodeString& folder, const CUnicodeString& title, QWidget* parent)
{
    CFolderDialog dialog(folder, title, parent);
    if (!dialog.DoModal())
        return false;
    folder = dialog.GetFolder();
    return true;
}

// ---- the calendar -----------------------------------------------------------------------

CMonthCalWnd::CMonthCalWnd(NObj::SYSTEMTIME* date, QWidget* parent) : Wnd::Dialog(parent), m_date(date)
{
    // A pop-up without a caption.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

bool CMonthCalWnd::LoadTemplate(Wnd::DialogTemplate& dialogTemplate)
{
    return NOBJ_ASSERT(Unsup::LoadDialogTemplate(u"IDD_DUMMYDLG", dialogTemplate));
}

bool CMonthCalWnd::OnInitDialog()
{
    Wnd::Dialog::OnInitDialog();
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("0"));
    m_calendar->setProperty("wndId", 0);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setLocale(Wnd::InterfaceLocale());
    // The dialog is exactly as large as the calendar needs.
    const QSize size = m_calendar->sizeHint();
    m_calendar->setGeometry(QRect(QPoint(0, 0), size));
    setFixedSize(size);
    if (m_date) {
        const QDate date(m_date->wYear, m_date->wMonth, m_date->wDay);
        if (date.isValid())
            m_calendar->setSelectedDate(date);
    }
    QObject::connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) { Pick(date); });
    QObject::connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { Pick(date); });
    m_calendar->show();
    m_calendar->setFocus();
    return true;
}

void CMonthCalWnd::Pick(const QDate& date)
{
    if (m_date) {
        m_date->wYear = static_cast<uint16_t>(date.year());
        m_date->wMonth = static_cast<uint16_t>(date.month());
        m_date->wDay = static_cast<uint16_t>(date.day());
        m_date->wDayOfWeek = static_cast<uint16_t>(date.dayOfWeek() % 7);
    }
    EndDialog(IDOK);
}
