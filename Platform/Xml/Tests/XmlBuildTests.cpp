// Building and changing documents, and saving them.

#include "XmlTestSupport.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Xml;
using namespace XmlTest;

namespace {

EXmlError ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CXmlException& e) {
        return e.Code();
    }
    ADD_FAILURE() << "no exception";
    return EXmlError::OutOfMemory;
}

CXmlNode NewProperty(CXmlDocument& document, const char16_t* name, const char16_t* description)
{
    CXmlNode property = document.CreateElement(u"Property");
    CXmlAttributeMap attributes = property.Attributes();
    for (auto [key, value] : {std::pair{u"Name", name}, std::pair{u"Description", description}}) {
        CXmlNode attribute = document.CreateAttribute(key);
        attribute.SetValue(value);
        attributes.SetNamedItem(attribute);
    }
    return property;
}

TEST(XmlBuild, DocumentFromNothing)
{
    CXmlDocument document;
    EXPECT_TRUE(document.DocumentElement().IsNull());
    CXmlNode root = document.Node().AppendChild(document.CreateElement(u"KRV"));
    CXmlNode properties = root.AppendChild(document.CreateElement(u"GeneralSettings"))
                              .AppendChild(document.CreateElement(u"Properties"));
    CXmlNode property = properties.AppendChild(NewProperty(document, u"MPTD_PATH", u"Šablonai"));
    property.AppendChild(document.CreateTextNode(u"/srv/a&b"));
    EXPECT_EQ(document.DocumentElement(), root);
    EXPECT_EQ(root.Xml(), u"<KRV><GeneralSettings><Properties>"
                          u"<Property Name=\"MPTD_PATH\" Description=\"Šablonai\">/srv/a&amp;b</Property>"
                          u"</Properties></GeneralSettings></KRV>");
}

TEST(XmlBuild, SetValueOnTextAndAttributeNodes)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<Property Name=\"A\">old</Property>"));
    CXmlNode property = document.DocumentElement();
    CXmlNode text = property.FirstChild();
    text.SetValue(u"new");
    CXmlNode name = property.Attributes().GetNamedItem(u"Name");
    CXmlNode oldValue = name.FirstChild();
    name.SetValue(u"B");
    EXPECT_EQ(property.Xml(), u"<Property Name=\"B\">new</Property>");
    EXPECT_EQ(oldValue.Value(), u"A");  // still a node of its own
    EXPECT_EQ(ErrorOf([&] { property.SetValue(u"x"); }), EXmlError::WrongNodeType);
}

TEST(XmlBuild, AdjacentTextNodesStaySeparate)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<a>one</a>"));
    CXmlNode a = document.DocumentElement();
    CXmlNode two = a.AppendChild(document.CreateTextNode(u"two"));
    EXPECT_EQ(a.ChildNodes().Length(), 2u);
    two.SetValue(u"2");
    EXPECT_EQ(a.Text(), u"one2");
}

TEST(XmlBuild, SetNamedItemReplacesInPlace)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<a x=\"1\" y=\"2\"/>"));
    CXmlNode a = document.DocumentElement();
    CXmlNode oldX = a.Attributes().GetNamedItem(u"x");
    CXmlNode x = document.CreateAttribute(u"x");
    x.SetValue(u"3");
    a.Attributes().SetNamedItem(x);
    EXPECT_EQ(a.Xml(), u"<a x=\"3\" y=\"2\"/>");
    EXPECT_EQ(oldX.Value(), u"1");
    EXPECT_EQ(ErrorOf([&] { document.CreateElement(u"b").Attributes().SetNamedItem(x); }), EXmlError::HierarchyRequest);
    EXPECT_EQ(ErrorOf([&] { a.Attributes().SetNamedItem(document.CreateElement(u"b")); }), EXmlError::WrongNodeType);
}

TEST(XmlBuild, AppendMovesWithinDocumentCopiesFromAnother)
{
    CXmlDocument user, base;
    ASSERT_TRUE(user.LoadXml(u"<KRV><Properties/><Other><Property Name=\"A\"/></Other></KRV>"));
    ASSERT_TRUE(base.LoadXml(u"<KRV><Property Name=\"B\" Description=\"d\">v</Property></KRV>"));
    CXmlNode properties = user.DocumentElement().FirstChild();

    CXmlNode moved = user.DocumentElement().SelectSingleNode(u"Other/Property");
    EXPECT_EQ(properties.AppendChild(moved), moved);

    CXmlNode source = base.DocumentElement().FirstChild();
    CXmlNode copy = properties.AppendChild(source);
    EXPECT_FALSE(copy == source);
    copy.FirstChild().SetValue(u"changed");

    EXPECT_EQ(user.DocumentElement().Xml(),
              u"<KRV><Properties><Property Name=\"A\"/><Property Name=\"B\" Description=\"d\">changed</Property>"
              u"</Properties><Other/></KRV>");
    EXPECT_EQ(base.DocumentElement().Xml(), u"<KRV><Property Name=\"B\" Description=\"d\">v</Property></KRV>");
}

TEST(XmlBuild, CloneNode)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<a><p n=\"1\">t</p></a>"));
    CXmlNode p = document.DocumentElement().FirstChild();
    EXPECT_EQ(p.CloneNode(true).Xml(), u"<p n=\"1\">t</p>");
    EXPECT_EQ(p.CloneNode(false).Xml(), u"<p n=\"1\"/>");
    EXPECT_TRUE(p.CloneNode(true).ParentNode().IsNull());
}

TEST(XmlBuild, WrongPlacesAreRefused)
{
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<a><b/></a>"));
    CXmlNode a = document.DocumentElement();
    CXmlNode b = a.FirstChild();
    struct Case {
        const char* What;
        std::function<void()> Call;
        EXmlError Code;
    };
    const Case cases[] = {
        {"under its own child", [&] { b.AppendChild(a); }, EXmlError::HierarchyRequest},
        {"under itself", [&] { a.AppendChild(a); }, EXmlError::HierarchyRequest},
        {"second root", [&] { document.Node().AppendChild(document.CreateElement(u"c")); }, EXmlError::HierarchyRequest},
        {"text in the document", [&] { document.Node().AppendChild(document.CreateTextNode(u"t")); }, EXmlError::HierarchyRequest},
        {"attribute as child", [&] { a.AppendChild(document.CreateAttribute(u"x")); }, EXmlError::HierarchyRequest},
        {"child of text", [&] { document.CreateTextNode(u"t").AppendChild(b); }, EXmlError::HierarchyRequest},
        {"null child", [&] { a.AppendChild(CXmlNode()); }, EXmlError::NullNode},
        {"empty name", [&] { document.CreateElement(u""); }, EXmlError::InvalidName},
        {"name with blank", [&] { document.CreateElement(u"a b"); }, EXmlError::InvalidName},
        {"name with digit first", [&] { document.CreateAttribute(u"1a"); }, EXmlError::InvalidName},
        {"control character", [&] { document.CreateTextNode(u"a\u0001"); }, EXmlError::InvalidText},
        {"lone surrogate", [&] { document.CreateTextNode(std::u16string(1, char16_t(0xDC00))); }, EXmlError::InvalidText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ErrorOf(c.Call), c.Code);
    }
    EXPECT_EQ(a.Xml(), u"<a><b/></a>");
}

class XmlSave : public TempFolderTest {};

TEST_F(XmlSave, WritesAndReadsBack)
{
    CXmlDocument document;
    ASSERT_TRUE(document.Load(DataPath("profile.xml")));
    document.DocumentElement().SelectSingleNode(u"GeneralSettings/Properties/Property").FirstChild().SetValue(u"/kitur");
    document.Save(PathOf("profile.xml"));

    std::string bytes = ReadBytes(Folder() / "profile.xml");
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KRV>", 0), 0u) << bytes;
    CXmlDocument again;
    ASSERT_TRUE(again.Load(PathOf("profile.xml")));
    EXPECT_EQ(again.DocumentElement().Xml(), document.DocumentElement().Xml());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);  // no temporary left
}

TEST_F(XmlSave, KeepsTheEncodingOfTheFile)
{
    CXmlDocument document;
    ASSERT_TRUE(document.Load(DataPath("lithuanian-1257.xml")));
    document.Save(PathOf("out.xml"));
    std::string bytes = ReadBytes(Folder() / "out.xml");
    EXPECT_NE(bytes.find("encoding=\"windows-1257\""), std::string::npos);
    EXPECT_NE(bytes.find("\xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE"), std::string::npos);  // ąčęėįšųūž
    CXmlDocument again;
    ASSERT_TRUE(again.Load(PathOf("out.xml")));
    EXPECT_EQ(again.DocumentElement().Xml(), document.DocumentElement().Xml());
}

// A file keeps its encoding on saving only when the saved bytes read back
// as the same document; otherwise it becomes UTF-8 and says so.
struct SaveEncodingCase {
    const char* Name;
    const char* File;          // as read
    const char16_t* NewChild;  // an element appended to the root, or null
    const char* SavedEncoding; // the saved declaration's encoding
    const char16_t* Tree;      // the root read back
};

class XmlSaveEncoding : public TempFolderTest, public ::testing::WithParamInterface<SaveEncodingCase> {};

TEST_P(XmlSaveEncoding, SavedFileOpensAgain)
{
    const SaveEncodingCase& c = GetParam();
    WriteBytes(Folder() / "in.xml", c.File);
    CXmlDocument document;
    ASSERT_TRUE(document.Load(PathOf("in.xml"))) << Utf8(document.LoadError().Reason);
    if (c.NewChild)
        document.DocumentElement().AppendChild(document.CreateElement(c.NewChild));
    document.Save(PathOf("out.xml"));

    const std::string bytes = ReadBytes(Folder() / "out.xml");
    EXPECT_EQ(bytes.rfind(std::string("<?xml version=\"1.0\" encoding=\"") + c.SavedEncoding + "\"?>", 0), 0u) << bytes;
    CXmlDocument again;
    ASSERT_TRUE(again.Load(PathOf("out.xml"))) << Utf8(again.LoadError().Reason);
    EXPECT_EQ(again.DocumentElement().Xml(), c.Tree);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 2);  // no temporary left
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlSaveEncoding, ::testing::Values(
    // UTF-7 would encode its own declaration: the file could not be opened.
    SaveEncodingCase{"Utf7BecomesUtf8", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>+AWEBaw-</a>", nullptr,
                     "UTF-8", u"<a>šū</a>"},
    SaveEncodingCase{"Latin1Kept", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xE9\">\xE9</a>", nullptr,
                     "ISO-8859-1", u"<a b=\"é\">é</a>"},
    // A name cannot be written as a character reference.
    SaveEncodingCase{"Latin1NameOutsideBecomesUtf8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
                     u"žodis", "UTF-8", u"<a>é<žodis/></a>"},
    SaveEncodingCase{"Windows1257Kept", "<?xml version=\"1.0\" encoding=\"windows-1257\"?><a>\xE0</a>", u"b",
                     "windows-1257", u"<a>ą<b/></a>"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(XmlSave, ReplacesFileKeepingItsMode)
{
    WriteBytes(Folder() / "p.xml", "old");
    ::chmod((Folder() / "p.xml").c_str(), 0640);
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<?xml version=\"1.0\" encoding=\"windows-1257\"?><p>ą</p>"));
    document.Save(PathOf("p.xml"));
    // A text is Unicode; it is written as UTF-8.
    EXPECT_EQ(ReadBytes(Folder() / "p.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>\xC4\x85</p>\n");
    struct stat info {};
    ASSERT_EQ(::stat((Folder() / "p.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(XmlSave, ReadOnlyFileIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes read-only files";
    WriteBytes(Folder() / "p.xml", "old");
    ::chmod((Folder() / "p.xml").c_str(), 0444);
    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<p/>"));
    EXPECT_EQ(ErrorOf([&] { document.Save(PathOf("p.xml")); }), EXmlError::FileFailed);
    EXPECT_EQ(ReadBytes(Folder() / "p.xml"), "old");
}

TEST_F(XmlSave, FailureLeavesOldFileAndNoTemporary)
{
    WriteBytes(Folder() / "p.xml", "old");
    CXmlDocument empty;
    EXPECT_EQ(ErrorOf([&] { empty.Save(PathOf("p.xml")); }), EXmlError::EmptyDocument);
    EXPECT_EQ(ReadBytes(Folder() / "p.xml"), "old");

    CXmlDocument document;
    ASSERT_TRUE(document.LoadXml(u"<p/>"));
    EXPECT_EQ(ErrorOf([&] { document.Save(PathOf("missing/p.xml")); }), EXmlError::FileFailed);
    // A folder in the way of the rename: the write fails at the last step.
    std::filesystem::create_directory(Folder() / "dir.xml");
    EXPECT_EQ(ErrorOf([&] { document.Save(PathOf("dir.xml")); }), EXmlError::FileFailed);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 2);
}

} // namespace
