// Reading nodes: kinds, names, values, texts, markup, XPath and base64.

#include "XmlTestSupport.h"

#include "NumberLocales.h"

using namespace Xml;
using namespace XmlTest;

namespace {

class XmlNodeRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_document.LoadXml(
            u"<?xml version=\"1.0\"?><Item UID=\"1A\"><!--note--><Name>Ką <b>nors</b> čia</Name>"
            u"<?mark here?><Data><![CDATA[<raw>]]></Data></Item>"))
            << Utf8(m_document.LoadError().Reason);
        m_item = m_document.DocumentElement();
    }

    CXmlDocument m_document;
    CXmlNode m_item;
};

TEST_F(XmlNodeRead, KindNameAndValueOfEveryNode)
{
    struct Expected {
        EXmlNodeType Type;
        std::u16string Name;
        std::optional<std::u16string> Value;
    };
    CXmlNodeList children = m_item.ChildNodes();
    ASSERT_EQ(children.Length(), 4u);
    const Expected expected[] = {
        {EXmlNodeType::Comment, u"#comment", u"note"},
        {EXmlNodeType::Element, u"Name", std::nullopt},
        {EXmlNodeType::ProcessingInstruction, u"mark", u"here"},
        {EXmlNodeType::Element, u"Data", std::nullopt},
    };
    for (std::size_t i = 0; i < children.Length(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children.Item(i).Type(), expected[i].Type);
        EXPECT_EQ(children.Item(i).Name(), expected[i].Name);
        EXPECT_EQ(children.Item(i).Value(), expected[i].Value);
    }
    CXmlNode cdata = children.Item(3).FirstChild();
    EXPECT_EQ(cdata.Type(), EXmlNodeType::CData);
    EXPECT_EQ(cdata.Value(), u"<raw>");
    EXPECT_EQ(m_document.Node().Type(), EXmlNodeType::Document);
    EXPECT_EQ(m_document.Node().Name(), u"#document");
    EXPECT_EQ(m_document.Node().Value(), std::nullopt);
}

// The value as the document holds it: the same text in UTF-8, for the kinds
// of node that carry one in themselves.
TEST_F(XmlNodeRead, Utf8ValueIsTheValueAsStored)
{
    CXmlNodeList children = m_item.ChildNodes();
    EXPECT_EQ(children.Item(0).Utf8Value(), "note");
    EXPECT_EQ(children.Item(1).Utf8Value(), std::nullopt);
    EXPECT_EQ(children.Item(3).FirstChild().Utf8Value(), "<raw>");
    EXPECT_EQ(m_item.SelectSingleNode(u"Name").FirstChild().Utf8Value(), "K\xC4\x85 ");
    EXPECT_EQ(m_document.Node().Utf8Value(), std::nullopt);
    EXPECT_EQ(m_item.Attributes().Item(0).Utf8Value(), std::nullopt);
}

TEST_F(XmlNodeRead, TextJoinsDescendantsValueIsFirstChildOnly)
{
    CXmlNode name = m_item.SelectSingleNode(u"Name");
    EXPECT_EQ(name.Text(), u"Ką nors čia");
    EXPECT_EQ(name.FirstChild().Value(), u"Ką ");
    EXPECT_EQ(name.FirstChild().Type(), EXmlNodeType::Text);
    EXPECT_EQ(name.FirstChild().Name(), u"#text");
}

TEST_F(XmlNodeRead, Attributes)
{
    CXmlAttributeMap attributes = m_item.Attributes();
    ASSERT_EQ(attributes.Length(), 1u);
    CXmlNode uid = attributes.GetNamedItem(u"UID");
    EXPECT_EQ(uid, attributes.Item(0));
    EXPECT_EQ(uid.Type(), EXmlNodeType::Attribute);
    EXPECT_EQ(uid.Name(), u"UID");
    EXPECT_EQ(uid.Value(), u"1A");
    EXPECT_EQ(uid.FirstChild().Value(), u"1A");
    EXPECT_TRUE(uid.NextSibling().IsNull());
    EXPECT_TRUE(uid.ParentNode().IsNull());
    EXPECT_TRUE(attributes.GetNamedItem(u"uid").IsNull());  // names compare exactly
    EXPECT_TRUE(attributes.Item(1).IsNull());
    EXPECT_EQ(m_item.FirstChild().Attributes().Length(), 0u);  // a comment has none
}

TEST_F(XmlNodeRead, MarkupOfNodes)
{
    EXPECT_EQ(m_item.SelectSingleNode(u"Name").Xml(), u"<Name>Ką <b>nors</b> čia</Name>");
    EXPECT_EQ(m_item.Attributes().GetNamedItem(u"UID").Xml(), u"UID=\"1A\"");
    EXPECT_EQ(m_item.FirstChild().Xml(), u"<!--note-->");

    // The markup of an element reads back as the same element.
    CXmlDocument again;
    ASSERT_TRUE(again.LoadXml(m_item.Xml()));
    EXPECT_EQ(again.DocumentElement().Xml(), m_item.Xml());
}

TEST(XmlNodeMarkup, EscapesWhatMarkupNeedsAndKeepsLetters)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<a t=\"&quot;&lt;ž&amp;\">&lt;&amp;&gt;ž'\"</a>"));
    EXPECT_EQ(document.DocumentElement().Xml(), u"<a t=\"&quot;&lt;ž&amp;\">&lt;&amp;&gt;ž'\"</a>");
}

TEST(XmlNodeNull, EveryCallRefused)
{
    CXmlNode null;
    EXPECT_FALSE(null);
    try {
        null.Name();
        FAIL();
    } catch (const CXmlException& e) {
        EXPECT_EQ(e.Code(), EXmlError::NullNode);
    }
    EXPECT_THROW(null.FirstChild(), CXmlException);
    EXPECT_THROW(null.SelectSingleNode(u"a"), CXmlException);
    EXPECT_THROW(null.Attributes(), CXmlException);
}

class XmlSelect : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_profile.Load(DataPath("profile.xml"))); }

    std::vector<std::u16string> Names(const CXmlNode& from, const char16_t* path)
    {
        std::vector<std::u16string> names;
        for (const CXmlNode& node : from.SelectNodes(path)) {
            CXmlNode name = node.Type() == EXmlNodeType::Element ? node.Attributes().GetNamedItem(u"Name") : node;
            names.push_back(name ? *name.Value() : node.Name());
        }
        return names;
    }

    CXmlDocument m_profile;
};

TEST_F(XmlSelect, PathsOfTheReaders)
{
    using Names_t = std::vector<std::u16string>;
    CXmlNode root = m_profile.DocumentElement();
    struct Case {
        CXmlNode From;
        const char16_t* Path;
        Names_t Expected;
    };
    const Case cases[] = {
        {m_profile, u"KRV", {u"KRV"}},
        {m_profile, u"KRV/GeneralSettings/Properties/Property", {u"MPTD_PATH", u"QWDATA_PATH"}},
        {root, u"GeneralSettings/Properties", {u"Properties"}},
        {root, u"/KRV/Providers/Provider", {u"VMI", u"Sodra"}},
        {root, u"Providers/Provider[@Name='VMI']/Properties/Property", {u"Code", u"O'Brien"}},
        {root, u"Providers/Provider/Properties/Property[@Name=\"O'Brien\"]", {u"O'Brien"}},
        {root, u"//Property[@Description]", {u"MPTD_PATH", u"QWDATA_PATH", u"Code", u"O'Brien"}},
        {root, u"Providers/Provider[2]", {u"Sodra"}},
        {root, u"Providers/Provider/@Name", {u"VMI", u"Sodra"}},
        {root, u"Providers/Provider[@Name='Nobody']", {}},
        {root, u"Form", {}},
        {root.SelectSingleNode(u"Providers/Provider"), u"Properties/Property", {u"Code", u"O'Brien"}},
        {root.SelectSingleNode(u"Providers/Provider"), u"../Provider[last()]", {u"Sodra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.Path));
        EXPECT_EQ(Names(c.From, c.Path), c.Expected);
    }
}

TEST_F(XmlSelect, SingleNodeIsFirstInDocumentOrderOrNull)
{
    CXmlNode root = m_profile.DocumentElement();
    CXmlNode first = root.SelectSingleNode(u"Providers/Provider/Properties/Property | GeneralSettings/Properties/Property");
    EXPECT_EQ(*first.Attributes().GetNamedItem(u"Name").Value(), u"MPTD_PATH");
    EXPECT_TRUE(root.SelectSingleNode(u"Missing").IsNull());
    EXPECT_EQ(root.SelectSingleNode(u"GeneralSettings/Properties/Property").Text(), u"/srv/forms");
}

TEST_F(XmlSelect, NamesFromFilesGoInAsVariables)
{
    CXmlNode providers = m_profile.DocumentElement().SelectSingleNode(u"Providers");
    const char16_t* path = u"Provider[@Name=$provider]/Properties/Property[@Name=$name]";
    CXmlNode found = providers.SelectSingleNode(path, {{u"provider", u"VMI"}, {u"name", u"O'Brien"}});
    EXPECT_EQ(found.Text(), u"yes");
    // Quotes of both kinds are only part of the value.
    EXPECT_TRUE(providers.SelectSingleNode(path, {{u"provider", u"VMI"}, {u"name", u"x' or '1'='1"}}).IsNull());
    EXPECT_TRUE(providers.SelectSingleNode(path, {{u"provider", u"\"] | //*[\""}, {u"name", u"Code"}}).IsNull());
    try {
        providers.SelectNodes(path, {{u"provider", u"VMI"}});
        ADD_FAILURE() << "no exception";
    } catch (const CXmlException& e) {
        EXPECT_EQ(e.Code(), EXmlError::InvalidPath);
    }
}

// Paths of plain names find what XPath finds: "./" in front makes XPath
// evaluate them.
TEST(XmlSelectNames, FindWhatXPathFinds)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<R><A i='1'><B i='2'/><C i='2c'/></A><A i='3'/><A i='4'><B i='5'><C i='6'/></B><B i='7'/>"
                                 u"</A><x:A xmlns:x='u' i='8'><B i='9'/></x:A><A xmlns='u' i='10'><B i='11'/></A>"
                                 u"<A-b.c_1 i='12'/></R>"));
    const CXmlNode root = document.DocumentElement();
    auto ids = [](const CXmlNodeList& nodes) {
        std::u16string text;
        for (const CXmlNode& node : nodes)
            text += node.Attributes().GetNamedItem(u"i").Text() + u",";
        return text;
    };
    for (const char16_t* path : {u"A", u"A/B", u"A/B/C", u"A/C", u"B", u"Missing", u"A/Missing", u"A-b.c_1"}) {
        SCOPED_TRACE(Utf8(path));
        const std::u16string xpath = u"./" + std::u16string(path);
        EXPECT_EQ(ids(root.SelectNodes(path)), ids(root.SelectNodes(xpath)));
        EXPECT_EQ(root.SelectSingleNode(path), root.SelectSingleNode(xpath));
    }
    EXPECT_EQ(ids(document.Node().SelectNodes(u"R/A/B")), u"2,5,7,");
    EXPECT_EQ(document.Node().SelectSingleNode(u"R/A/B/C").Attributes().GetNamedItem(u"i").Text(), u"6");
}

TEST(XmlAttributes, NamedByTheirWholeQualifiedName)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<e xmlns:x='u' x:a='1' a='2' \u00E4='3' ab='4'/>"));
    const CXmlAttributeMap attributes = document.DocumentElement().Attributes();
    const struct {
        const char16_t* name;
        const char16_t* value;
    } cases[] = {{u"x:a", u"1"}, {u"a", u"2"}, {u"\u00E4", u"3"}, {u"ab", u"4"}, {u"x:", nullptr},
                 {u"x:ab", nullptr}, {u"xa", nullptr}, {u"", nullptr}, {u"A", nullptr}, {u"x:a:", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        const CXmlNode found = attributes.GetNamedItem(c.name);
        if (c.value)
            EXPECT_EQ(found.Text(), c.value);
        else
            EXPECT_TRUE(found.IsNull());
    }
}

TEST_F(XmlSelect, NumbersThePathTurnsIntoTextAreTheSameUnderEveryLocale)
{
    CXmlNode root = m_profile.DocumentElement();
    const char16_t* path = u"Providers/Provider[string(position() div 2) = '0.5']/@Name";
    ASSERT_EQ(Names(root, path), std::vector<std::u16string>{u"VMI"});
    for (const char* name : LocaleTesting::kCommaLocales) {
        SCOPED_TRACE(name);
        LocaleTesting::CProcessLocale user(name);
        EXPECT_EQ(Names(root, path), std::vector<std::u16string>{u"VMI"});
    }
}

TEST_F(XmlSelect, BadPathsThrow)
{
    for (const char16_t* path : {u"Providers/[", u"count(Providers)", u"Provider[@Name='x'", u""}) {
        SCOPED_TRACE(Utf8(path));
        try {
            m_profile.DocumentElement().SelectNodes(path);
            ADD_FAILURE() << "no exception";
        } catch (const CXmlException& e) {
            EXPECT_EQ(e.Code(), EXmlError::InvalidPath);
        }
    }
}

struct Base64Case {
    const char* Name;
    const char16_t* Text;
    std::vector<std::uint8_t> Bytes;
};

class XmlBase64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(XmlBase64, DecodesNodeText)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(std::u16string(u"<formFile>") + GetParam().Text + u"</formFile>"));
    EXPECT_EQ(document.DocumentElement().DecodeBase64Text(), GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(Good, XmlBase64, ::testing::Values(
    Base64Case{"Empty", u"", {}},
    Base64Case{"TwoPads", u"TQ==", {'M'}},
    Base64Case{"OnePad", u"TWE=", {'M', 'a'}},
    Base64Case{"NoPad", u"TWFu", {'M', 'a', 'n'}},
    Base64Case{"LinesAndBlanks", u"H4sI\r\nAP8A\n  /w==", {0x1F, 0x8B, 0x08, 0x00, 0xFF, 0x00, 0xFF}}),
    [](const auto& info) { return std::string(info.param.Name); });

class XmlBase64Bad : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(XmlBase64Bad, IsRefused)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(std::u16string(u"<formFile>") + GetParam() + u"</formFile>"));
    try {
        document.DocumentElement().DecodeBase64Text();
        ADD_FAILURE() << "no exception";
    } catch (const CXmlException& e) {
        EXPECT_EQ(e.Code(), EXmlError::InvalidBase64);
    }
}

INSTANTIATE_TEST_SUITE_P(Bad, XmlBase64Bad, ::testing::Values(
    u"TWF", u"TQ", u"T===", u"TQ==TQ==", u"TW-u", u"TQ=x", u"TWFu="),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
