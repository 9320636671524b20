// The filled-data file: the values of the document pages, the document-page
// tree and the error list, apart from the form itself.

#include "FormFile.h"

#include "AppServices.h"
#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "QWDataNames.h"
#include "xmlSup.h"

#include "ERRORS.h"
#include "SystemSeam.h"

using NObj::CUnicodeString;

namespace {

// The longest login name the file records.
constexpr int kMaxLoginLength = 256;

CUnicodeString ErrLevelName(int level)
{
    switch (level) {
    case CFormError::Warning:
        return CUnicodeString(u"Warning");
    case CFormError::Error:
        return CUnicodeString(u"Error");
    case CFormError::CriticalError:
        return CUnicodeString(u"CriticalError");
    default:
        NOBJ_ASSERT(!"unknown error level");
        return CUnicodeString();
    }
}

// Checkmarks of a radio group are written through their group.
bool IsQWDataField(IBlock* block)
{
    if (block->GetKind() != BLOCK_CHECKMARK)
        return true;
    const auto* checkmark = dynamic_cast<const IFormCheckmarkBlock*>(block);
    NOBJ_ASSERT(checkmark != nullptr);
    return !checkmark || checkmark->GetRadioGroup() == nullptr;
}

// A native form file is not named: the path is the one that was opened,
// letter case kept, since file names on this system are case-sensitive.
CUnicodeString FormLocation(const CUnicodeString& path)
{
    CUnicodeString tail = path.Right(3);
    tail.MakeLower();
    return tail == u"qwf" ? CUnicodeString() : path;
}

CXmlAttribute CountAttribute(int count)
{
    return CXmlAttribute{QWData::Count, NObj::UnicodeStr(count)};
}

CUnicodeString TodayUtc()
{
    NObj::SYSTEMTIME now{};
    NObj::CTime::GetTickCount().GetAsUtcSystemTime(now);
    return FormatIsoDate(now);
}

} // namespace

CUnicodeString CFormFile::WriteQWDataXml() const
{
    NOBJ_ASSERT(!m_formDefId.IsEmpty() && m_mode == modeFilling);
    CXmlAttributes attributes;
    attributes.Add(CXmlAttribute{QWData::Version, QWData::FileVersion});
    attributes.Add(CXmlAttribute{QWData::CreatedByApp,
                                 GetProgramTitleWithBuild()});
    attributes.Add(CXmlAttribute{QWData::CreatedByLogin, NObj::SystemSeam::UserName().Left(kMaxLoginLength)});
    attributes.Add(CXmlAttribute{QWData::CreatedOn, TodayUtc()});
    // A tree generated from the page definitions is made again on loading.
    const CUnicodeString documentPages = m_groupTreeOrigin == treeOwn ? DocumentPagesXml() : CUnicodeString();
    return XmlOpenTagWithAttributes(QWData::QWData, attributes, true) + WriteQWDataFormXml(documentPages) +
           XmlCloseTag(QWData::QWData, true);
}

CUnicodeString CFormFile::QWDataFileText() const
{
    return XmlFileText(WriteQWDataXml());
}

void CFormFile::WriteQWDataFile(const CUnicodeString& path) const
{
    WriteXmlFile(path, WriteQWDataXml());
}

CUnicodeString CFormFile::DocumentPagesXml() const
{
    return m_documentPageTree.DocumentPagesXml();
}

CUnicodeString CFormFile::WriteQWDataFormXml(const CUnicodeString& documentPages) const
{
    CXmlAttributes attributes;
    attributes.Add(CXmlAttribute{QWData::FormDefId, m_formDefId});
    attributes.Add(CXmlAttribute{QWData::FormLocation, FormLocation(m_path)});
    return XmlOpenTagWithAttributes(QWData::Form, attributes, true) + documentPages + WriteFormErrorsXml() +
           WriteQWDataPagesXml() + XmlCloseTag(QWData::Form, true);
}

CUnicodeString CFormFile::WriteFormErrorsXml() const
{
    if (m_errors.Size() == 0)
        return CUnicodeString();
    CUnicodeString xml = XmlOpenTagWithAttribute(QWData::FormErrors, CountAttribute(m_errors.Size()), true);
    for (const CFormError& error : m_errors) {
        CUnicodeString message = error.message;
        message.ReplaceAll(u"\r\n", u"");
        CXmlAttributes attributes;
        attributes.Add(CXmlAttribute{QWData::ErrMessage, message});
        attributes.Add(CXmlAttribute{QWData::ErrLevel, ErrLevelName(error.level)});
        xml += XmlOpenTagWithAttributes(QWData::FormError, attributes, true) + WriteFieldOnPageRefsXml(error) +
               XmlCloseTag(QWData::FormError, true);
    }
    return xml + XmlCloseTag(QWData::FormErrors, true);
}

CUnicodeString CFormFile::WriteFieldOnPageRefsXml(const CFormError& error) const
{
    if (error.fields.Size() == 0)
        return CUnicodeString();
    CUnicodeString xml = XmlOpenTagWithAttribute(QWData::FieldOnPageRefs, CountAttribute(error.fields.Size()), true);
    for (const CFieldRef& ref : error.fields) {
        NOBJ_ASSERT(ref.page >= 0 && ref.page < m_documentPages.Size());
        const CDocumentPage& page = m_documentPages[ref.page];
        IBlocks* blocks = page.GetLayout()->GetBlocks();
        NOBJ_ASSERT(ref.field >= 0 && ref.field < blocks->Size());
        CXmlAttributes attributes;
        attributes.Add(CXmlAttribute{QWData::PageDefName, m_pageDefs[page.GetPageDefIndex()].GetName()});
        attributes.Add(CXmlAttribute{QWData::PageNumber, NObj::UnicodeStr(ref.page + 1)});
        attributes.Add(CXmlAttribute{QWData::FieldName, blocks->GetAt(ref.field)->GetName()});
        xml += XmlEmptyElement(QWData::FieldOnPageRef, attributes, true);
    }
    return xml + XmlCloseTag(QWData::FieldOnPageRefs, true);
}

CUnicodeString CFormFile::WriteQWDataPagesXml() const
{
    CUnicodeString xml = XmlOpenTagWithAttribute(QWData::Pages, CountAttribute(m_documentPages.Size()), true);
    for (int i = 0; i < m_documentPages.Size(); ++i) {
        const CDocumentPage& page = m_documentPages[i];
        CXmlAttributes attributes;
        attributes.Add(CXmlAttribute{QWData::PageDefName, m_pageDefs[page.GetPageDefIndex()].GetName()});
        attributes.Add(CXmlAttribute{QWData::PageNumber, NObj::UnicodeStr(i + 1)});
        xml += XmlOpenTagWithAttributes(QWData::Page, attributes, true) + WriteQWDataFieldsXml(page.GetLayout()) +
               XmlCloseTag(QWData::Page, true);
    }
    return xml + XmlCloseTag(QWData::Pages, true);
}

CUnicodeString CFormFile::WriteQWDataFieldsXml(ILayout* layout) const
{
    IBlocks* blocks = layout->GetBlocks();
    CUnicodeString fields;
    int count = 0;
    for (int f = 0; f < blocks->Size(); ++f) {
        IBlock* block = blocks->GetAt(f);
        if (!IsQWDataField(block))
            continue;
        CUnicodeString value = block->GetText();
        if (block->GetKind() == BLOCK_DATE)
            value.ReplaceAll(u'\u2013', u'-');
        fields += XmlTextElementWithAttribute(QWData::Field, CXmlAttribute{QWData::Name, block->GetName()}, value);
        ++count;
    }
    return XmlOpenTagWithAttribute(QWData::Fields, CountAttribute(count), true) + fields +
           XmlCloseTag(QWData::Fields, true);
}

void CFormFile::ReplaceDocumentPages(const CDocumentPages& pages)
{
    for (CDocumentPage& old : m_documentPages) {
        bool kept = false;
        for (const CDocumentPage& page : pages)
            kept = kept || page.GetLayout() == old.GetLayout();
        if (!kept)
            old.Detach();
    }
    m_documentPages = pages;
    ClearErrors();
    if (m_currentPage >= m_documentPages.Size() || (m_currentPage < 0 && m_documentPages.Size()))
        m_currentPage = m_documentPages.Size() ? 0 : -1;
    m_modified = 1;
}
