// Reading documents: encodings, white space, refused input and limits.

#include "XmlTestSupport.h"

#include <cctype>
#include <sys/stat.h>

using namespace Xml;
using namespace XmlTest;

namespace {

TEST(XmlLoad, FileGivesTreeWithoutBlankText)
{
    CXmlDocument document;
    ASSERT_TRUE(document.Load(DataPath("profile.xml"))) << Utf8(document.LoadError().Reason);
    CXmlNode root = document.DocumentElement();
    EXPECT_EQ(root.Name(), u"KRV");
    // The indentation between the elements is gone.
    CXmlNodeList children = root.ChildNodes();
    ASSERT_EQ(children.Length(), 2u);
    EXPECT_EQ(children.Item(0).Name(), u"GeneralSettings");
    EXPECT_EQ(children.Item(1).Name(), u"Providers");
    EXPECT_TRUE(children.Item(2).IsNull());
    EXPECT_EQ(children.Item(0).NextSibling(), children.Item(1));
}

struct BlankCase {
    const char* Name;
    const char16_t* Xml;
    std::size_t Children;      // of the document element
    const char16_t* FirstText; // value of its first child, when it has one
};

class XmlBlankText : public ::testing::TestWithParam<BlankCase> {};

TEST_P(XmlBlankText, OnlyWhiteSpaceNodesGo)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(GetParam().Xml)) << Utf8(document.LoadError().Reason);
    CXmlNode root = document.DocumentElement();
    ASSERT_EQ(root.ChildNodes().Length(), GetParam().Children);
    if (GetParam().FirstText) {
        EXPECT_EQ(root.FirstChild().Value(), GetParam().FirstText);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlBlankText, ::testing::Values(
    BlankCase{"BlankOnly", u"<a> \r\n\t </a>", 0, nullptr},
    BlankCase{"Indentation", u"<a>\n  <b/>\n  <c/>\n</a>", 2, nullptr},
    BlankCase{"TextKeepsItsBlanks", u"<a>  text  </a>", 1, u"  text  "},
    BlankCase{"MixedContent", u"<a> <b/> tail </a>", 2, nullptr},
    BlankCase{"CDataStays", u"<a><![CDATA[  ]]></a>", 1, u"  "},
    BlankCase{"CharacterReference", u"<a>&#32;</a>", 0, nullptr},
    BlankCase{"SpacePreserved", u"<a xml:space=\"preserve\"> <b> </b></a>", 2, u" "}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(XmlLoad, Windows1257FileReadsLithuanianLetters)
{
    CXmlDocument document;
    ASSERT_TRUE(document.Load(DataPath("lithuanian-1257.xml"))) << Utf8(document.LoadError().Reason);
    CXmlNode page = document.DocumentElement();
    EXPECT_EQ(page.Attributes().GetNamedItem(u"Title").Value(), u"ąčęėįšųūž");
    EXPECT_EQ(page.SelectSingleNode(u"Text").Text(), u"ĄČĘĖĮŠŲŪŽ ąčęėįšųūž");
    EXPECT_EQ(page.Xml(), u"<Page Title=\"ąčęėįšųūž\"><Text>ĄČĘĖĮŠŲŪŽ ąčęėįšųūž</Text></Page>");
}

class XmlLoadFile : public TempFolderTest {};

TEST_F(XmlLoadFile, Utf16WithByteOrderMark)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>šū</a>")) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    WriteBytes(Folder() / "utf16.xml", bytes);
    CXmlDocument document;
    ASSERT_TRUE(document.Load(PathOf("utf16.xml"))) << Utf8(document.LoadError().Reason);
    EXPECT_EQ(document.DocumentElement().Text(), u"šū");
}

TEST_F(XmlLoadFile, PipeIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((Folder() / "pipe.xml").c_str(), 0600), 0);
    CXmlDocument document;
    EXPECT_FALSE(document.Load(PathOf("pipe.xml")));
    EXPECT_FALSE(document.LoadError().Reason.empty());
}

TEST_F(XmlLoadFile, TheDocumentElementsNameIsReadNoFurtherThanItsStartTag)
{
    // The rest need not be there, nor be well formed.
    WriteBytes(Folder() / "cut.xml", "<?xml version=\"1.0\"?>\n<!-- a form -->\n<!DOCTYPE MPTD>\n<MPTD Version=\"1\"><Page><");
    EXPECT_EQ(ReadDocumentElementName(PathOf("cut.xml")), u"MPTD");
    WriteBytes(Folder() / "prefixed.xml", "<q:QWData xmlns:q=\"urn:q\"/>");
    EXPECT_EQ(ReadDocumentElementName(PathOf("prefixed.xml")), u"q:QWData");
    // A file that is no XML up to there, none at all, or a pipe has no name.
    WriteBytes(Folder() / "text.xml", "QWData");
    EXPECT_EQ(ReadDocumentElementName(PathOf("text.xml")), u"");
    WriteBytes(Folder() / "bomb.xml", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>");
    EXPECT_EQ(ReadDocumentElementName(PathOf("bomb.xml")), u"");
    EXPECT_EQ(ReadDocumentElementName(PathOf("missing.xml")), u"");
    ASSERT_EQ(::mkfifo((Folder() / "pipe.xml").c_str(), 0600), 0);
    EXPECT_EQ(ReadDocumentElementName(PathOf("pipe.xml")), u"");
}

TEST(XmlLoad, TextIgnoresDeclaredEncoding)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<?xml version=\"1.0\" encoding=\"windows-1257\"?><a>ąž</a>"));
    EXPECT_EQ(document.DocumentElement().Text(), u"ąž");
}

struct RefusedCase {
    const char* File;
};

class XmlRefused : public ::testing::TestWithParam<RefusedCase> {};

// Entities beyond the predefined ones, outside files and broken markup all
// make the load fail without anything of them reaching the tree.
TEST_P(XmlRefused, LoadFailsAndLeavesEmptyDocument)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<Earlier/>"));
    EXPECT_FALSE(document.Load(DataPath(GetParam().File)));
    EXPECT_FALSE(document.LoadError().Reason.empty());
    EXPECT_TRUE(document.DocumentElement().IsNull());
    EXPECT_EQ(document.Node().Text().find(u"secret"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, XmlRefused, ::testing::Values(
    RefusedCase{"bomb.xml"}, RefusedCase{"external-entity.xml"}, RefusedCase{"parameter-entity.xml"},
    RefusedCase{"external-subset.xml"}, RefusedCase{"ill-formed.xml"}, RefusedCase{"missing.xml"},
    RefusedCase{""}),
    [](const auto& info) {
        std::string name = info.param.File;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name.empty() ? std::string("Folder") : name;
    });

TEST(XmlLoad, ErrorTellsWhere)
{
    CXmlDocument document;
    EXPECT_FALSE(document.Load(DataPath("ill-formed.xml")));
    EXPECT_EQ(document.LoadError().Line, 4);
    EXPECT_FALSE(document.LoadXml(u"<a><b></a>"));
    EXPECT_EQ(document.LoadError().Line, 1);
    EXPECT_GT(document.LoadError().Column, 0);
}

TEST(XmlLoad, BombTextIsRefusedAtTheDeclaration)
{
    CXmlDocument document;
    EXPECT_FALSE(document.LoadXml(u"<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]><r>&b;</r>"));
    EXPECT_EQ(document.LoadError().Reason, u"Entity declarations are not accepted.");
}

TEST(XmlLoad, DocumentTypeWithoutEntitiesIsAccepted)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<!DOCTYPE PTD SYSTEM \"secret.dtd\"><PTD>&lt;&amp;&#x105;</PTD>"))
        << Utf8(document.LoadError().Reason);
    EXPECT_EQ(document.DocumentElement().Text(), u"<&ą");
}

TEST(XmlLoad, InvalidUtf16TextIsRefused)
{
    CXmlDocument document;
    EXPECT_FALSE(document.LoadXml(std::u16string(u"<a>") + char16_t(0xD800) + u"</a>"));
    EXPECT_FALSE(document.LoadError().Reason.empty());
}

std::u16string Nested(std::size_t depth)
{
    std::u16string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += u"<a>";
    for (std::size_t i = 0; i < depth; ++i)
        text += u"</a>";
    return text;
}

TEST(XmlLoad, DepthIsBounded)
{
    CXmlDocument document(CXmlLimits{1024, 5});
    EXPECT_TRUE(document.LoadXml(Nested(5)));
    EXPECT_FALSE(document.LoadXml(Nested(6)));
    EXPECT_EQ(document.LoadError().Reason, u"The elements are nested too deeply.");

    CXmlDocument defaults;
    EXPECT_TRUE(defaults.LoadXml(Nested(200)));
    EXPECT_FALSE(defaults.LoadXml(Nested(100000)));
}

TEST(XmlLoad, SizeIsBounded)
{
    CXmlLimits limits;
    limits.MaxInputBytes = 64;
    CXmlDocument document(limits);
    EXPECT_TRUE(document.LoadXml(u"<a>" + std::u16string(50, u'x') + u"</a>"));
    EXPECT_FALSE(document.LoadXml(u"<a>" + std::u16string(60, u'x') + u"</a>"));
    EXPECT_FALSE(document.Load(DataPath("profile.xml")));
    EXPECT_EQ(document.LoadError().Reason, u"The XML input is larger than allowed.");
}

TEST(XmlLoad, LargeTextNodeIsRead)
{
    // Page images travel as hex text far beyond libxml2's usual 10 MB.
    std::u16string hex(12 * 1024 * 1024, u'A');
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<TiffImage>" + hex + u"</TiffImage>")) << Utf8(document.LoadError().Reason);
    EXPECT_EQ(document.DocumentElement().Text().size(), hex.size());
}

TEST(XmlLoad, NodesOutliveReloadAndDocument)
{
    CXmlNode kept;
    {
        CXmlDocument document;
        ASSERT_TRUE(document.LoadXml(u"<a><b>old</b></a>"));
        kept = document.DocumentElement().FirstChild();
        ASSERT_TRUE(document.LoadXml(u"<c/>"));
        EXPECT_EQ(document.DocumentElement().Name(), u"c");
    }
    EXPECT_EQ(kept.Text(), u"old");
    EXPECT_EQ(kept.ParentNode().Name(), u"a");
}

} // namespace
