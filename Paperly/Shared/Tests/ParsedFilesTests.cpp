// Parses handed on within an opening: taken by the next reader of the same
// unchanged file, never for a changed one, never outside an opening.

#include "ParsedFiles.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using NObj::CUnicodeString;

namespace {

class ParsedFiles : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("parsedfiles-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    CUnicodeString Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder / name, std::ios::binary | std::ios::trunc) << text;
        return NObj::Testing::U((m_folder / name).string());
    }
    // The file read, marked in memory, and handed on: a reader that gets the
    // mark was handed the parse, one without it read the file.
    static void ReadAndHandOn(const CUnicodeString& path)
    {
        Xml::CXmlDocument document;
        ASSERT_TRUE(LoadParsedFile(document, path));
        document.DocumentElement().AppendChild(document.CreateElement(u"Handed"));
        HandOnParsedFile(std::move(document), path);
    }
    // The root's name, "+" when it came handed on.
    static std::u16string Taken(const CUnicodeString& path)
    {
        Xml::CXmlDocument document;
        if (!LoadParsedFile(document, path))
            return u"(unread)";
        const Xml::CXmlNode root = document.DocumentElement();
        return std::u16string(root.Name()) + (root.SelectSingleNode(u"Handed").IsNull() ? u"" : u"+");
    }

    std::filesystem::path m_folder;
};

TEST_F(ParsedFiles, AnUnchangedFileIsTakenOnceWithinAnOpening)
{
    const CUnicodeString form = Write("form.xml", "<MPTD/>");
    const CUnicodeString data = Write("data.xml", "<QWData/>");
    {
        CParsedFilesScope opening;
        ReadAndHandOn(form);
        ReadAndHandOn(data);
        EXPECT_EQ(Taken(form), u"MPTD+");
        // Taken, it is no longer kept.
        EXPECT_EQ(Taken(form), u"MPTD");
        EXPECT_EQ(Taken(data), u"QWData+");
    }
    // Outside an opening nothing is kept.
    ReadAndHandOn(form);
    EXPECT_EQ(Taken(form), u"MPTD");
}

TEST_F(ParsedFiles, AFileChangedSinceItWasReadIsReadAgain)
{
    const CUnicodeString form = Write("form.xml", "<MPTD/>");
    CParsedFilesScope opening;
    ReadAndHandOn(form);
    Write("form.xml", "<QWData/>");
    EXPECT_EQ(Taken(form), u"QWData");

    // Nor is one replaced by another file under the same name.
    ReadAndHandOn(form);
    const CUnicodeString other = Write("other.xml", "<Other/>");
    std::filesystem::rename(m_folder / "other.xml", m_folder / "form.xml");
    EXPECT_EQ(Taken(form), u"Other");
    static_cast<void>(other);

    // A file gone is not handed either.
    ReadAndHandOn(form);
    std::filesystem::remove(m_folder / "form.xml");
    EXPECT_EQ(Taken(form), u"(unread)");
}

TEST_F(ParsedFiles, AParseOfNoFileReadWithinTheOpeningIsNotKept)
{
    const CUnicodeString form = Write("form.xml", "<MPTD/>");
    CParsedFilesScope opening;
    Xml::CXmlDocument made;
    ASSERT_TRUE(made.LoadXml(u"<Made/>"));
    HandOnParsedFile(std::move(made), form);
    EXPECT_EQ(Taken(form), u"MPTD");
}

TEST_F(ParsedFiles, ACheckNotedHoldsForTheUnchangedFileWithinItsOpening)
{
    const CUnicodeString form = Write("form.xml", "<MPTD/>");
    CFileCheckMemo memo;
    memo.Note(form);
    EXPECT_FALSE(memo.Holds(form)); // noted outside an opening: nothing
    {
        CParsedFilesScope opening;
        memo.Note(form);
        EXPECT_TRUE(memo.Holds(form));
        EXPECT_FALSE(memo.Holds(Write("other.xml", "<MPTD/>")));
        Write("form.xml", "<MPTD />");
        EXPECT_FALSE(memo.Holds(form));
        memo.Note(form);
    }
    CParsedFilesScope next;
    EXPECT_FALSE(memo.Holds(form));
}

} // namespace
