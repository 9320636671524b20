#include "DefFunParser.h"

#include "BlockText.h"
#include "XmlDom.h"

#include "FileSystem.h"
#include "SystemSeam.h"
#include "Time.h"

#include <algorithm>

using NObj::CUnicodeString;
using Xml::CXmlNode;

namespace {

CUnicodeString Upper(std::u16string_view text)
{
    CUnicodeString upper = Unicode(text);
    upper.MakeUpper();
    return upper;
}

// A text as the file holds it: lines end in a line feed alone, which the
// reader turns back into carriage return and line feed.
std::u16string FileText(const CUnicodeString& text)
{
    std::u16string file = Utf16(text);
    std::erase(file, u'\r');
    return file;
}

void SetAttribute(Xml::CXmlDocument& document, const CXmlNode& element, std::u16string_view name,
                  std::u16string_view value)
{
    CXmlNode attribute = document.CreateAttribute(name);
    attribute.SetValue(value);
    element.Attributes().SetNamedItem(attribute);
}

void AppendTextElement(Xml::CXmlDocument& document, const CXmlNode& parent, std::u16string_view name,
                       const std::u16string& text)
{
    const CXmlNode element = parent.AppendChild(document.CreateElement(name));
    if (!text.empty())
        element.AppendChild(document.CreateTextNode(text));
}

// The element of a rule in document: read's attributes (their spelling
// kept) with the item's name, or those of a new rule; then the item's values.
CXmlNode RuleElement(Xml::CXmlDocument& document, const CXmlNode& read, const CVBFunItem& item)
{
    const std::u16string name = FileText(item.Name);
    const CXmlNode element = document.CreateElement(read.IsNull() ? u"RULEDATADEF" : read.Name());
    if (read.IsNull()) {
        SetAttribute(document, element, u"RULENAME", name);
        SetAttribute(document, element, u"CREATEDFOR", u"EPL");
        SetAttribute(document, element, u"CREATEDBYLOGIN", Utf16(NObj::SystemSeam::UserName()));
        SetAttribute(document, element, u"CREATEDON", Utf16(NObj::CTime::GetTickCount().Format(u"%Y-%m-%d")));
    } else {
        const Xml::CXmlAttributeMap attributes = read.Attributes();
        for (std::size_t i = 0; i < attributes.Length(); ++i) {
            const CXmlNode attribute = attributes.Item(i);
            const bool isName = Upper(attribute.Name()) == u"RULENAME";
            SetAttribute(document, element, attribute.Name(),
                         isName ? name : attribute.Value().value_or(std::u16string()));
        }
    }
    AppendTextElement(document, element, u"AUTOMATICALLYINCLUDE", item.AutoInclude ? u"TRUE" : u"FALSE");
    AppendTextElement(document, element, u"COMMENT", FileText(item.Comment));
    AppendTextElement(document, element, u"TEXTRULE", FileText(item.Text));
    return element;
}

} // namespace

void CDefFunParser::Load()
{
    Load(NObj::FileSystem::GetEXEDir() + u"UserDefinedScript.xml");
}

void CDefFunParser::Load(const CUnicodeString& path)
{
    m_document = Xml::CXmlDocument();
    DomCall([&] { return m_document.Load(Utf16(path)); });
}

bool CDefFunParser::Parse(NObj::CArray<CVBFunItem>& items)
{
    m_read.clear();
    try {
        const CXmlNode root = m_document.DocumentElement();
        if (root.IsNull())
            return false;
        for (const CXmlNode& child : root.ChildNodes())
            if (Upper(child.Name()) == u"RULEDATADEF")
                ReadRule(child, items);
        return true;
    } catch (const Xml::CXmlException&) {
        return false;
    }
}

void CDefFunParser::ReadRule(const CXmlNode& rule, NObj::CArray<CVBFunItem>& items)
{
    // A rule is taken only when each part is there exactly once and nothing else is.
    int name = 0, createdFor = 0, login = 0, createdOn = 0, foreign = 0;
    bool valid = true, forForms = false;
    CVBFunItem item;
    const Xml::CXmlAttributeMap attributes = rule.Attributes();
    for (std::size_t i = 0; i < attributes.Length(); ++i) {
        const CXmlNode attribute = attributes.Item(i);
        const CUnicodeString key = Upper(attribute.Name());
        const CUnicodeString value = Unicode(attribute.Value().value_or(std::u16string()));
        if (key == u"RULENAME") {
            ++name;
            item.Name = value;
        } else if (key == u"CREATEDFOR") {
            ++createdFor;
            const CUnicodeString upper = Upper(Utf16(value));
            forForms = upper == u"EPL";
            valid = valid && (forForms || upper == u"FREE");
        } else if (key == u"CREATEDBYLOGIN") {
            ++login;
        } else if (key == u"CREATEDON") {
            ++createdOn;
        } else {
            ++foreign;
        }
    }
    if (!valid || !forForms || name != 1 || createdFor != 1 || login != 1 || createdOn != 1 || foreign)
        return;

    int include = 0, comment = 0, text = 0;
    for (const CXmlNode& child : rule.ChildNodes()) {
        const CUnicodeString key = Upper(child.Name());
        if (key == u"AUTOMATICALLYINCLUDE") {
            ++include;
            const CUnicodeString flag = Upper(child.Text());
            valid = valid && (flag == u"TRUE" || flag == u"FALSE");
            item.AutoInclude = flag == u"TRUE" ? 1 : 0;
        } else if (key == u"COMMENT") {
            ++comment;
            item.Comment = Unicode(child.Text());
        } else if (key == u"TEXTRULE") {
            ++text;
            item.Text = Unicode(child.Text());
        } else {
            ++foreign;
        }
    }
    if (!valid || include != 1 || comment != 1 || text != 1 || foreign)
        return;
    item.Name = NormalizeLineBreaks(item.Name);
    item.Text = NormalizeLineBreaks(item.Text);
    item.Comment = NormalizeLineBreaks(item.Comment);
    items.Add(item);
    m_read.push_back(rule);
}

bool CDefFunParser::Save(const CUnicodeString& path, const std::vector<CVBFunEntry>& entries) const
{
    try {
        Xml::CXmlDocument out;
        const CXmlNode old = m_document.DocumentElement();
        const CXmlNode root = out.Node().AppendChild(old.IsNull() ? out.CreateElement(u"RULES") : old.CloneNode(false));
        std::vector<const CVBFunEntry*> kept(m_read.size(), nullptr);
        for (const CVBFunEntry& entry : entries)
            if (entry.ReadIndex >= 0 && std::size_t(entry.ReadIndex) < kept.size())
                kept[std::size_t(entry.ReadIndex)] = &entry;
        if (!old.IsNull())
            for (const CXmlNode& child : old.ChildNodes()) {
                const auto read = std::find(m_read.begin(), m_read.end(), child);
                if (read == m_read.end())
                    root.AppendChild(child);
                else if (const CVBFunEntry* entry = kept[std::size_t(read - m_read.begin())])
                    root.AppendChild(RuleElement(out, child, entry->Item));
            }
        for (const CVBFunEntry& entry : entries)
            if (entry.ReadIndex < 0)
                root.AppendChild(RuleElement(out, CXmlNode(), entry.Item));
        out.Save(Utf16(path));
        return true;
    } catch (const Xml::CXmlException&) {
        return false;
    }
}
