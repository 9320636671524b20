// The actions for installed products and upgrades, over products in the
// engine's product store (two versions of one package and a broken one).
#include "InstalledProducts.h"

#include "RedbrookFixture.h"

#include "Installer/ProductStore.h"

#include <gtest/gtest.h>

namespace {

using namespace RedbrookTesting;

using Properties = std::vector<std::pair<std::u16string, std::u16string>>;
using U = NObj::CUnicodeString;

std::u16string Wide(const std::string& text)
{
    return static_cast<const char16_t*>(U(text.c_str(), 65001));
}

const std::u16string kNew = u"{33333333-0000-4000-8000-000000000145}";
const std::u16string kOld = u"{33333333-0000-4000-8000-000000000140}";
const std::u16string kBroken = u"{33333333-0000-4000-8000-0000000000BB}";
const std::u16string kAbsent = u"{33333333-0000-4000-8000-0000000000AA}";

class CUpgradeTest : public CRedbrookTest {
protected:
    void SetUp() override
    {
        CRedbrookTest::SetUp();
        Register(kNew, u"Paperly 6.5.145", u"6.5.145", u"/opt/paperly-145/");
        Register(kOld, u"Paperly 6.5.140", u"6.5.140", u"/opt/paperly-140/");
        Register(kBroken, u"Paperly broken", u"6.5", u"/opt/broken/");
    }
    static void Register(const std::u16string& code, const std::u16string& name, const std::u16string& version,
                         const std::u16string& location)
    {
        Installer::CProductRegistration product;
        product.productCode = code;
        product.productName = name;
        product.version = version;
        product.installLocation = location;
        product.upgradeCode = u"{44444444-0000-4000-8000-000000000001}";
        product.features = {{u"Main", u"", 3}, {u"Adv", u"Main", 1}, {u"Src", u"Main", 4}};
        ASSERT_EQ(Installer::RegisterProduct(product), Installer::Success);
    }
    std::shared_ptr<CTestPort> Port(std::vector<int> answers = {})
    {
        auto port = std::make_shared<CTestPort>(1280);
        port->answers = std::move(answers);
        Installer::SetUserInterface(port);
        return port;
    }
    Handle UpgradeInstallation(Properties properties)
    {
        for (auto message : Properties{{u"MT_UpgradeProductIsNotFound", u"Not found"},
                                       {u"MT_UpgradeProductIsNotInstalledCorrectly", u"Not installed correctly"},
                                       {u"MT_UpgradeProductHasNotValidVersion", u"Not a valid version"},
                                       {u"MT_OldPaperlyFound", u"Remove the old one?"},
                                       {u"MT_ePaperlyCannotBeInstalled", u"Cannot be installed"},
                                       {u"MT_UpgradeFailed", u"Upgrade failed"}, {u"CLIENTPROCESSID", u"1"}})
            properties.push_back(message);
        Handle install = PackageInstallation("Upgrade: {44444444-0000-4000-8000-000000000001} | 6.0 | 6.5.999 | | 0 | | UP_QW_OLD\n"
                                             "Upgrade: {44444444-0000-4000-8000-000000000001} | 1.0 | 5.9 | | 0 | | OLDER\n",
                                             properties);
        Installer::SetActionDispatcher(install, [this](Handle install, std::u16string_view action) -> std::uint32_t {
            m_actions.push_back(std::u16string(action) + u" " + Property(install, u"RemoveProductCode"));
            return m_failActions ? 1603 : 0;
        });
        return install;
    }
    std::vector<std::u16string> m_actions;
    bool m_failActions = false;
};

TEST_F(CUpgradeTest, TheBuildIsTheThirdField)
{
    const struct {
        const char16_t* version;
        int build;
    } cases[] = {{u"6.5.145", 145}, {u"6.5", -1}, {u"6.5.abc", -1}, {u"6.5.145.9", 145}, {u"", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetBuildNumber(U(c.version)), c.build);
    }
}

TEST_F(CUpgradeTest, TheProductToUpgradeIsDescribedAndItsVersionChecked)
{
    const struct {
        const char* what;
        Properties properties;
        std::uint32_t result;
        std::vector<std::u16string> boxes; // their beginnings
        std::u16string valid;
    } cases[] = {
        {"installed, no limits", {{u"UPGRADEPRODUCTINFO_ProductCode", kNew}}, 0, {}, u"Yes"},
        {"not installed", {{u"UPGRADEPRODUCTINFO_ProductCode", kAbsent}}, 1602, {u"Not found"}, u""},
        {"silent 2", {{u"UPGRADEPRODUCTINFO_ProductCode", kAbsent}, {u"UILevel", u"2"}}, 1602, {}, u""},
        {"silent 3", {{u"UPGRADEPRODUCTINFO_ProductCode", kBroken}, {u"UILevel", u"3"}}, 1602, {}, u""},
        {"no build", {{u"UPGRADEPRODUCTINFO_ProductCode", kBroken}}, 1602, {u"Not installed correctly"}, u""},
        {"limits inclusive",
         {{u"UPGRADEPRODUCTINFO_ProductCode", kNew}, {u"UPGRADEPRODUCTINFO_MinVersion", u"145"}, {u"UPGRADEPRODUCTINFO_MaxVersion", u"145"}},
         0, {}, u"Yes"},
        {"below", {{u"UPGRADEPRODUCTINFO_ProductCode", kNew}, {u"UPGRADEPRODUCTINFO_MinVersion", u"146"}}, 1602,
         {u"Not a valid version"}, u""},
        {"above", {{u"UPGRADEPRODUCTINFO_ProductCode", kNew}, {u"UPGRADEPRODUCTINFO_MaxVersion", u"144"}}, 1602,
         {u"Not a valid version"}, u""},
        {"own build only",
         {{u"UPGRADEPRODUCTINFO_ProductCode", kNew}, {u"ISReleaseFlags", u"Beta,NoCheckBuildNow"}, {u"ProductVersion", u"6.5.150"},
          {u"UPGRADEPRODUCTINFO_MinVersion", u"0"}, {u"UPGRADEPRODUCTINFO_MaxVersion", u"999"}},
         1602, {u"Not a valid version"}, u""},
        {"own build it is", {{u"UPGRADEPRODUCTINFO_ProductCode", kNew}, {u"ISReleaseFlags", u"CheckBuild"}, {u"ProductVersion", u"6.5.145"}},
         0, {}, u"Yes"},
        {"unparsable limit", {{u"UPGRADEPRODUCTINFO_ProductCode", kNew}, {u"UPGRADEPRODUCTINFO_MinVersion", u"x"}}, 1602,
         {u"", u"Not a valid version"}, u""},
        {"no product code", {}, 1603, {u""}, u""},
    };
    for (const auto& c : cases) {
        auto port = Port();
        Properties properties = c.properties;
        properties.push_back({u"UPGRADEPRODUCTINFO_FeatureList", u"Main,Adv,Src,Missing"});
        Handle install = UpgradeInstallation(properties);
        EXPECT_EQ(Call("GetUpgradeProductInfo", install), c.result) << c.what;
        ASSERT_EQ(port->boxes.size(), c.boxes.size()) << c.what;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(port->boxes[i].substr(0, c.boxes[i].size()), c.boxes[i]) << c.what;
        }
        EXPECT_EQ(Property(install, u"UPGRADEPRODUCTINFO_ValidVersion"), c.valid) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(Property(install, u"UPGRADEPRODUCTINFO_ProductName"), u"Paperly 6.5.145");
            EXPECT_EQ(Property(install, u"UPGRADEPRODUCTINFO_InstallLocation"), u"/opt/paperly-145/");
            EXPECT_EQ(Property(install, u"UPGRADEPRODUCTINFO_Build"), u"145");
            EXPECT_EQ(Property(install, u"IS_Main"), u"Yes");
            EXPECT_EQ(Property(install, u"IS_Adv"), u"") << "advertised only";
            EXPECT_EQ(Property(install, u"IS_Src"), u"") << "run from source";
            EXPECT_EQ(Property(install, u"IS_Missing"), u"");
        }
    }
    auto port = Port();
    Handle install = UpgradeInstallation({{u"UPGRADEPRODUCTINFO_ProductCode", kBroken}});
    EXPECT_EQ(Call("GetUpgradeProductInfo", install), 1602u);
    EXPECT_EQ(Property(install, u"UPGRADEPRODUCTINFO_Build"), u"-1");
}

TEST_F(CUpgradeTest, InstalledProductsAreSearchedUntilTheFirstGap)
{
    Port();
    Handle install = UpgradeInstallation({{u"PRODUCT0_ProductCode", kNew}, {u"PRODUCT0_FeatureList", u"Main,Adv"},
                                          {u"PRODUCT2_ProductCode", kOld}, {u"PRODUCT1_Name", u"before"}});
    EXPECT_EQ(Call("SearchForInstalledProducts", install), 0u);
    EXPECT_EQ(Property(install, u"PRODUCT0_Installed"), u"Yes");
    EXPECT_EQ(Property(install, u"PRODUCT0_Version"), u"6.5.145");
    EXPECT_EQ(Property(install, u"PRODUCT0_Build"), u"145");
    EXPECT_EQ(Property(install, u"PRODUCT0_Location"), u"/opt/paperly-145/");
    EXPECT_EQ(Property(install, u"IS_PRODUCT0_Main"), u"Yes");
    EXPECT_EQ(Property(install, u"IS_PRODUCT0_Adv"), u"");
    EXPECT_EQ(Property(install, u"PRODUCT1_Name"), u"before");
    EXPECT_EQ(Property(install, u"PRODUCT2_Installed"), u"") << "after the gap";
    EXPECT_EQ(Property(install, u"LISTOFPREVIOUSVERSIONS"), u"\"Paperly 6.5.145\"");

    install = UpgradeInstallation({{u"PRODUCT0_ProductCode", kNew}, {u"PRODUCT1_ProductCode", kAbsent},
                                   {u"PRODUCT2_ProductCode", kOld}});
    EXPECT_EQ(Call("SearchForInstalledProducts", install), 0u);
    EXPECT_EQ(Property(install, u"LISTOFPREVIOUSVERSIONS"), u"\"Paperly 6.5.145\", \"Paperly 6.5.140\"");
    EXPECT_EQ(Property(install, u"PRODUCT1_Installed"), u"");
}

// FindRelatedProducts joins the codes it finds with ";": each is a product.
TEST_F(CUpgradeTest, EarlierVersionsAreListedOneByOne)
{
    Port();
    Handle install = UpgradeInstallation({{u"UP_QW_OLD", kNew + u";" + kOld}, {u"OLDER", kAbsent}});
    EXPECT_EQ(Call("GetListOfProductsForUpgrade", install), 0u);
    EXPECT_EQ(Property(install, u"LISTOFPREVIOUSVERSIONS"), u"Paperly 6.5.145, Paperly 6.5.140");
}

TEST_F(CUpgradeTest, AnEarlierFormsProgramIsRemovedOnlyWhenTheUserAgrees)
{
    const struct {
        const char* what;
        std::vector<int> answers;
        bool fail;
        std::u16string action;
        std::vector<std::u16string> ran;
        std::size_t boxes;
    } cases[] = {
        {"yes to both", {6, 6}, false, u"install",
         {u"Launch_PrevPaperly_uninstall " + kNew, u"Launch_PrevPaperly_uninstall " + kOld}, 2},
        {"removal fails", {6, 7}, true, u"", {u"Launch_PrevPaperly_uninstall " + kNew}, 3},
        {"no", {7, 7}, false, u"", {}, 2},
    };
    for (const auto& c : cases) {
        auto port = Port(c.answers);
        m_actions.clear();
        m_failActions = c.fail;
        Handle install = UpgradeInstallation({{u"UP_QW_OLD", kNew + u";" + kOld}, {u"OLDER", kAbsent}, {u"UILevel", u"2"}});
        std::string log = Logged([&] { EXPECT_EQ(Call("RemovePrevPaperly", install), 0u) << c.what; });
        EXPECT_EQ(Property(install, u"eQW_ACTION"), c.action) << c.what;
        EXPECT_EQ(m_actions, c.ran) << c.what;
        ASSERT_EQ(port->boxes.size(), c.boxes) << c.what;
        EXPECT_EQ(port->boxes[0], u"Remove the old one?");
        if (c.fail) {
            EXPECT_EQ(port->boxes[1], u"Cannot be installed");
        }
        EXPECT_NE(log.find("pCode= " + std::string(kNew.begin(), kNew.end()) + ";"), std::string::npos) << log;
    }
}

TEST_F(CUpgradeTest, AFailedRemovalOfEarlierProductsIsReported)
{
    for (bool fail : {false, true}) {
        auto port = Port();
        m_actions.clear();
        m_failActions = fail;
        Handle install = UpgradeInstallation({{u"UILevel", u"2"}});
        std::string log = Logged([&] { EXPECT_EQ(Call("RemoveExistingProducts", install), fail ? 1603u : 0u); });
        EXPECT_NE(log.find(fail ? "remove success = 0\r\n" : "remove success = 1\r\n"), std::string::npos) << log;
        EXPECT_EQ(port->boxes, fail ? std::vector<std::u16string>{u"Upgrade failed"} : std::vector<std::u16string>{});
        EXPECT_EQ(m_actions.size(), 1u);
    }
}

// Two versions of one package that the runner really installs; a third
// package's FindRelatedProducts finds both, joined by ";", and the action
// lists them one by one.
TEST_F(CUpgradeTest, ProductsTheRunnerInstalledAreListedForUpgrade)
{
    const fs::path home = m_temp / "home";
    fs::create_directories(home);
    fs::create_directories(m_temp / "run-tmp");
    auto package = [&](const std::string& code, const std::string& version, const std::string& rows) {
        const fs::path folder = m_temp / ("pkg-" + version);
        fs::create_directories(folder / "Files");
        std::ofstream(folder / "Files/notes.txt") << "notes of " << version << "\n";
        std::ofstream(folder / "p.txt") << "Property: ProductCode | " << code << "\n"
                                        << "Property: ProductName | Paperly " << version << "\n"
                                        << "Property: ProductVersion | " << version << "\n"
                                        << "Property: UpgradeCode | {55555555-0000-4000-8000-000000000001}\n"
                                        << "Directory: TARGETDIR | | SourceDir\n"
                                        << "Directory: INSTALLDIR | TARGETDIR | Paperly\\|Files\n"
                                        << "Feature: Main | | Main | | 1 | 1 | INSTALLDIR | 0\n"
                                        << "Folder: Files | INSTALLDIR | Main\n"
                                        << "Binary: Actions | @" << kModule << "\n"
                                        << rows;
        EXPECT_EQ(Installer::BuildPackage((folder / "p.txt").string(), (folder / "p.msi").string(), false), "");
        return (folder / "p.msi").string();
    };
    const std::string install = "InstallExecuteSequence: CostInitialize | | 800\n"
                                "InstallExecuteSequence: CostFinalize | | 1000\n"
                                "InstallExecuteSequence: InstallValidate | | 1400\n"
                                "InstallExecuteSequence: InstallInitialize | | 1500\n"
                                "InstallExecuteSequence: InstallFiles | | 4000\n"
                                "InstallExecuteSequence: RegisterProduct | | 6100\n"
                                "InstallExecuteSequence: PublishFeatures | | 6300\n"
                                "InstallExecuteSequence: PublishProduct | | 6400\n"
                                "InstallExecuteSequence: InstallFinalize | | 6600\n";
    auto run = [&](const std::string& msi, const std::string& extra) {
        std::string command = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / ".local/share").string() + "' TMPDIR='" +
                              (m_temp / "run-tmp").string() + "' '" + kRunner + "' /i '" + msi + "' /qn " + extra +
                              " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string first = "{66666666-0000-4000-8000-000000000140}", second = "{66666666-0000-4000-8000-000000000145}";
    ASSERT_EQ(run(package(first, "6.5.140", install), "INSTALLDIR=" + (m_temp / "a").string()), 0);
    ASSERT_EQ(run(package(second, "6.5.145", install), "INSTALLDIR=" + (m_temp / "b").string()), 0);
    ASSERT_TRUE(Installer::IsProductRegistered(Wide(first)) && Installer::IsProductRegistered(Wide(second)));
    const std::string dump = (m_temp / "dump.json").string();
    ASSERT_EQ(run(package("{66666666-0000-4000-8000-000000000150}", "6.5.150",
                          "Upgrade: {55555555-0000-4000-8000-000000000001} | 6.0 | 6.5.149 | | 256 | | UP_QW_OLD\n"
                          "CustomAction: List | 1 | Actions | GetListOfProductsForUpgrade\n"
                          "InstallExecuteSequence: FindRelatedProducts | | 100\n"
                          "InstallExecuteSequence: List | | 200\n"),
                  "--dump '" + dump + "'"),
              0);
    const std::string text = ReadAll(dump);
    EXPECT_TRUE(text.find("\"UP_QW_OLD\": \"" + first + ";" + second + "\"") != std::string::npos ||
                text.find("\"UP_QW_OLD\": \"" + second + ";" + first + "\"") != std::string::npos)
        << text;
    EXPECT_TRUE(text.find("\"LISTOFPREVIOUSVERSIONS\": \"Paperly 6.5.140, Paperly 6.5.145\"") != std::string::npos ||
                text.find("\"LISTOFPREVIOUSVERSIONS\": \"Paperly 6.5.145, Paperly 6.5.140\"") != std::string::npos)
        << text;
}

} // namespace
