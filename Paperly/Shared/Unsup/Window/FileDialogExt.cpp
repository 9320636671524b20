#include "FileDialogExt.h"

#include "FileDialogText.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "FileSystem.h"

#include "Wnd/Application.h"
#include "Wnd/FileDialog.h"
#include "Wnd/MessageBox.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstring>

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;
namespace FileSystem = NObj::FileSystem;

NObj::CMessage MSG_COMMDLG_RES_NOT_FOUND(u"MSG_COMMDLG_RES_NOT_FOUND", 1);
NObj::CMessage MSG_COMMDLG_INVALID_FILENAME(u"MSG_COMMDLG_INVALID_FILENAME", 1);
NObj::CMessage MSG_COMMDLG_BUFFER_TOO_SMALL(u"MSG_COMMDLG_BUFFER_TOO_SMALL", 1);
NObj::CMessage MSG_COMMDLG_GENERIC_ERROR(u"MSG_COMMDLG_GENERIC_ERROR", 1);

namespace {

// "Images (*.tif *.tiff)": the masks as Qt's dialog reads them.
QString NameFilter(const CFileTypeFilter& filter)
{
    const QStringList masks = ToQt(filter.mask).split(u';', Qt::SkipEmptyParts);
    QStringList patterns;
    // "*.*" stands for every file, a name with a dot or without.
    for (const QString& mask : masks)
        patterns << (mask.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : mask.trimmed());
    return ToQt(filter.description) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

bool Exists(const CUnicodeString& path)
{
    return !path.IsEmpty() && FileSystem::AccessFile(path, FileSystem::kExists);
}

// A name no folder can hold: longer than the system's longest file name.
bool IsInvalidName(const CUnicodeString& name)
{
    return ToQt(name).toUtf8().size() > NAME_MAX;
}

} // namespace

// ---- failures -----------------------------------------------------------------------

CUnicodeString CCommDlgException::GetMessageText() const
{
    const NObj::CMessage* message = &MSG_COMMDLG_GENERIC_ERROR;
    if (m_code >= 5 && m_code <= 8)
        message = &MSG_COMMDLG_RES_NOT_FOUND;
    else if (m_code == FNERR_INVALIDFILENAME)
        message = &MSG_COMMDLG_INVALID_FILENAME;
    else if (m_code == FNERR_BUFFERTOOSMALL)
        message = &MSG_COMMDLG_BUFFER_TOO_SMALL;
    // Without the message in the modules: its name, a blank and the code.
    return message->SubstParam(NObj::UnicodeStr(m_code, 10));
}

bool CCommDlgException::GetErrorMessage(char16_t* buffer, unsigned maxChars, unsigned* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxChars == 0)
        return false;
    const CUnicodeString text = GetMessageText();
    const unsigned n = std::min(static_cast<unsigned>(text.Length()), maxChars - 1);
    std::memcpy(buffer, text.Ptr(), n * sizeof(char16_t));
    buffer[n] = u'\0';
    return true;
}

// ---- the template's controls ---------------------------------------------------------

class CFileDialogExt::CChild : public Wnd::TemplatePanel {
public:
    explicit CChild(CFileDialogExt& owner) : m_owner(owner) {}

    bool HostCommand(int id, int code, QWidget* control) { return ControlHost::OnCommand(id, code, control); }
    bool HostNotify(int id, int code, QWidget* control) { return ControlHost::OnNotify(id, code, control); }

protected:
    bool LoadTemplate(Wnd::DialogTemplate& dialogTemplate) override
    {
        return Unsup::LoadDialogTemplate(m_owner.m_templateName, dialogTemplate);
    }
    QPixmap LoadIcon(int id) override { return Unsup::LoadIcon(id).pixmap(32, 32); }
    bool OnCommand(int id, int code, QWidget* control) override { return m_owner.OnCommand(id, code, control); }
    bool OnNotify(int id, int code, QWidget* control) override { return m_owner.OnNotify(id, code, control); }

private:
    CFileDialogExt& m_owner;
};

// ---- the dialog -----------------------------------------------------------------------

CFileDialogExt::CFileDialogExt(bool open, uint32_t flags, const CUnicodeString& title, const CUnicodeString& initialPath,
                               CFileTypeFilterList* filters, QWidget* parent, const char16_t* templateName)
    : m_open(open), m_flags(templateName ? flags | OFN_ENABLETEMPLATE : flags), m_title(title),
      m_fileName(FileSystem::GetNameExt(initialPath)), m_folder(FileSystem::GetDrivePath(initialPath)),
      m_filters(filters), m_parent(parent), m_templateName(templateName), m_invalidName(IsInvalidName(m_fileName))
{
    if (filters && !filters->folder.IsEmpty())
        m_folder = filters->folder;
    if (filters)
        m_filterIndex = filters->selectedFilter + 1;
}

CFileDialogExt::~CFileDialogExt() = default;

QWidget* CFileDialogExt::GetChild() const
{
    return m_child;
}

int CFileDialogExt::DoModal()
{
    if (m_invalidName)
        throw new CCommDlgException(FNERR_INVALIDFILENAME);
    Wnd::FileDialog dialog(m_parent);
    std::unique_ptr<CChild> child;
    if (m_templateName) {
        child = std::make_unique<CChild>(*this);
        if (!child->Build())
            throw new CCommDlgException(CDERR_FINDRESFAILURE);
    }

    dialog.setWindowTitle(!m_title.IsEmpty() ? ToQt(m_title) : Wnd::LoadString(m_open ? kOpenCaption : kSaveAsCaption));
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (m_open && (m_flags & OFN_ALLOWMULTISELECT))
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::List);
    SetFileDialogTexts(dialog, m_open);
    const QString folder = ToQt(m_folder);
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    QStringList nameFilters;
    if (m_filters)
        for (const CFileTypeFilter& filter : m_filters->filters)
            nameFilters << NameFilter(filter);
    if (nameFilters.isEmpty())
        nameFilters << AllFilesFilter();
    dialog.setNameFilters(nameFilters);
    dialog.SelectFilterIndex(m_filterIndex - 1);
    m_filterIndex = dialog.FilterIndex() + 1;
    if (!m_fileName.IsEmpty())
        dialog.selectFile(ToQt(m_fileName));

    dialog.onAccept = [this](const QStringList& paths) { return CheckNames(paths); };
    dialog.onTypeChange = [this](int index) {
        m_filterIndex = index + 1;
        OnTypeChange();
    };
    dialog.onShown = [this] { OnInitDone(); };
    m_child = child.release();
    if (m_child)
        dialog.SetPanel(m_child); // the dialog owns it now
    m_dialog = &dialog;

    int result = IDCANCEL;
    try {
        if (m_child)
            OnInitDialog();
        if (Wnd::RunModal(dialog) == QDialog::Accepted) {
            result = IDOK;
            m_chosen.DeleteAll();
            for (const QString& path : dialog.selectedFiles())
                m_chosen.Add(FromQt(path));
            m_filterIndex = dialog.FilterIndex() + 1;
        }
    } catch (...) {
        m_dialog = nullptr;
        m_child = nullptr;
        m_inUpdate = 1;
        throw;
    }
    m_dialog = nullptr;
    m_child = nullptr;
    m_inUpdate = 1;
    NOBJ_ASSERT(result != IDOK || m_chosen.Size() > 0);
    if (result == IDOK && m_filters) {
        CUnicodeString chosenFolder = FileSystem::GetDrivePath(m_chosen[0]);
        FileSystem::NormalizePath(chosenFolder);
        m_filters->folder = chosenFolder;
        m_filters->selectedFilter = m_filterIndex > 0 ? m_filterIndex - 1 : 0;
        m_folder = chosenFolder;
    }
    return result;
}

CUnicodeString CFileDialogExt::GetFilePath() const
{
    NOBJ_ASSERT(!(m_flags & OFN_ALLOWMULTISELECT) && m_chosen.Size() == 1);
    return AppendDefaultExt(m_chosen.Size() > 0 ? m_chosen[0] : CUnicodeString());
}

void CFileDialogExt::GetFilePaths(NObj::CArray<CUnicodeString>& paths) const
{
    for (const CUnicodeString& path : m_chosen)
        paths.Add(path);
}

CUnicodeString CFileDialogExt::AppendDefaultExt(const CUnicodeString& path) const
{
    if (Exists(path) || !m_filters || m_filters->filters.Size() == 0)
        return path;
    const int index = m_filterIndex > 0 ? m_filterIndex - 1 : 0;
    if (index >= m_filters->filters.Size())
        return path;
    CUnicodeString ext = m_filters->filters[index].extension;
    // A type without an extension adds nothing, not a lone dot.
    if (ext.IsEmpty())
        return path;
    if (ext[0] != u'.')
        ext = CUnicodeString(u".") + ext;
    if (FileSystem::GetExt(path).CompareNoCase(ext.Ptr()) == 0)
        return path;
    return path + ext;
}

CUnicodeString CFileDialogExt::PathToCheck(const CUnicodeString& path) const
{
    // One name is taken as GetFilePath will give it; several as they are.
    return m_chosen.Size() == 1 && !(m_flags & OFN_ALLOWMULTISELECT) ? AppendDefaultExt(path) : path;
}

bool CFileDialogExt::CheckNames(const QStringList& paths)
{
    m_chosen.DeleteAll();
    for (const QString& path : paths)
        m_chosen.Add(FromQt(path));
    m_filterIndex = m_dialog->FilterIndex() + 1;
    const QString caption = m_dialog->windowTitle();
    auto refuse = [&](const NObj::CMessage& message, const CUnicodeString& path) {
        Wnd::MessageBox(m_dialog, ToQt(message.SubstParam(path)), caption, Wnd::mbOk | Wnd::mbIconExclamation);
        return false;
    };
    for (const CUnicodeString& chosen : m_chosen) {
        const CUnicodeString path = PathToCheck(chosen);
        CUnicodeString folder = FileSystem::GetDrivePath(path);
        if ((m_flags & OFN_FILEMUSTEXIST) && !Exists(path))
            return refuse(MSG_FILEDLG_FILE_NOT_FOUND, path);
        if ((m_flags & OFN_PATHMUSTEXIST) && !folder.IsEmpty() && !FileSystem::AccessDir(folder))
            return refuse(MSG_FILEDLG_PATH_NOT_FOUND, folder);
        if ((m_flags & OFN_NOREADONLYRETURN) && Exists(path) && (FileSystem::GetAttributes(path) & NObj::faReadOnly))
            return refuse(MSG_FILEDLG_READ_ONLY, path);
    }
    if (!OnFileNameOK())
        return false;
    if ((m_flags & OFN_OVERWRITEPROMPT) && !m_open)
        for (const CUnicodeString& chosen : m_chosen) {
            const CUnicodeString path = PathToCheck(chosen);
            if (Exists(path) &&
                Wnd::MessageBox(m_dialog, ToQt(MSG_FILEDLG_REPLACE.SubstParam(path)), caption,
                                Wnd::mbYesNo | Wnd::mbIconExclamation | Wnd::mbDefaultButton2) != Wnd::idYes)
                return false;
        }
    return true;
}

bool CFileDialogExt::OnInitDialog()
{
    m_inUpdate = 1;
    ExchangePasses(m_child, false, [this](CDataExchangeExt& dx) { ExchangeData(dx); });
    m_inUpdate = 0;
    UpdateControls();
    return true;
}

void CFileDialogExt::OnInitDone()
{
    if (!m_child || !m_dialog)
        return;
    // The dialog reaches as far right as the template's controls do.
    const int right = m_child->geometry().right() + 1 + m_dialog->layout()->contentsMargins().right();
    if (right > m_dialog->width())
        m_dialog->resize(right, m_dialog->height());
}

bool CFileDialogExt::OnFileNameOK()
{
    return !m_child || ExchangePasses(m_child, true, [this](CDataExchangeExt& dx) { ExchangeData(dx); });
}

void CFileDialogExt::OnTypeChange()
{
    RefreshAfterMessage();
}

bool CFileDialogExt::OnCommand(int id, int code, QWidget* control)
{
    const bool handled = m_child && m_child->HostCommand(id, code, control);
    RefreshAfterMessage();
    return handled;
}

bool CFileDialogExt::OnNotify(int id, int code, QWidget* control)
{
    const bool handled = m_child && m_child->HostNotify(id, code, control);
    RefreshAfterMessage();
    return handled;
}

void CFileDialogExt::RefreshAfterMessage()
{
    // The dialog may have ended meanwhile.
    if (m_dialog)
        RunGuardedUpdate(m_inUpdate, [this] { UpdateControls(); });
}

// ---- the plain dialogs ---------------------------------------------------------------------

bool RunOpenFileDialog(CUnicodeString& path, CFileTypeFilterList* filters, const CUnicodeString& title,
                       const CUnicodeString& initialPath, QWidget* parent)
{
    COpenFileDialog dialog(OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, title, initialPath,
                           filters, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetFilePath();
    return true;
}

bool RunSaveFileDialog(CUnicodeString& path, CFileTypeFilterList* filters, const CUnicodeString& title,
                       const CUnicodeString& initialPath, QWidget* parent)
{
    CSaveFileDialog dialog(OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST |
                               OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           title, initialPath, filters, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetFilePath();
    return true;
}

bool SaveFileAs(CUnicodeString& path, const CUnicodeString& description, const CUnicodeString& extension,
                const CUnicodeString& initialPath, const CUnicodeString& title, QWidget* parent)
{
    CFileTypeFilter filter;
    filter.description = description;
    filter.extension = extension;
    filter.mask = u"*";
    if (!extension.IsEmpty() && extension[0] != u'.')
        filter.mask += u".";
    filter.mask += extension;
    CFileTypeFilterList list;
    list.filters.Add(filter);
    list.folder = FileSystem::GetDrivePath(path);
    return RunSaveFileDialog(path, &list, title, initialPath, parent);
}
