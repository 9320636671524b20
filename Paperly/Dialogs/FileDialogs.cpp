#include "FileDialogs.h"

#include "FileTypeLists.h"

#include "ShellMessages.h"
#include "ShellSettings.h"

#include "ERRORS.h"
#include "FileSystem.h"
#include "MessageHandlers.h"
#include "Messages.h"

using NObj::CUnicodeString;
namespace FileSystem = NObj::FileSystem;

NObj::CMessage MSG_SH_IMAGE_FILE_NOT_FOUND(u"MSG_SH_IMAGE_FILE_NOT_FOUND", 1);
NObj::CMessage MSG_SH_OPEN_IMAGE_CAPTION(u"MSG_SH_OPEN_IMAGE_CAPTION", 0);
NObj::CMessage MSG_SH_OPEN_ALL_CAPTION(u"MSG_SH_OPEN_ALL_CAPTION", 0);
NObj::CMessage MSG_SH_OPEN_PTD_CAPTION(u"MSG_SH_OPEN_PTD_CAPTION", 0);
NObj::CMessage MSG_QW_OPEN_QWDATA_CAPTION(u"MSG_QW_OPEN_QWDATA_CAPTION", 0);
NObj::CMessage MSG_SH_SAVE_IMAGE_CAPTION(u"MSG_SH_SAVE_IMAGE_CAPTION", 0);
NObj::CMessage MSG_XP_XML_SAVE_CAPTION(u"MSG_XP_XML_SAVE_CAPTION", 0);
NObj::CMessage MSG_XP_QWDATA_SAVE_CAPTION(u"MSG_XP_QWDATA_SAVE_CAPTION", 0);
NObj::CMessage MSG_SH_SAVE_TEMPLATE_CAPTION(u"MSG_SH_SAVE_TEMPLATE_CAPTION", 0);

namespace {

CFileTypeFilterList* SaveImageList(int colourClass)
{
    CFileTypeFilterList& list = GetSaveImageList();
    const ShellSettings& settings = GetShellSettings();
    list.folder = settings.SaveImagePath;
    list.selectedFilter = -1;
    const int type = settings.GetSaveImageFormat(colourClass);
    for (int i = 0; i < list.filters.Size(); ++i)
        if (list.filters[i].typeId == type) {
            list.selectedFilter = i;
            break;
        }
    return &list;
}

CFileTypeFilterList* Reloaded(CFileTypeFilterList& list, const CUnicodeString& folder)
{
    list.folder = folder;
    list.selectedFilter = 0;
    return &list;
}

// A name of wildcards ("*.qwf;*.mptd") is no file to propose: the type lists
// those files instead.
CUnicodeString ProposedPath(const CUnicodeString& initialPath)
{
    return FileSystem::GetNameExt(initialPath).Find(u"*") >= 0 ? FileSystem::GetDrivePath(initialPath) : initialPath;
}

CFileTypeFilterList OneType(const CUnicodeString& path, const CUnicodeString& description,
                            const CUnicodeString& extension)
{
    CFileTypeFilterList list;
    CUnicodeString mask = u"*";
    if (extension.IsEmpty() || extension[0] != u'.')
        mask += u".";
    mask += extension;
    list.filters.Add({0, description, mask, extension});
    list.filters.Add(AllFilesFilter(1));
    list.folder = FileSystem::GetDrivePath(path);
    list.selectedFilter = 0;
    return list;
}

CUnicodeString Wildcard(const CUnicodeString& folder, const CUnicodeString& extension)
{
    return FileSystem::Merge(folder, CUnicodeString(u"*") + extension);
}

} // namespace

void RememberFileChoice(TFileDialogKind kind, const CFileTypeFilterList& list, int colourClass)
{
    ShellSettings& settings = GetShellSettings();
    switch (kind) {
    case TFileDialogKind::openImage:
        settings.LoadImageFormat = list.selectedFilter;
        settings.LoadImagePath = list.folder;
        settings.Save();
        break;
    case TFileDialogKind::openAll:
    case TFileDialogKind::openPTD:
        settings.LoadImagePath = list.folder;
        settings.Save();
        break;
    case TFileDialogKind::saveImage:
        settings.SaveImageFormat = list.selectedFilter;
        settings.SaveImagePath = list.folder;
        if (list.selectedFilter >= 0 && list.selectedFilter < list.filters.Size())
            settings.SetSaveImageFormat(colourClass, list.filters[list.selectedFilter].typeId);
        settings.Save();
        break;
    case TFileDialogKind::saveXML:
        settings.SaveXMLPath = list.folder;
        settings.Save();
        break;
    case TFileDialogKind::openQWData:
    case TFileDialogKind::saveQWData:
        // Written at exit with the rest.
        if (!settings.QWDataPathFixed)
            settings.SaveQWDataPath = list.folder;
        break;
    }
}

// ---------------------------------------------------------------- open

COpenImageDialog::COpenImageDialog(uint32_t flags, QWidget* parent)
    : COpenFileDialog(flags & ~OFN_FILEMUSTEXIST, MSG_SH_OPEN_IMAGE_CAPTION.UnicodeStr(), CUnicodeString(),
                      &GetOpenImageList(), parent)
{
}

int COpenImageDialog::DoModal()
{
    m_accepted.DeleteAll();
    const int result = COpenFileDialog::DoModal();
    if (result == IDOK)
        RememberFileChoice(TFileDialogKind::openImage, GetOpenImageList());
    return result;
}

CUnicodeString COpenImageDialog::GetImagePath() const
{
    return m_accepted.Size() == 1 ? m_accepted[0] : GetFilePath();
}

bool COpenImageDialog::OnFileNameOK()
{
    m_accepted.DeleteAll();
    NObj::CArray<CUnicodeString> paths;
    GetFilePaths(paths);
    for (const CUnicodeString& path : paths) {
        CUnicodeString file;
        switch (FindImageFile(path, GetOpenImageList(), file)) {
        case TImageName::skipped:
            break;
        case TImageName::found:
            m_accepted.Add(file);
            break;
        case TImageName::missing:
            NObj::MessageBoxW(MSG_SH_IMAGE_FILE_NOT_FOUND.SubstParam(path).Ptr(), NObj::mbOk | NObj::mbIconExclamation);
            m_accepted.DeleteAll();
            return false;
        }
    }
    return COpenFileDialog::OnFileNameOK();
}

COpenAllDialog::COpenAllDialog(uint32_t flags, QWidget* parent)
    : COpenFileDialog(flags & ~(OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT), MSG_SH_OPEN_ALL_CAPTION.UnicodeStr(),
                      CUnicodeString(), &GetOpenAllList(), parent)
{
}

int COpenAllDialog::DoModal()
{
    const int result = COpenFileDialog::DoModal();
    if (result == IDOK)
        RememberFileChoice(TFileDialogKind::openAll, GetOpenAllList());
    return result;
}

COpenPTDDialog::COpenPTDDialog(uint32_t flags, QWidget* parent)
    : COpenFileDialog(flags & ~(OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT), MSG_SH_OPEN_PTD_CAPTION.UnicodeStr(),
                      CUnicodeString(), &GetPTDList(), parent)
{
}

int COpenPTDDialog::DoModal()
{
    const int result = COpenFileDialog::DoModal();
    if (result == IDOK)
        RememberFileChoice(TFileDialogKind::openPTD, GetPTDList());
    return result;
}

COpenQWDataDialog::COpenQWDataDialog(uint32_t flags, QWidget* parent)
    : COpenFileDialog(flags, MSG_QW_OPEN_QWDATA_CAPTION.UnicodeStr(), CUnicodeString(),
                      Reloaded(GetQWDataList(), GetShellSettings().SaveQWDataPath), parent)
{
}

int COpenQWDataDialog::DoModal()
{
    const int result = COpenFileDialog::DoModal();
    if (result == IDOK)
        RememberFileChoice(TFileDialogKind::openQWData, GetQWDataList());
    return result;
}

// ---------------------------------------------------------------- save

CSaveImageDialog::CSaveImageDialog(const CUnicodeString& initialName, int colourClass, QWidget* parent)
    : CSaveFileDialog(kSaveFlags, MSG_SH_SAVE_IMAGE_CAPTION.UnicodeStr(), initialName, SaveImageList(colourClass),
                      parent),
      m_colourClass(colourClass)
{
}

int CSaveImageDialog::DoModal()
{
    const int result = CSaveFileDialog::DoModal();
    if (result == IDOK)
        RememberFileChoice(TFileDialogKind::saveImage, GetSaveImageList(), m_colourClass);
    return result;
}

CSaveXMLDialog::CSaveXMLDialog(const CUnicodeString& initialName, QWidget* parent)
    : CSaveFileDialog(kSaveFlags, MSG_XP_XML_SAVE_CAPTION.UnicodeStr(), initialName,
                      Reloaded(GetMPTDList(), GetShellSettings().SaveXMLPath), parent)
{
}

int CSaveXMLDialog::DoModal()
{
    const int result = CSaveFileDialog::DoModal();
    if (result == IDOK)
        RememberFileChoice(TFileDialogKind::saveXML, GetMPTDList());
    return result;
}

CSaveQWDataDialog::CSaveQWDataDialog(const CUnicodeString& initialName, QWidget* parent)
    : CSaveFileDialog(kSaveFlags, MSG_XP_QWDATA_SAVE_CAPTION.UnicodeStr(), initialName,
                      Reloaded(GetQWDataList(), GetShellSettings().SaveQWDataPath), parent)
{
}

int CSaveQWDataDialog::DoModal()
{
    const int result = CSaveFileDialog::DoModal();
    if (result == IDOK)
        RememberFileChoice(TFileDialogKind::saveQWData, GetQWDataList());
    return result;
}

// ---------------------------------------------------------------- one type

bool OpenFileOfType(CUnicodeString& path, const CUnicodeString& description, const CUnicodeString& extension,
                    const CUnicodeString& initialPath, const CUnicodeString& caption, QWidget* parent)
{
    CFileTypeFilterList list = OneType(path, description, extension);
    return RunOpenFileDialog(path, &list, caption, ProposedPath(initialPath), parent);
}

bool SaveFileOfType(CUnicodeString& path, const CUnicodeString& description, const CUnicodeString& extension,
                    const CUnicodeString& initialPath, const CUnicodeString& caption, QWidget* parent)
{
    CFileTypeFilterList list = OneType(path, description, extension);
    return RunSaveFileDialog(path, &list, caption, ProposedPath(initialPath), parent);
}

bool OpenTemplate(CUnicodeString& path, const CUnicodeString& description, const CUnicodeString& extension,
                  QWidget* parent)
{
    ShellSettings& settings = GetShellSettings();
    path = Wildcard(settings.LoadTemplatePath, extension);
    if (!OpenFileOfType(path, description, extension, path, MSG_SH_OPEN_CAPTION.UnicodeStr(), parent))
        return false;
    if (!settings.TemplatePathFixed)
        settings.LoadTemplatePath = FileSystem::GetDrivePath(path);
    return true;
}

bool SaveTemplateCopy(CUnicodeString& path, const CUnicodeString& description, const CUnicodeString& extension,
                      QWidget* parent)
{
    ShellSettings& settings = GetShellSettings();
    path = Wildcard(settings.SaveTemplatePath, extension);
    if (!SaveFileAs(path, description, extension, ProposedPath(path), MSG_SH_SAVE_TEMPLATE_CAPTION.UnicodeStr(),
                    parent))
        return false;
    settings.SaveTemplatePath = FileSystem::GetDrivePath(path);
    return true;
}

bool SaveTemplateAs(CUnicodeString& path, const CUnicodeString& description, const CUnicodeString& extension,
                    const CUnicodeString& documentPath, QWidget* parent)
{
    ShellSettings& settings = GetShellSettings();
    path = FileSystem::Merge(settings.SaveTemplatePath, FileSystem::GetNameExt(documentPath));
    FileSystem::AddExtIfNone(path, extension);
    if (!SaveFileOfType(path, description, extension, path, MSG_SH_SAVE_TEMPLATE_CAPTION.UnicodeStr(), parent))
        return false;
    settings.SaveTemplatePath = FileSystem::GetDrivePath(path);
    return true;
}
