// The package's queries as the custom actions run them, and the ones refused.
#include "InstallerFixture.h"

#include <array>

namespace Installer {

namespace {

class CQueryTest : public CInstallerTest {
protected:
    void SetUp() override
    {
        CInstallerTest::SetUp();
        ASSERT_EQ(OpenDatabase(Built("Product.txt"), &m_database), Success);
        Kept(m_database);
    }

    // Every row of the query as texts of its fields; the last status in status.
    std::vector<std::vector<std::u16string>> Rows(std::u16string_view query, Handle parameters = 0)
    {
        std::vector<std::vector<std::u16string>> rows;
        Handle view = 0;
        EXPECT_EQ(DatabaseOpenView(m_database, query, &view), Success);
        Kept(view);
        EXPECT_EQ(ViewExecute(view, parameters), Success);
        Handle record = 0;
        std::uint32_t status;
        while ((status = ViewFetch(view, &record)) == Success) {
            std::vector<std::u16string> row;
            for (std::uint32_t field = 1; field <= RecordGetFieldCount(record); ++field) {
                std::u16string text(64, u'\0');
                std::uint32_t size = 64;
                EXPECT_EQ(RecordGetString(record, field, text.data(), &size), Success);
                row.push_back(text.substr(0, size));
            }
            rows.push_back(row);
            EXPECT_EQ(CloseHandle(record), Success);
        }
        EXPECT_EQ(status, NoMoreItems);
        return rows;
    }

    Handle m_database = 0;
};

using Table = std::vector<std::vector<std::u16string>>;

TEST_F(CQueryTest, TheFiveQueriesGiveTheirRowsInOrderThenTheEnd)
{
    EXPECT_EQ(Rows(u"SELECT `Directory_`, `Name`, `Component_`, `Target`, `Icon_` FROM `Shortcut`"),
              (Table{{u"ProgramMenuFolder", u"PAPERL~1|Paperly", u"Program", u"Main", u"PaperlyIcon"},
                    {u"ProgramMenuFolder", u"Notes", u"Notes", u"[#NotesFile]", u""}}));
    EXPECT_EQ(Rows(u"SELECT `Feature` FROM `Feature` WHERE `Feature`='%0'"), Table{});
    EXPECT_EQ(Rows(u"SELECT `Feature` FROM `Feature` WHERE `Feature`='UILang0'"), (Table{{u"UILang0"}}));
    EXPECT_EQ(Rows(u"SELECT Feature, Feature_Parent, Title FROM Feature"),
              (Table{{u"Complete", u"", u"Everything"},
                    {u"Main", u"Complete", u"Main program"},
                    {u"UILang0", u"Main", u"English"},
                    {u"a'b", u"Complete", u"Quoted name"}}));
    EXPECT_EQ(Rows(u"SELECT ActionProperty FROM Upgrade"), (Table{{u"UP_QW_OLD"}, {u"UP_REDBROOK"}}));
}

TEST_F(CQueryTest, TheLayerIsReadInChunksOfTheCallersSize)
{
    // The 8-bit form, as the helper that unpacks the layer calls it.
    Handle view = 0, record = 0;
    ASSERT_EQ(DatabaseOpenView(m_database, std::string_view("SELECT Name, Data FROM Binary WHERE Name='unicows.dll'"), &view),
              Success);
    Kept(view);
    ASSERT_EQ(ViewExecute(view, 0), Success);
    ASSERT_EQ(ViewFetch(view, &record), Success);
    Kept(record);
    EXPECT_EQ(RecordDataSize(record, 2), 2048u);
    std::vector<char> data;
    std::vector<std::uint32_t> counts;
    std::array<char, 1024> chunk;
    do {
        std::uint32_t size = chunk.size();
        ASSERT_EQ(RecordReadStream(record, 2, chunk.data(), &size), Success);
        counts.push_back(size);
        data.insert(data.end(), chunk.begin(), chunk.begin() + size);
    } while (counts.back() == chunk.size());
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{1024, 1024, 0}));
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(data[i]), (i * 7 + 3) % 256) << "byte " << i;
    Handle next = 0;
    EXPECT_EQ(ViewFetch(view, &next), NoMoreItems);
    std::uint32_t size = 16;
    EXPECT_EQ(RecordReadStream(record, 1, chunk.data(), &size), FunctionFailed) << "a text field is not a stream";
}

TEST_F(CQueryTest, AParameterTakesAQuoteAsText)
{
    Handle parameters = Kept(CreateRecord(1));
    ASSERT_EQ(RecordSetString(parameters, 1, u"a'b"), Success);
    EXPECT_EQ(Rows(u"SELECT Feature, Title FROM Feature WHERE Feature = ?", parameters), (Table{{u"a'b", u"Quoted name"}}));
    ASSERT_EQ(RecordSetString(parameters, 1, u"x' OR '1'='1"), Success);
    EXPECT_EQ(Rows(u"SELECT Feature FROM Feature WHERE Feature = ?", parameters), Table{});
}

TEST_F(CQueryTest, ConditionsOnNumbersAndSeveralColumns)
{
    EXPECT_EQ(Rows(u"select Feature from Feature where Level = 200"), (Table{{u"a'b"}}));
    EXPECT_EQ(Rows(u"SELECT Feature FROM Feature WHERE Feature_Parent = 'Complete' AND Level = 1"), (Table{{u"Main"}}));
    EXPECT_EQ(Rows(u"SELECT Feature FROM Feature WHERE Feature_Parent = ''"), (Table{{u"Complete"}}));
    Handle parameters = Kept(CreateRecord(2));
    RecordSetString(parameters, 1, u"Complete");
    RecordSetInteger(parameters, 2, 200);
    EXPECT_EQ(Rows(u"SELECT Title FROM Feature WHERE Feature_Parent = ? AND Level = ?", parameters),
              (Table{{u"Quoted name"}}));
}

TEST_F(CQueryTest, QueriesOutsideTheLanguageAreRefused)
{
    const char16_t* refused[] = {
        u"SELECT feature FROM FEATURE",
        u"SELECT Feature FROM feature",
        u"SELECT feature FROM Feature",
        u"SELECT Feature FROM Feature;",
        u"DROP TABLE Feature",
        u"SELECT Feature FROM Feature; DROP TABLE Feature",
        u"SELECT Feature FROM Feature SELECT Title FROM Feature",
        u"SELECT Feature FROM Feature WHERE Feature = 'a' OR 1 = 1",
        u"SELECT * FROM Feature",
        u"SELECT Feature FROM Feature WHERE Level = '1'",
        u"SELECT Feature FROM Feature WHERE Feature = 1",
        u"SELECT Feature FROM Feature WHERE Feature = 'open",
        u"SELECT Data FROM Binary WHERE Data = ?",
        u"SELECT `Feature FROM Feature",
        u"SELECT Feature FROM Feature -- comment",
        u"SELECT Feature FROM sqlite_master",
        u"SELECT Feature FROM Feature ORDER BY Feature",
        u"SELECT Feature, FROM Feature",
        u"SELECT FROM Feature",
        u"",
    };
    for (const char16_t* query : refused) {
        Handle view = 1234;
        EXPECT_EQ(DatabaseOpenView(m_database, std::u16string_view(query), &view), BadQuerySyntax)
            << std::string(query, query + std::char_traits<char16_t>::length(query));
        EXPECT_EQ(view, 0u);
    }
    EXPECT_EQ(Rows(u"SELECT Feature FROM Feature WHERE Feature = 'Main'"), (Table{{u"Main"}})) << "nothing was dropped";
}

TEST_F(CQueryTest, AViewRunsAgainAndWantsAllItsParameters)
{
    Handle view = 0, record = 0;
    ASSERT_EQ(DatabaseOpenView(m_database, u"SELECT Feature FROM Feature WHERE Feature_Parent = ?", &view), Success);
    Kept(view);
    EXPECT_EQ(ViewExecute(view, 0), FunctionFailed);
    EXPECT_EQ(ViewFetch(view, &record), FunctionFailed) << "not executed";
    Handle parameters = Kept(CreateRecord(1));
    RecordSetString(parameters, 1, u"Complete");
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(ViewExecute(view, parameters), Success);
        ASSERT_EQ(ViewFetch(view, &record), Success);
        std::u16string text(16, u'\0');
        std::uint32_t size = 16;
        RecordGetString(record, 1, text.data(), &size);
        EXPECT_EQ(text.substr(0, size), u"Main");
        CloseHandle(record);
    }
    EXPECT_EQ(ViewClose(view), Success);
    EXPECT_EQ(DatabaseOpenView(987654, u"SELECT Feature FROM Feature", &view), InvalidHandle);
}

} // namespace

} // namespace Installer
