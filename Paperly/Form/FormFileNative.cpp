// The native form file: the whole form document through the binary archive,
// followed by the trailer that marks the file.

#include "FormFile.h"

#include "ArchiveBytes.h"
#include "FormDateBlock.h"
#include "LayoutVersion.h"
#include "MPTDParser.h"
#include "PTDParser.h"

#include "Archive.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "File.h"
#include "String.h"

#include <cstring>

using NObj::CArchive;
using NObj::CPtr;
using NObj::CUnicodeString;

NObj::CError ERR_QW_FORM_RESOLUTION_NOT_SUPPORTED(u"ERR_QW_FORM_RESOLUTION_NOT_SUPPORTED", 0);

namespace {

constexpr int kFormStreamVersion = 6;
constexpr int kPageDefVersion = 7;
constexpr int kDocumentPageVersion = 6;
constexpr int32_t kTrailerVersion = 7;

void PutLittleEndian(uint8_t* p, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(uint32_t(value) >> (8 * i));
}

// Old streams hold 8-bit text in the system code page.
void SerializeText(CArchive& archive, CUnicodeString& text, bool eightBit)
{
    if (!eightBit) {
        archive.Serialize(text);
        return;
    }
    NObj::CString narrow;
    archive >> narrow;
    text = CUnicodeString(narrow.Ptr(), 0);
}

// The size of a page image read from the file: an image source stored
// without an image, or an image without pixels, is damage of the file. An
// image the library cannot read leaves the page without one.
NObj::CSize StoredPageSize(const CArchive& archive, const CImageSource& source)
{
    if (source.GetKind() == CImageSource::kindNone && !source.IsUnreadable())
        archive.ThrowBadArchive();
    const NObj::CSize size = PageSizeOf(source);
    if (size.cx <= 0 || size.cy <= 0)
        archive.ThrowBadArchive();
    return size;
}

void SerializeLayout(CArchive& archive, ILayout* layout, int version)
{
    SetLayoutVersion(version);
    layout->m_layoutVersion = version;
    layout->Serialize(archive);
}

} // namespace

void CFormFile::WriteBinary(const CUnicodeString& path)
{
    // Written beside the target and renamed over it by Close: a failure on
    // the way leaves the old file as it was.
    NObj::CFile file(path, NObj::ofWrite | NObj::ofCreate);
    {
        CArchive archive(&file, CArchive::store, 4096);
        Serialize(archive, kFormStreamVersion);
        archive.Close();
    }
    uint8_t trailer[20] = {};
    PutLittleEndian(trailer + 12, kTrailerVersion);
    std::memcpy(trailer + 16, "6QWF", 4);
    file.Write(trailer, sizeof trailer);
    file.Close();
    m_fileKind = fileNative;
}

bool CFormFile::Save(const CUnicodeString& path)
{
    try {
        WriteBinary(path);
        m_path = path;
        ClearModified();
        return true;
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
        return false;
    }
}

void CPageDef::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(kPageDefVersion);
    if (archive.IsLoading() && version > kPageDefVersion)
        archive.ThrowBadVersion();
    const bool eightBit = archive.IsLoading() && version <= 1;
    SerializeText(archive, m_name, eightBit);
    SerializeText(archive, m_sourcePath, eightBit);
    SerializeText(archive, m_ptdText, eightBit);
    archive.Serialize(m_boundToPtd);

    int32_t count = m_fieldIds.Size();
    archive.Serialize(count);
    if (archive.IsStoring()) {
        for (int32_t id : m_fieldIds)
            archive << id;
    } else {
        m_fieldIds.DeleteAll();
        for (int i = CheckedCount(archive, count); i > 0; --i) {
            int32_t id = 0;
            archive >> id;
            m_fieldIds.Add(id);
        }
    }
    if (archive.IsStoring() || version > 3)
        archive.SerializeSmallValue(m_defOccur);
    archive.SerializeSmallValue(m_minOccur);
    archive.SerializeSmallValue(m_maxOccur);

    int hasLayout = m_layout ? 1 : 0;
    archive.SerializeSmallValue(hasLayout);
    if (!hasLayout)
        return;
    if (archive.IsStoring()) {
        m_imageSource->Serialize(archive);
        SerializeLayout(archive, m_layout, CURRENT_LAYOUT_VERSION);
        return;
    }
    if (m_layout)
        Release();
    CPtr<CImageSource> source;
    if (version <= 2) {
        source = OpenPageImage(ReadEmbeddedFile(archive), PTD_IMAGE_TIFF);
    } else {
        source = new CImageSource;
        source->Serialize(archive);
    }
    const NObj::CSize size = StoredPageSize(archive, *source);
    const CPtr<ILayout> layout = CreatePageLayout(size, FORM_RESOLUTION);
    SerializeLayout(archive, layout, version);
    if (layout->GetResolution() != FORM_RESOLUTION)
        NObj::GenerateCheck(ERR_QW_FORM_RESOLUTION_NOT_SUPPORTED);
    Attach(layout, source, m_imagePath);
}

void CDocumentPage::Serialize(CArchive& archive, const CPageDefs& pageDefs)
{
    archive.SerializeVersion(kDocumentPageVersion);
    archive.SerializeSmallValue(m_pageDefIndex);
    int hasLayout = m_layout ? 1 : 0;
    archive.SerializeSmallValue(hasLayout);
    if (archive.IsStoring()) {
        if (hasLayout)
            SerializeLayout(archive, m_layout, CURRENT_LAYOUT_VERSION);
        return;
    }
    Detach();
    // A document page is always written with its layout; the index comes
    // from the file.
    if (!hasLayout || m_pageDefIndex < 0 || m_pageDefIndex >= pageDefs.Size() ||
        !pageDefs[m_pageDefIndex].GetImageSource())
        archive.ThrowBadArchive();
    const CImageSource* source = pageDefs[m_pageDefIndex].GetImageSource();
    const NObj::CSize size = StoredPageSize(archive, *source);
    const int resolution = PageResolutionOf(*source);
    if (resolution <= 0)
        archive.ThrowBadArchive();
    const CPtr<ILayout> layout = CreatePageLayout(size, resolution);
    SerializeLayout(archive, layout, CURRENT_LAYOUT_VERSION);
    SetLayout(layout);
}

void CFormFile::Serialize(CArchive& archive, int version)
{
    const bool storing = archive.IsStoring();
    const auto newer = [&](int than) { return storing || unsigned(version) > unsigned(than); };

    const bool eightBit = !newer(1);
    SerializeText(archive, m_formDefId, eightBit);
    SerializeText(archive, m_script, eightBit);
    SerializeText(archive, m_createdBy, eightBit);
    archive.Serialize(m_formAttributes);
    SerializeText(archive, m_formDescription, eightBit);

    if (newer(2)) {
        int count = m_historyIds.Size();
        archive.SerializeSmallValue(count);
        if (storing) {
            for (int i = 0; i < count; ++i) {
                archive << m_historyIds[i].CreateString(0);
                archive << FormatIsoDate(i < m_historyDates.Size() ? m_historyDates[i] : NObj::SYSTEMTIME{})
                               .CreateString(0);
            }
        } else {
            for (int i = CheckedCount(archive, count); i > 0; --i) {
                NObj::CString id, date;
                archive >> id >> date;
                m_historyIds.Add(CUnicodeString(id.Ptr(), 0));
                m_historyDates.Add(ParseIsoDate(CUnicodeString(date.Ptr(), 0)));
            }
        }
    }
    if (newer(3)) {
        // The export instructions are not kept in this file.
        m_exportInstructionText = CUnicodeString();
        archive.Serialize(m_exportInstructionText);
        m_exportInstructionText = CUnicodeString();
    }
    SerializeDateRecord(archive, m_createdOn);
    archive.SerializeSmallValue(m_currentPage);
    archive.SerializeSmallValue(m_mode);
    if (!storing && (m_mode < modeNone || m_mode > modeFilling))
        archive.ThrowBadArchive();

    int count = m_pageDefs.Size();
    archive.SerializeSmallValue(count);
    if (storing) {
        for (CPageDef& pageDef : m_pageDefs)
            pageDef.Serialize(archive);
    } else {
        for (int i = CheckedCount(archive, count); i > 0; --i) {
            m_pageDefs.Add(CPageDef());
            m_pageDefs[m_pageDefs.Size() - 1].Serialize(archive);
        }
    }
    count = m_documentPages.Size();
    archive.SerializeSmallValue(count);
    if (storing) {
        for (CDocumentPage& page : m_documentPages)
            page.Serialize(archive, m_pageDefs);
    } else {
        for (int i = CheckedCount(archive, count); i > 0; --i) {
            m_documentPages.Add(CDocumentPage());
            m_documentPages[m_documentPages.Size() - 1].Serialize(archive, m_pageDefs);
        }
    }
    const int pages = m_mode == modeFilling ? m_documentPages.Size() : m_pageDefs.Size();
    if (!storing && (m_currentPage < -1 || m_currentPage >= pages))
        archive.ThrowBadArchive();

    if (newer(4)) {
        if (storing) {
            BuildDefaultGroupTree();
            m_groupTreeOrigin = treeOwn;
        }
        m_groupTree.Serialize(archive);
        m_documentPageTree.Serialize(archive);
        if (!storing) {
            const CUnicodeString groups = m_groupTree.GetXml();
            const CUnicodeString documentPages = m_documentPageTree.GetXml();
            m_groupTree.Clear();
            m_documentPageTree.Clear();
            MPTDParser::ReadGroupPagesText(groups, *this);
            MPTDParser::ReadDocumentPagesText(documentPages, *this);
            m_groupTreeOrigin = m_groupTree.GetRoot() ? treeOwn : treeNone;
            if (!m_documentPageTree.GetRoot())
                SetDocumentPageTree(m_groupTree);
        }
    } else {
        BuildDefaultGroupTree();
        SetDocumentPageTree(m_groupTree);
    }

    if (newer(5)) {
        archive.Serialize(m_qwDataCollectServer);
        archive.Serialize(m_urlUpdateForm);
        archive.Serialize(m_serviceProvider);
        // Only reading registers the fields' settings: a save changes no
        // other file.
        if (!storing)
            registerProfileSettings();
    }

    count = m_errors.Size();
    archive.SerializeSmallValue(count);
    if (!storing) {
        m_errors.DeleteAll();
        for (int i = CheckedCount(archive, count); i > 0; --i)
            m_errors.Add(CFormError());
    }
    for (CFormError& error : m_errors) {
        archive.Serialize(error.message);
        archive.SerializeSmallValue(error.level);
        int refs = error.fields.Size();
        archive.SerializeSmallValue(refs);
        if (storing) {
            for (const CFieldRef& ref : error.fields) {
                archive.WriteSmallValue(ref.page);
                archive.WriteSmallValue(ref.field);
            }
            continue;
        }
        for (int r = CheckedCount(archive, refs); r > 0; --r) {
            CFieldRef ref;
            ref.page = archive.ReadSmallValue();
            ref.field = archive.ReadSmallValue();
            // Selecting the error marks these fields.
            if (ref.page < 0 || ref.page >= m_documentPages.Size() || ref.field < 0 ||
                !m_documentPages[ref.page].GetLayout() ||
                ref.field >= m_documentPages[ref.page].GetLayout()->GetBlocks()->Size())
                archive.ThrowBadArchive();
            error.fields.Add(ref);
        }
    }
}
