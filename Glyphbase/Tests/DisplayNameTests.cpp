// The display names of code pages, languages and scripts: a text in both
// resource modules for every one, found through the foundation library's
// resource modules in the interface language.

#include "DisplayNames.h"
#include "GlyphbaseTestSupport.h"

#include "NimboObjects.h"
#include "ResourceInfo.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

// The pointers lead straight into the three tables. The loops take each entry by reference, since
// a loop by value would leave pointers to a loop variable that is gone.
std::vector<const NObj::CMessage*> DisplayNameMessages()
{
    std::vector<const NObj::CMessage*> messages;
    for (const NObj::CMessage& m : GlyphbaseTables::CodePageDisplayNames)
        messages.push_back(&m);
    for (const NObj::CMessage& m : GlyphbaseTables::LanguageDisplayNames)
        messages.push_back(&m);
    for (const NObj::CMessage& m : GlyphbaseTables::ScriptDisplayNames)
        messages.push_back(&m);
    return messages;
}

// The foundation library started with the program folder's resource
// modules, in a scratch registry, for the lifetime of the fixture.
class DisplayNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // The tests of one process share the name, so TearDown removes the folder after each.
        m_folder = std::filesystem::temp_directory_path() / ("glyphbase-display-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        // Both variables and the resource prefix are set before Initialize, so that they are in
        // place when the library starts.
        m_environment.Set("PAPERLY_REGISTRY", m_folder.c_str());
        m_environment.Set("PAPERLY_ANSI_CODEPAGE", "65001");
        NObj::AddResourcePrefix(NObj::CString(PROGRAM_DIR).CreateUnicodeString(65001).Ptr(), u"PaperlyRes");
        // A failed start is fatal here: the test's body is skipped, but TearDown still runs.
        ASSERT_TRUE(NObj::Initialize(nullptr, nullptr));
    }
    void TearDown() override
    {
        // The library is shut down while its registry folder still exists. The environment comes
        // back later still, when m_environment is destroyed with the fixture.
        NObj::Clean();
        std::filesystem::remove_all(m_folder);
    }

    std::u16string Text(const NObj::CUnicodeString& s) { return NObj::Testing::Text(s); }

private:
    CEnvironment m_environment;
    std::filesystem::path m_folder;
};

TEST_F(DisplayNames, EveryOneHasItsTextInBothLanguages)
{
    const std::vector<const NObj::CMessage*> messages = DisplayNameMessages();
    // A name added to a table or taken from it needs this number changed; until then the lookups
    // below don't run.
    ASSERT_EQ(messages.size(), 429u);
    for (int language : {0, 18})
        for (const NObj::CMessage* m : messages) {
            // A new text for each lookup, so that one left from the message before can't pass the
            // check for emptiness.
            NObj::CUnicodeString text;
            EXPECT_TRUE(NObj::FindMessage(m->Name(), language, text)) << NObj::Testing::Narrow(m->Name()) << " " << language;
            EXPECT_FALSE(text.IsEmpty()) << NObj::Testing::Narrow(m->Name());
        }
}

TEST_F(DisplayNames, AreShownInTheInterfaceLanguage)
{
    NObj::SetCurrentLanguageCode(0);
    EXPECT_EQ(Text(Glyphbase::GetExternalLanguageName(77)), u"Lithuanian");
    EXPECT_EQ(Text(Glyphbase::GetExternalLanguageName(1)), u"English (United States)");
    EXPECT_EQ(Text(Glyphbase::GetExternalCodePageName(1)), u"Latin (Windows 1252)");
    EXPECT_EQ(Text(Glyphbase::GetExternalUnicodeScriptName(9)), u"Cyrillic");
    // The same identifiers are asked again after the switch, so a name kept from the first
    // language would fail here.
    NObj::SetCurrentLanguageCode(18);
    EXPECT_EQ(Text(Glyphbase::GetExternalLanguageName(77)), u"lietuvi\u0173");
    EXPECT_EQ(Text(Glyphbase::GetExternalCodePageName(1)), u"Lotyn\u0173 (Windows 1252)");
    EXPECT_EQ(Text(Glyphbase::GetExternalUnicodeScriptName(9)), u"Kirilica");
}

} // namespace
