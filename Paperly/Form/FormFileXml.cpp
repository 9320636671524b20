// The FormDef element of a form package.

#include "FormFile.h"

#include "FormDateBlock.h"
#include "MPTDNames.h"
#include "xmlSup.h"

using NObj::CUnicodeString;

namespace {

// A start tag and an end tag on the next line, nothing between.
CUnicodeString EmptyPair(const char16_t* name, const CXmlAttributes& attributes)
{
    return XmlOpenTagWithAttributes(name, attributes, true) + XmlCloseTag(name, true);
}

} // namespace

CUnicodeString CFormFile::WriteFormDefXml() const
{
    CXmlAttributes attributes;
    attributes.Add(CXmlAttribute{Mptd::Version, Mptd::FormDefVersion});
    attributes.Add(CXmlAttribute{Mptd::FormDefId, m_formDefId});
    attributes.Add(CXmlAttribute{Mptd::CreatedBy, m_createdBy});
    attributes.Add(CXmlAttribute{Mptd::CreatedOn, FormatIsoDate(m_createdOn)});
    attributes.Add(CXmlAttribute{Mptd::URLUpdateForm, m_urlUpdateForm});
    attributes.Add(CXmlAttribute{Mptd::QWDataCollectServer, m_qwDataCollectServer});
    attributes.Add(CXmlAttribute{Mptd::ServiceProvider, m_serviceProvider});
    CUnicodeString xml = XmlOpenTagWithAttributes(Mptd::FormDef, attributes, true);

    xml += XmlTextElement(Mptd::FormDescription, m_formDescription);
    xml += XmlIntElement(Mptd::FormResolution, FORM_RESOLUTION);
    xml += XmlTextElement(Mptd::FormAttributes, NObj::UnicodeStr(uint32_t(m_formAttributes), 16));

    xml += XmlOpenTag(Mptd::FormDefsHistory, true);
    for (int i = 0; i < m_historyIds.Size(); ++i) {
        CXmlAttributes item;
        item.Add(CXmlAttribute{Mptd::FormDefId, m_historyIds[i]});
        item.Add(CXmlAttribute{Mptd::CreatedOn,
                               FormatIsoDate(i < m_historyDates.Size() ? m_historyDates[i] : NObj::SYSTEMTIME{})});
        xml += EmptyPair(Mptd::FormDefsHistoryItem, item);
    }
    xml += XmlCloseTag(Mptd::FormDefsHistory, true);

    xml += GroupPagesXml();

    xml += XmlOpenTagWithAttribute(Mptd::PageDefs, CXmlAttribute{Mptd::Count, NObj::UnicodeStr(m_pageDefs.Size())},
                                   true);
    for (const CPageDef& pageDef : m_pageDefs)
        xml += pageDef.WritePageDefXml();
    xml += XmlCloseTag(Mptd::PageDefs, true);

    xml += XmlTextElementWithAttribute(Mptd::ScriptModule, CXmlAttribute{Mptd::ScriptVersion, Mptd::ScriptModuleVersion},
                                       m_script);

    CXmlAttributes font;
    font.Add(CXmlAttribute{Mptd::FontName, Mptd::FontNameText});
    font.Add(CXmlAttribute{Mptd::FontFamily, Mptd::FontFamilyText});
    font.Add(CXmlAttribute{Mptd::IsEncrypted, Mptd::EncryptionText});
    xml += XmlOpenTagWithAttribute(Mptd::EmbeddedFonts, CXmlAttribute{Mptd::Count, Mptd::FontsCountText}, true);
    xml += EmptyPair(Mptd::EmbeddedFont, font);
    xml += XmlCloseTag(Mptd::EmbeddedFonts, true);

    return xml + XmlCloseTag(Mptd::FormDef, true);
}
