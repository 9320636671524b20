#include "KRVParser.h"

#include "ShellSettings.h"
#include "XmlMessages.h"

#include "FileTestSupport.h"
#include "LibraryMessages.h"
#include "ObjectChecks.h"

#include <sys/stat.h>

using namespace NObj;
using namespace NObj::Testing;

namespace {

class CShellRecord : public IShellSettings {
public:
    void SetLoadTemplatePath(const CUnicodeString& path) override { templates = path; }
    void SetTemplateFolderFixed(bool fixed) override { templatesFixed = fixed; }
    void SetSaveQWDataPath(const CUnicodeString& path) override { qwdata = path; }
    void SetQWDataFolderFixed(bool fixed) override { qwdataFixed = fixed; }
    CUnicodeString LastUserProfile() override { return last; }
    void SetLastUserProfile(const CUnicodeString& path) override { last = path; }
    CUnicodeString DataFolder() override { return CUnicodeString(); }

    CUnicodeString templates, qwdata, last;
    bool templatesFixed = false, qwdataFixed = true;
};

class UserProfile : public CScratchFolder {
protected:
    void SetUp() override
    {
        CScratchFolder::SetUp();
        Copy("KRV.xml");
        ASSERT_TRUE(m_parser.Load(UPath("KRV.xml")));
    }

    void Copy(const std::string& name, const std::string& as = "")
    {
        std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
        WriteBytes(as.empty() ? name : as, std::string(std::istreambuf_iterator<char>(in), {}));
    }

    ino_t Inode(const std::string& name) const
    {
        struct stat st {};
        stat(Path(name).c_str(), &st);
        return st.st_ino;
    }

    std::u16string Value(const char16_t* name, const char16_t* provider = u"GeneralSettings")
    {
        return Text(m_parser.GetSetting(name, provider).Value);
    }

    CShellRecord m_shell;
    KRVParser m_parser{m_shell};
};

TEST_F(UserProfile, CompletionAddsWhatTheUserLacksAndSavesOnce)
{
    Copy("UserIncomplete.xml", "me.xml");
    const ino_t before = Inode("me.xml");
    ASSERT_TRUE(m_parser.LoadUser(UPath("me.xml")));
    const ino_t saved = Inode("me.xml");
    EXPECT_NE(saved, before);

    EXPECT_EQ(Value(u"MPTD_PATH"), u"/home/me/forms");  // the user's own value stays
    EXPECT_EQ(Value(u"Nickname"), u"Jo");               // and so does a setting of the user only
    EXPECT_EQ(Value(u"CompanyCode"), u"123456789");     // from the base, with its description
    EXPECT_EQ(Text(m_parser.GetSetting(u"CompanyCode", u"").Description), u"Code of the company");
    EXPECT_EQ(Value(u"Inspectorate", u"VMI"), u"Vilnius");
    EXPECT_EQ(Value(u"Client's number", u"O'Hara & Sons"), u"42");

    // Complete now: opening again writes nothing.
    KRVParser again(m_shell);
    ASSERT_TRUE(again.Load(UPath("KRV.xml")));
    ASSERT_TRUE(again.LoadUser(UPath("me.xml")));
    EXPECT_EQ(Inode("me.xml"), saved);
    EXPECT_EQ(Text(again.GetSetting(u"CompanyCode", u"").Value), u"123456789");
}

TEST_F(UserProfile, CompleteProfileIsNotRewritten)
{
    Copy("UserComplete.xml", "me.xml");
    const std::string bytes = ReadBytes("me.xml");
    const ino_t before = Inode("me.xml");
    ASSERT_TRUE(m_parser.LoadUser(UPath("me.xml")));
    EXPECT_EQ(Inode("me.xml"), before);
    EXPECT_EQ(ReadBytes("me.xml"), bytes);
    EXPECT_EQ(Text(m_shell.templates), u"/home/me/forms");
    EXPECT_EQ(Text(m_shell.qwdata), u"/home/me/data");
    EXPECT_TRUE(m_shell.templatesFixed);
    EXPECT_TRUE(m_shell.qwdataFixed);
}

TEST_F(UserProfile, MissingProfileIsMadeFromTheBase)
{
    ASSERT_TRUE(m_parser.LoadUser(UPath("new/folder/me.xml")));
    EXPECT_TRUE(Exists("new/folder/me.xml"));
    EXPECT_EQ(Text(m_parser.UserPath()), Text(UPath("new/folder/me.xml")));
    EXPECT_EQ(Value(u"Inspectorate", u"VMI"), u"Vilnius");
    // The base's empty QWDATA_PATH fixes nothing.
    EXPECT_FALSE(m_shell.qwdataFixed);
    EXPECT_TRUE(m_shell.templatesFixed);
    EXPECT_EQ(Text(m_shell.qwdata), u"");
}

TEST_F(UserProfile, DamagedProfileIsReportedAndKept)
{
    Copy("UserDamaged.xml", "me.xml");
    const std::string bytes = ReadBytes("me.xml");
    ExpectCheck(ERR_BAD_ARCHIVE, [&] { m_parser.LoadUser(UPath("me.xml")); }, Text(UPath("me.xml")).c_str());
    EXPECT_EQ(ReadBytes("me.xml"), bytes);
}

TEST_F(UserProfile, ADamagedProfileLeavesTheOneInUse)
{
    Copy("UserComplete.xml", "me.xml");
    ASSERT_TRUE(m_parser.LoadUser(UPath("me.xml")));
    Copy("UserDamaged.xml", "other.xml");
    ExpectCheck(ERR_BAD_ARCHIVE, [&] { m_parser.LoadUser(UPath("other.xml")); }, Text(UPath("other.xml")).c_str());
    EXPECT_EQ(Value(u"MPTD_PATH"), u"/home/me/forms");
    EXPECT_EQ(Text(m_parser.UserPath()), Text(UPath("me.xml")));
}

TEST_F(UserProfile, FailedBaseIsReported)
{
    CRecordingHandler handler;
    CMessageHandlerSwitcher switcher(&handler, true, true);
    KRVParser parser(m_shell);
    EXPECT_FALSE(parser.Load(UPath("none/KRV.xml")));
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_NE(handler.texts[0].find(Text(UPath("none/KRV.xml"))), std::u16string::npos);
    // Without the base nothing is made in its place.
    ExpectCheck(QW_ERR_NO_ACCESS, [&] { parser.LoadUser(UPath("me.xml")); }, Text(UPath("none/KRV.xml")).c_str());
    EXPECT_FALSE(Exists("me.xml"));
}

TEST_F(UserProfile, Queries)
{
    Copy("UserComplete.xml", "me.xml");
    ASSERT_TRUE(m_parser.LoadUser(UPath("me.xml")));
    const KRVSetting general = m_parser.GetSetting(u"CompanyCode", u"GeneralSettings");
    const KRVSetting empty = m_parser.GetSetting(u"CompanyCode", u"");
    EXPECT_EQ(Text(general.Value), Text(empty.Value));
    EXPECT_EQ(Text(general.Name), u"CompanyCode");
    EXPECT_EQ(Text(general.Provider), u"GeneralSettings");

    // Unknown settings and providers answer the empty record; quotes are only part of the name.
    const std::pair<const char16_t*, const char16_t*> missing[] = {
        {u"Nope", u"VMI"}, {u"Inspectorate", u"Unknown"}, {u"Inspectorate", u"VMI' or '1'='1"}, {u"x' or '1'='1", u""}};
    for (const auto& [name, provider] : missing) {
        const KRVSetting none = m_parser.GetSetting(name, provider);
        EXPECT_TRUE(none.Provider.IsEmpty() && none.Name.IsEmpty() && none.Description.IsEmpty() &&
                    none.Value.IsEmpty());
    }
    EXPECT_TRUE(Caught<CInternalError>([&] { m_parser.GetSetting(u"", u"VMI"); }));

    CArray<KRVSetting> all;
    m_parser.GetAllSettings(all);
    ASSERT_EQ(all.Size(), 5);
    EXPECT_EQ(Text(all[3].Provider), u"VMI");
    EXPECT_EQ(Text(all[4].Provider), u"O'Hara & Sons");
    EXPECT_EQ(Text(all[4].Name), u"Client's number");
}

TEST_F(UserProfile, SetSettingChangesOnlyTheDocument)
{
    Copy("UserIncomplete.xml", "me.xml");
    ASSERT_TRUE(m_parser.LoadUser(UPath("me.xml")));
    const std::string bytes = ReadBytes("me.xml");
    // QWDATA_PATH came from the base without a value: the first write adds a text node.
    EXPECT_TRUE(m_parser.SetSetting({u"", u"QWDATA_PATH", u"", u"/data"}));
    EXPECT_EQ(Value(u"QWDATA_PATH"), u"/data");
    EXPECT_TRUE(m_parser.SetSetting({u"GeneralSettings", u"QWDATA_PATH", u"", u"/other"}));
    EXPECT_EQ(Value(u"QWDATA_PATH"), u"/other");
    EXPECT_FALSE(m_parser.SetSetting({u"Unknown", u"QWDATA_PATH", u"", u"x"}));
    EXPECT_FALSE(m_parser.SetSetting({u"VMI", u"Missing", u"", u"x"}));
    EXPECT_EQ(ReadBytes("me.xml"), bytes);

    // Save without a path writes where the profile came from.
    EXPECT_TRUE(m_parser.Save(CUnicodeString()));
    KRVParser reread(m_shell);
    reread.Load(UPath("KRV.xml"));
    reread.LoadUser(UPath("me.xml"));
    EXPECT_EQ(Text(reread.GetSetting(u"QWDATA_PATH", u"").Value), u"/other");
}

TEST_F(UserProfile, RegisterSettingWritesTheUserProfileOnly)
{
    Copy("UserComplete.xml", "me.xml");
    ASSERT_TRUE(m_parser.LoadUser(UPath("me.xml")));
    const std::string base = ReadBytes("KRV.xml");
    for (int i = 0; i < 2; ++i) {
        m_parser.RegisterSetting({u"New provider's", u"Tax id", u"Tax identifier", u"ignored"});
        m_parser.RegisterSetting({u"VMI", u"Office", u"Office code", u""});
    }
    EXPECT_EQ(ReadBytes("KRV.xml"), base);

    KRVParser reread(m_shell);
    reread.Load(UPath("KRV.xml"));
    reread.LoadUser(UPath("me.xml"));
    CArray<KRVSetting> all;
    reread.GetAllSettings(all);
    int taxIds = 0, offices = 0;
    for (int i = 0; i < all.Size(); ++i) {
        taxIds += all[i].Name == u"Tax id" && all[i].Provider == u"New provider's";
        offices += all[i].Name == u"Office" && all[i].Provider == u"VMI";
    }
    EXPECT_EQ(taxIds, 1);
    EXPECT_EQ(offices, 1);
    const KRVSetting tax = reread.GetSetting(u"Tax id", u"New provider's");
    EXPECT_EQ(Text(tax.Description), u"Tax identifier");
    EXPECT_EQ(Text(tax.Value), u"");
}

} // namespace
