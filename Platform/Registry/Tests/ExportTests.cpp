#include "RegistryExport.h"
#include "RegistryFixture.h"

#include <fstream>
#include <sstream>
#include <sys/file.h>

namespace NRegistry {
namespace {

class CExportTest : public CRegistryTest {
protected:
    // The file's text without its byte-order mark, as UTF-16 units of ASCII.
    static std::string Text(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string raw = bytes.str();
        EXPECT_EQ(raw.substr(0, 2), "\xFF\xFE");
        std::string text;
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
            EXPECT_EQ(raw[i + 1], '\0') << "an ASCII fixture";
            text += raw[i];
        }
        return text;
    }
};

TEST_F(CExportTest, TheEditorWritesTheBranchOrFailsForAMissingKey)
{
    CKey key = Created(u"Software\\Quorvel\\Types", ERoot::LocalMachine);
    key.WriteExpandString(u"Path", u"%HOME%\\x");
    key.WriteValue(u"Odd", CValue{static_cast<EValueType>(11), {1, 2, 3}});
    key.WriteString(u"ApiToken", u"abc");
    key.WriteString(u"Note", u"plain; Password=pw; rest");
    Created(u"Software\\Quorvel\\Types\\Empty", ERoot::LocalMachine);

    const std::filesystem::path file = m_temp / "types.reg";
    std::string output;
    EXPECT_EQ(RunProgram({REGISTRY_EDITOR, "/e", file.string(), "HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Types"},
                         output),
              0);
    EXPECT_EQ(Text(file), "Windows Registry Editor Version 5.00\r\n"
                          "\r\n[HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Types]\r\n"
                          "\"ApiToken\"=\"<removed>\"\r\n"
                          "\"Note\"=\"plain; Password=<removed>; rest\"\r\n"
                          "\"Odd\"=hex(b):01,02,03\r\n"
                          "\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,78,00,00,00\r\n"
                          "\r\n[HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Types\\Empty]\r\n"
                          "\r\n");

    const std::filesystem::path missing = m_temp / "missing.reg";
    EXPECT_EQ(RunProgram({REGISTRY_EDITOR, "/e", missing.string(), "HKEY_CURRENT_USER\\Software\\None"}, output), 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(RunProgram({REGISTRY_EDITOR, "/e", missing.string(), "HKEY_NOWHERE\\Software"}, output), 1);
    EXPECT_EQ(RunProgram({REGISTRY_EDITOR, "/s", missing.string()}, output), 1);
    EXPECT_EQ(RunProgram({REGISTRY_EDITOR, "/e", (m_temp / "no/folder.reg").string(),
                          "HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Types"},
                         output),
              1);
}

TEST_F(CExportTest, ARunningEditorHoldsTheLock)
{
    EXPECT_FALSE(IsEditorRunning());
    {
        CEditorLock editor;
        ASSERT_TRUE(editor.TryHold());
        EXPECT_TRUE(IsEditorRunning());
        CEditorLock second;
        EXPECT_FALSE(second.TryHold());
    }
    EXPECT_FALSE(IsEditorRunning());
}

TEST(SecretFilter, NamesAndItems)
{
    for (const char16_t* name : {u"Password", u"DbPasswd", u"pwd", u"ClientSecret", u"AccessToken", u"Credentials"})
        EXPECT_TRUE(IsSecretName(name));
    for (const char16_t* name : {u"", u"Pass", u"UserName", u"Tokyo"})
        EXPECT_FALSE(IsSecretName(name));

    const std::pair<const char*, const char*> texts[] = {
        {"[Db]\r\nServer=db\r\nPassword=hunter2\r\nAdminPwd = x y\n", "[Db]\r\nServer=db\r\nPassword=<removed>\r\nAdminPwd =<removed>\n"},
        {"Conn=Provider=SQLOLEDB;Pwd=s;Data Source=x\n", "Conn=Provider=SQLOLEDB;Pwd=<removed>;Data Source=x\n"},
        {"Conn=\"user=a; password=b\"", "Conn=\"user=a; password=<removed>\""},
        {"Server = here\nUser=xpwd=1 is no item", "Server = here\nUser=xpwd=1 is no item"},
        {"My secrets = here", "My secrets =<removed>"},
        {"token", "token"},
    };
    for (const auto& [text, filtered] : texts)
        EXPECT_EQ(RemoveSecretsFromText(text), filtered) << text;
}

TEST(SecretFilter, KeyPaths)
{
    ERoot root{};
    std::u16string path;
    ASSERT_TRUE(SplitKeyPath(u"hkey_current_user\\Software\\Quorvel\\", root, path));
    EXPECT_EQ(root, ERoot::CurrentUser);
    EXPECT_EQ(path, u"Software\\Quorvel");
    ASSERT_TRUE(SplitKeyPath(u"HKEY_CLASSES_ROOT", root, path));
    EXPECT_EQ(root, ERoot::ClassesRoot);
    EXPECT_EQ(path, u"");
    EXPECT_FALSE(SplitKeyPath(u"Software\\Quorvel", root, path));
}

} // namespace
} // namespace NRegistry
