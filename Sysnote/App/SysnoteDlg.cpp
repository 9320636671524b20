#include "SysnoteDlg.h"

#include "Collector.h"
#include "Delivery.h"
#include "ReportBuilder.h"
#include "Startup.h"
#include "SysnoteApp.h"
#include "SysnoteMessages.h"

#include "Errors.h"
#include "Library.h"
#include "ResourceModules.h"

#include "NimboObjects/Inc/ModuleData.h"
#include "MfcCore/Path.h"
#include "Wnd/FileDialog.h"
#include "Wnd/Images.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>

#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace Sysnote {

namespace {

enum : int {
    kProgress = 1000,
    kSend = 1004,
    kReport = 1005,
    kSaveInfo = 1006,
    kSave = 1007,
    kAboutCommand = 16,
};

// The data of a resource of the first module that holds it.
const void* ToolResource(unsigned int id, unsigned int type)
{
    NimboObjects::HINSTANCE module = NimboObjects::FindResourceHandle(id, type);
    auto get = module ? reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(module, "NObjGetModuleResources")) : nullptr;
    const NObjResources* resources = get ? get() : nullptr;
    if (!resources || resources->dataVersion != NOBJ_MODULE_DATA_VERSION)
        return nullptr;
    for (std::uint32_t r = 0; r < resources->resourceCount; ++r)
        if (resources->resources[r].type == type && resources->resources[r].number == id)
            return resources->resources[r].data;
    return nullptr;
}

QString Shown(const NimboObjects::CUnicodeString& text)
{
    return QString::fromUtf16(text.View().data(), static_cast<qsizetype>(text.View().size()));
}

} // namespace

bool LoadToolTemplate(unsigned int id, Wnd::DialogTemplate& dialogTemplate)
{
    const auto* dialog = static_cast<const NObjDialog*>(ToolResource(id, NOBJ_RT_DIALOG));
    if (!dialog)
        return false;
    Wnd::DialogTemplate made;
    made.caption = QString::fromUtf16(dialog->caption);
    made.fontName = QString::fromUtf16(dialog->fontName);
    made.fontSize = dialog->fontSize;
    made.units = QSize(dialog->width, dialog->height);
    for (std::uint32_t i = 0; i < dialog->controlCount; ++i) {
        const NObjDialogControl& control = dialog->controls[i];
        made.controls.push_back({QString::fromUtf16(control.kind), control.id, QString::fromUtf16(control.text),
                                 QRect(control.x, control.y, control.width, control.height)});
    }
    dialogTemplate = std::move(made);
    return true;
}

QPixmap LoadToolIcon(int id)
{
    const auto* image = static_cast<const NObjImage*>(ToolResource(static_cast<unsigned int>(id), NOBJ_RT_GROUP_ICON));
    return image ? Wnd::PixmapFromBytes(image->format, image->bytes, image->size, QSize(32, 32)) : QPixmap();
}

CSysnoteDlg::CSysnoteDlg(CReportState& state, const CStringExt& toolFolder, QWidget* parent)
    : Wnd::Dialog(parent), m_state(state)
{
    m_state.ReadSettings(toolFolder);
    m_state.progress = [this](int position) { SetProgressBar(position); };
    BuildReport(m_state);
    SetControlStyle(kReport, Wnd::csMultiLine | Wnd::csReadOnly);
    OnControl(kSend, Wnd::bnClicked, [this] { OnSendReport(); });
    OnControl(kSave, Wnd::bnClicked, [this] { OnSaveReport(); });
}

bool CSysnoteDlg::OnInitDialog()
{
    Wnd::Dialog::OnInitDialog();
    const QPixmap icon = LoadToolIcon(128);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    if (auto* report = ItemAs<QPlainTextEdit>(kReport))
        report->setReadOnly(true);
    if (auto* bar = ItemAs<QProgressBar>(kProgress)) {
        bar->setRange(0, 100);
        bar->hide();
    }
    if (!IsMailAvailable()) {
        if (auto* send = ItemAs<QPushButton>(kSend))
            send->setEnabled(false);
        if (auto* info = ItemAs<QLabel>(kSaveInfo)) {
            info->setWordWrap(true);
            info->setText(Shown(MSG_SAVEAS_INFO.UnicodeStr()));
        }
        if (auto* save = ItemAs<QPushButton>(kSave)) {
            // The dialog's default button: the one Enter presses.
            save->setProperty("wndKind", QStringLiteral("DEFPUSHBUTTON"));
            save->setDefault(true);
            save->setFocus();
        }
    }
    ShowReport();
    return true;
}

void CSysnoteDlg::ShowReport()
{
    auto* edit = ItemAs<QPlainTextEdit>(kReport);
    if (!edit)
        NIMBO_INTERNAL_ERROR();
    std::ifstream in(Mfc::NativePath(m_state.reportPath.View()), std::ios::binary);
    if (!in)
        NimboObjects::ThrowFileExceptionFromErrno(ENOENT, m_state.reportPath);
    std::ostringstream text;
    text << in.rdbuf();
    const CStringExt report(text.str().c_str());
    edit->setPlainText(Shown(report.UnicodeStrLenient()));
}

void CSysnoteDlg::SetProgressBar(int position)
{
    auto* bar = ItemAs<QProgressBar>(kProgress);
    if (!bar)
        return;
    if (position == kHideProgress) {
        bar->hide();
        return;
    }
    bar->setValue(position);
    bar->show();
}

void CSysnoteDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The window system's menu of the dialog: a separator and About.
    QMenu menu(this);
    menu.addSeparator();
    QAction* about = menu.addAction(Shown(MSG_ABOUTBOX.UnicodeStr()));
    if (menu.exec(event->globalPos()) == about)
        OnSystemCommand(kAboutCommand);
}

void CSysnoteDlg::OnSystemCommand(int command)
{
    if (command >= 16 && command <= 31) {
        CAboutDlg about(this);
        about.DoModal();
    }
}

CStringExt CSysnoteDlg::Pack()
{
    try {
        const CStringExt archive = CollectAndPack(m_state);
        RemovePackedFiles(m_state);
        return archive;
    } catch (...) {
        // Out of memory as much as the library's own: the user is told, the tool goes on.
        ReportException(std::current_exception());
        return {};
    }
}

void CSysnoteDlg::OnSendReport()
{
    try {
        const CStringExt archive = Pack();
        if (!archive.IsEmpty())
            SendReportMail(m_state, archive);
    } catch (...) {
        ReportException(std::current_exception());
    }
}

void CSysnoteDlg::OnSaveReport()
{
    try {
        const CStringExt archive = Pack();
        if (archive.IsEmpty())
            return;
        CStringExt target;
        if (m_savePrompt) {
            target = m_savePrompt(ProposedSavePath());
        } else {
            Wnd::FileDialogRequest request;
            request.fileName = Shown(ProposedSavePath().UnicodeStrLenient());
            request.nameFilters = {QStringLiteral("*.~S~ (*.~S~)")};
            request.defaultSuffix = QStringLiteral("~S~");
            QString path;
            if (Wnd::AskSaveFile(this, request, path))
                target = CStringExt(std::string_view(Mfc::FromNativePath(path.toStdString())));
        }
        SaveReportAs(archive, target);
    } catch (...) {
        ReportException(std::current_exception());
    }
}

} // namespace Sysnote
