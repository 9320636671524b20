#include "DocumentRules.h"

#include "ViewMessages.h"

#include "FormBlockBase.h"

#include "ERRORS.h"
#include "FileSystem.h"

using NObj::CUnicodeString;
namespace FileSystem = NObj::FileSystem;

CUnicodeString GetTitleText(const CFormFile& form, bool signedData)
{
    const CUnicodeString& data = form.GetDataFilePath();
    const CUnicodeString& path = form.GetPath();
    const CUnicodeString dataName = FileSystem::GetName(data);
    CUnicodeString title = dataName + FileSystem::GetExt(data);
    if (signedData)
        title += MSG_QW_READ_ONLY_MARK.UnicodeStr();
    if (!dataName.IsEmpty())
        title += u" - ";
    return title + FileSystem::GetName(path) + FileSystem::GetExt(path);
}

bool IsDocumentModified(const CFormFile& form, const CUnicodeString& documentPath)
{
    if (form.GetMode() == CFormFile::modeNone)
        return false;
    return documentPath.IsEmpty() || form.IsModified();
}

int GetPageCount(const CFormFile& form)
{
    return form.GetMode() == CFormFile::modeFilling ? form.GetDocumentPages().Size() : form.GetPageDefs().Size();
}

CUnicodeString GetPageTitle(const CFormFile& form, int index)
{
    const int mode = form.GetMode();
    if (!NOBJ_ASSERT(mode != CFormFile::modeNone) || !NOBJ_ASSERT(index >= 0 && index < GetPageCount(form)))
        return CUnicodeString();
    const CPageDefs& defs = form.GetPageDefs();
    if (mode == CFormFile::modeDefinition)
        return defs[index].GetName();
    const CDocumentPages& pages = form.GetDocumentPages();
    const int def = pages[index].GetPageDefIndex();
    const CPageDef& pageDef = defs[def];
    if (pageDef.GetMaxOccur() == 1)
        return pageDef.GetName();
    int n = 1;
    for (int i = 0; i < index; ++i)
        if (pages[i].GetPageDefIndex() == def)
            ++n;
    return MSG_QW_FILLING_PAGE_TITLE.SubstParam(pageDef.GetName(), NObj::UnicodeStr(n));
}

bool HasOnlyWarnings(const NObj::CArray<CFormError>& errors)
{
    if (errors.Size() == 0)
        return false;
    for (const CFormError& error : errors)
        if (error.level > CFormError::Warning)
            return false;
    return true;
}

bool IsDefinitionReadOnly(const CFormFile& form)
{
    return form.IsPublished() || form.GetMode() != CFormFile::modeDefinition;
}

bool IsBlockLocked(const CFormFile& form, const IBlock* block)
{
    const int page = form.GetCurrentPage();
    if (form.GetMode() != CFormFile::modeDefinition || !block || page < 0 || page >= form.GetPageDefs().Size())
        return false;
    const CPageDef& pageDef = form.GetPageDefs()[page];
    const NObj::CArray<int32_t>& ids = pageDef.GetFieldIds();
    for (int32_t id : ids)
        if (static_cast<uint32_t>(id) == block->GetId())
            return pageDef.IsBoundToPtd();
    return false;
}

CUnicodeString DefaultSaveName(const CUnicodeString& documentPath, const CUnicodeString& title, bool replace,
                               const CUnicodeString& extension, const CUnicodeString& saveFolder)
{
    CUnicodeString name = documentPath;
    if (replace && name.IsEmpty()) {
        name = title;
        for (int i = 0; i < name.Length(); ++i)
            if (CUnicodeString(u"#%;/\\").CharPos(name[i]) >= 0) {
                name = name.Left(i);
                break;
            }
        name += extension;
    }
    if (name.CharPos(u'/') < 0 && name.CharPos(u'\\') < 0 && !saveFolder.IsEmpty())
        name = FileSystem::JoinPath(saveFolder, name);
    return name;
}
