#include "Wnd/FileDialog.h"

#include "Wnd/Application.h"
#include "Wnd/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QUrl>

#include <utility>

namespace Wnd {

namespace {

DesktopOpener g_opener;

bool Ask(QWidget* parent, const FileDialogRequest& request, QString& path, bool save)
{
    QFileDialog dialog(parent, request.caption, request.folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return true;
}

} // namespace

bool AskSaveFile(QWidget* parent, const FileDialogRequest& request, QString& path)
{
    return Ask(parent, request, path, true);
}

bool AskOpenFile(QWidget* parent, const FileDialogRequest& request, QString& path)
{
    return Ask(parent, request, path, false);
}

FileDialog::FileDialog(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    connect(this, &QFileDialog::filterSelected, this, [this] {
        if (onTypeChange)
            Protect([this] { onTypeChange(FilterIndex()); });
    });
}

void FileDialog::SetPanel(QWidget* panel)
{
    if (!panel || m_panel)
        return;
    m_panel = panel;
    panel->setParent(this);
    panel->setFixedSize(panel->size());
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid)
        return;
    grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft | Qt::AlignTop);
    // Taller by the panel, so that the list keeps its room.
    resize(width(), height() + panel->height() + grid->verticalSpacing());
}

int FileDialog::FilterIndex() const
{
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter()));
}

void FileDialog::SelectFilterIndex(int index)
{
    const QStringList filters = nameFilters();
    if (index >= 0 && index < filters.size())
        selectNameFilter(filters[index]);
}

void FileDialog::accept()
{
    const QStringList paths = selectedFiles();
    // Nothing named, or a folder to enter: the dialog's own way.
    if (paths.isEmpty() || (fileMode() != Directory && paths.size() == 1 && QFileInfo(paths.front()).isDir())) {
        QFileDialog::accept();
        return;
    }
    bool accepted = !onAccept;
    if (onAccept)
        Protect([&] { accepted = onAccept(paths); });
    if (accepted && isVisible())
        QFileDialog::accept();
}

void FileDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (onShown)
        Protect([this] { onShown(); });
}

TemplatePanel::TemplatePanel(QWidget* parent) : QWidget(parent), ControlHost(static_cast<QWidget&>(*this))
{
}

bool TemplatePanel::Build()
{
    if (!BuildControls())
        return false;
    resize(TemplateBuilder(Template()).ClientSize());
    return true;
}

bool OpenWithDesktop(const QString& pathOrUrl)
{
    QUrl url(pathOrUrl, QUrl::StrictMode);
    if (pathOrUrl.startsWith('/') || url.scheme().isEmpty())
        url = QUrl::fromLocalFile(pathOrUrl);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
        return false;
    if (g_opener)
        return g_opener(url.toString());
    return QDesktopServices::openUrl(url);
}

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    return std::exchange(g_opener, std::move(opener));
}

namespace {

Beeper g_beeper;

} // namespace

void Beep()
{
    if (g_beeper)
        g_beeper();
    else
        QApplication::beep();
}

Beeper SetBeeper(Beeper beeper)
{
    return std::exchange(g_beeper, std::move(beeper));
}

} // namespace Wnd
