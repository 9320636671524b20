// The installed-product store as the upgrade actions and the clean-up tool see it.
#include "InstallerFixture.h"

#include "Installer/ProductStore.h"

#include <Registry.h>

#include <dlfcn.h>

#include <set>

namespace Installer {

namespace {

// Checks the store of installed products by registering a sample product in the test's own
// registry and reading it back through the public calls. CProductStoreTest registers it before
// each of its tests, together with a real key file on disk, since component states depend on that
// file. The tests then list, query, extend and remove the product, and look at the registry keys
// directly where their layout matters. Two tests stand apart from the fixture: one for the packed
// form of product codes, one for the engine library's version call.
const std::u16string kCode = u"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}";
// The same code in lower case. Tests switch between the two spellings to show that lookups ignore
// case.
const std::u16string kLower = u"{7b26e1a0-41d5-4a8e-b3c9-5e1f0a6d2c47}";
const std::u16string kComponent = u"{11111111-2222-3333-4444-555555555555}";

bool KeyExists(const std::u16string& path)
{
    NRegistry::CKey key;
    // Any status other than Ok counts as absent, so a key that exists but cannot be opened also
    // gives false.
    return key.Open(NRegistry::ERoot::LocalMachine, path, NRegistry::EAccess::Read) == NRegistry::EStatus::Ok;
}

std::u16string Info(std::u16string_view product, std::u16string_view property, std::uint32_t* status = nullptr)
{
    std::u16string buffer(256, u'\0');
    std::uint32_t size = 256;
    std::uint32_t result = GetProductInfo(product, property, buffer.data(), &size);
    if (status)
        *status = result;
    // A failed call and an empty value both give an empty string; a test that must tell them apart
    // passes status.
    return buffer.substr(0, result == Success ? size : 0);
}

class CProductStoreTest : public CInstallerTest {
protected:
    void SetUp() override
    {
        // Must come first: it creates m_temp and points the registry at it, and both are used
        // below.
        CInstallerTest::SetUp();
        m_keyFile = (m_temp / "Quorvel/bin/Paperly").u16string();
        std::filesystem::create_directories(m_temp / "Quorvel/bin");
        // The key file has to exist, because a component whose file is missing is reported as
        // absent even while it is registered.
        std::ofstream(m_temp / "Quorvel/bin/Paperly") << "program";
        CProductRegistration product;
        product.productCode = kCode;
        product.productName = u"Paperly";
        product.version = u"6.5.145";
        product.installLocation = (m_temp / "Quorvel/").u16string();
        product.uninstallString = u"paperly-install /x " + kCode;
        // Each feature gives its name, its parent and its state. Complete is the root with an
        // empty parent, and Docs is known to the product but not installed.
        product.features = {{u"Complete", u"", StateLocal}, {u"Main", u"Complete", StateLocal}, {u"Docs", u"Complete", StateAbsent}};
        product.components = {{kComponent, m_keyFile}};
        product.sources = {u"/media/cdrom/"};
        ASSERT_EQ(RegisterProduct(product), Success);
    }

    // Full path of the component's key file, kept so that tests can compare it or delete the file.
    std::u16string m_keyFile;
};

TEST(PackedCode, GroupsAreReversedAndTheLastTwoSwappedByPairs)
{
    // The first three groups are reversed whole: 7B26E1A0 becomes 0A1E62B7, 41D5 becomes 5D14 and
    // 4A8E becomes E8A4. In the last two the digits swap within each pair: B3C9 becomes 3B9C and
    // 5E1F0A6D2C47 becomes E5F1A0D6C274.
    EXPECT_EQ(PackedCode(kCode), u"0A1E62B75D14E8A43B9CE5F1A0D6C274");
    EXPECT_EQ(PackedCode(kLower), u"0A1E62B75D14E8A43B9CE5F1A0D6C274");
    EXPECT_EQ(UnpackedCode(u"0A1E62B75D14E8A43B9CE5F1A0D6C274"), kCode);
    // In turn: no braces, one digit short, a doubled hyphen, a letter that is no hex digit in a
    // code of the right length, an empty string and bare braces. Each gives an empty string, not a
    // partial result.
    for (std::u16string_view bad : {u"7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47", u"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C4}",
                                    u"{7B26E1A0-41D5-4A8E--B3C9-5E1F0A6D2C47}", u"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2CG7}",
                                    u"", u"{}"})
        EXPECT_EQ(PackedCode(bad), u"");
    // A packed code has 32 digits; this one has 31.
    EXPECT_EQ(UnpackedCode(u"0A1E62B75D14E8A43B9CE5F1A0D6C27"), u"");
}

TEST_F(CProductStoreTest, ARegisteredProductIsListedWhateverTheCaseOfItsCode)
{
    char16_t code[40] = {};
    ASSERT_EQ(EnumProducts(0, code, 40), Success);
    EXPECT_EQ(std::u16string(code), kCode);
    EXPECT_EQ(EnumProducts(1, code, 40), NoMoreItems);
    // A code needs 39 characters with its terminator. Too small a buffer is an invalid parameter
    // here, not the MoreData that GetProductInfo returns.
    EXPECT_EQ(EnumProducts(0, code, 20), InvalidParameter);
    EXPECT_TRUE(IsProductRegistered(kLower));

    EXPECT_EQ(Info(kLower, u"ProductName"), u"Paperly");
    EXPECT_EQ(Info(kCode, u"VersionString"), u"6.5.145");
    EXPECT_EQ(Info(kCode, u"InstallLocation"), (m_temp / "Quorvel/").u16string());
    EXPECT_EQ(Info(kCode, u"InstallSource"), u"/media/cdrom/");
    // An unknown property of a known product and an unknown product are told apart by their
    // status.
    std::uint32_t status = 0;
    Info(kCode, u"Colour", &status);
    EXPECT_EQ(status, UnknownProperty);
    Info(u"{00000000-0000-0000-0000-000000000000}", u"ProductName", &status);
    EXPECT_EQ(status, UnknownProduct);

    std::u16string shortName(3, u'\0');
    std::uint32_t size = 3;
    EXPECT_EQ(GetProductInfo(kCode, u"ProductName", shortName.data(), &size), MoreData);
    // The size reported is the length of "Paperly" without the terminator, so a caller must add
    // one before asking again.
    EXPECT_EQ(size, 7u);
}

TEST_F(CProductStoreTest, FeaturesComeWithParentsAndStates)
{
    // A set, because the order in which features are listed is not part of what is checked.
    std::set<std::pair<std::u16string, std::u16string>> features;
    char16_t feature[39], parent[39];
    std::uint32_t index = 0, status;
    // The index grows by one per call until the status is no longer Success; the check after the
    // loop makes sure it stopped at the end of the list and not on an error.
    while ((status = EnumFeatures(kLower, index++, feature, 39, parent, 39)) == Success)
        features.emplace(feature, parent);
    EXPECT_EQ(status, NoMoreItems);
    EXPECT_EQ(features, (std::set<std::pair<std::u16string, std::u16string>>{
                            {u"Complete", u""}, {u"Main", u"Complete"}, {u"Docs", u"Complete"}}));
    EXPECT_EQ(EnumFeatures(u"{00000000-0000-0000-0000-000000000000}", 0, feature, 39, parent, 39), UnknownProduct);
    EXPECT_EQ(QueryFeatureState(kCode, u"Main"), StateLocal);
    EXPECT_EQ(QueryFeatureState(kLower, u"Docs"), StateAbsent);
    // This call returns a state, not an error code, so an unknown feature and an unknown product
    // both come back as StateUnknown.
    EXPECT_EQ(QueryFeatureState(kCode, u"Nothing"), StateUnknown);
    EXPECT_EQ(QueryFeatureState(u"{00000000-0000-0000-0000-000000000000}", u"Main"), StateUnknown);
}

TEST_F(CProductStoreTest, AComponentPathAsksForRoomFirst)
{
    std::u16string buffer(10, u'\0');
    std::uint32_t size = 10;
    // Ten characters cannot hold the path. The call returns a state, so the lack of room has a
    // state value of its own.
    EXPECT_EQ(GetComponentPath(kCode, kComponent, buffer.data(), &size), StateMoreData);
    EXPECT_EQ(size, m_keyFile.size());
    // The size came back without the terminator, so buffer and size both grow by one.
    buffer.assign(size + 1, u'\0');
    size += 1;
    EXPECT_EQ(GetComponentPath(kLower, kComponent, buffer.data(), &size), StateLocal);
    EXPECT_EQ(buffer.substr(0, size), m_keyFile);
    EXPECT_EQ(GetComponentPath(kCode, u"{99999999-2222-3333-4444-555555555555}", buffer.data(), &size), StateUnknown);
    std::filesystem::remove(std::filesystem::path(m_keyFile));
    // The size is both input and output, and earlier calls may have changed it, so it is set back
    // to the buffer's real capacity.
    size = std::uint32_t(buffer.size());
    // The registration has not changed, only the disk: the state is worked out from the file at
    // the time of the call.
    EXPECT_EQ(GetComponentPath(kCode, kComponent, buffer.data(), &size), StateAbsent) << "the file is gone";
}

TEST_F(CProductStoreTest, SourcesAreAddedOnce)
{
    EXPECT_EQ(SourceListAddSource(kLower, u"", 0, u"/mnt/usb/"), Success);
    // The same source again, this time under the upper-case code, must not make a second entry.
    EXPECT_EQ(SourceListAddSource(kCode, u"", 0, u"/mnt/usb/"), Success);
    EXPECT_EQ(ProductSources(kCode), (std::vector<std::u16string>{u"/media/cdrom/", u"/mnt/usb/"}));
    std::u16string buffer(64, u'\0');
    std::uint32_t size = 64;
    // Indexes start at 0 with the source given at registration, so the added one is at 1 and the
    // list ends at 2.
    ASSERT_EQ(SourceListEnumSources(kCode, 1, buffer.data(), &size), Success);
    EXPECT_EQ(buffer.substr(0, size), u"/mnt/usb/");
    EXPECT_EQ(SourceListEnumSources(kCode, 2, buffer.data(), &size), NoMoreItems);
    EXPECT_EQ(SourceListAddSource(u"{00000000-0000-0000-0000-000000000000}", u"", 0, u"/x/"), UnknownProduct);
}

TEST_F(CProductStoreTest, TheRegistryHoldsTheUninstallEntryAndPackedKeys)
{
    // The uninstall entry uses the code as written, with braces and hyphens, while the Installer's
    // own keys below use the packed form.
    const std::u16string uninstall = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kCode;
    NRegistry::CKey key;
    ASSERT_EQ(key.Open(NRegistry::ERoot::LocalMachine, uninstall, NRegistry::EAccess::Read), NRegistry::EStatus::Ok);
    for (auto [name, expected] : {std::pair<std::u16string, std::u16string>{u"DisplayName", u"Paperly"},
                                  {u"DisplayVersion", u"6.5.145"},
                                  {u"UninstallString", u"paperly-install /x " + kCode}}) {
        std::u16string value;
        EXPECT_EQ(key.ReadString(name, value), NRegistry::EStatus::Ok);
        EXPECT_EQ(value, expected);
    }
    EXPECT_TRUE(KeyExists(u"SOFTWARE\\Classes\\Installer\\Products\\0A1E62B75D14E8A43B9CE5F1A0D6C274"));
    EXPECT_TRUE(KeyExists(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
                          u"0A1E62B75D14E8A43B9CE5F1A0D6C274"));

    NRegistry::CKey installer;
    std::u16string location;
    ASSERT_EQ(installer.Open(NRegistry::ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer",
                             NRegistry::EAccess::Read),
              NRegistry::EStatus::Ok);
    ASSERT_EQ(installer.ReadString(u"InstallerLocation", location), NRegistry::EStatus::Ok);
    // The expected folder is made canonical, so the stored location must be absolute and free of
    // symbolic links.
    EXPECT_EQ(std::filesystem::path(location), std::filesystem::canonical(PROGRAM_DIR));
    // Asked for in lower case, the folder still carries the upper-case code, so both spellings
    // lead to one cache. The closing slash lets callers append a file name directly.
    EXPECT_EQ(ProductCacheFolder(kLower), (m_temp / "Windows/Installer").string() + "/" +
                                              "{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}/");
}

TEST_F(CProductStoreTest, RemovalLeavesNoKeyOfTheProduct)
{
    std::string cache = ProductCacheFolder(kCode);
    // The cache folder is filled by hand, so that removal has something to delete.
    std::filesystem::create_directories(cache);
    std::ofstream(cache + "package.msi") << "cached";
    CProductRegistration other;
    other.productCode = u"{0D6C2747-5E1F-4A8E-B3C9-7B26E1A041D5}";
    other.productName = u"Redbrook";
    // The second product shares the component code but has its own path, so removing the first
    // must take away only the first one's entry.
    other.components = {{kComponent, u"/opt/redbrook/bin"}};
    ASSERT_EQ(RegisterProduct(other), Success);

    ASSERT_EQ(UnregisterProduct(kLower), Success);
    const std::u16string packed = u"0A1E62B75D14E8A43B9CE5F1A0D6C274";
    for (const std::u16string& path : {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kCode,
                                       u"SOFTWARE\\Classes\\Installer\\Products\\" + packed,
                                       u"SOFTWARE\\Classes\\Installer\\Features\\" + packed,
                                       u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\" +
                                           packed})
        EXPECT_FALSE(KeyExists(path)) << std::string(path.begin(), path.end());
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_FALSE(IsProductRegistered(kCode));
    char16_t code[40];
    ASSERT_EQ(EnumProducts(0, code, 40), Success);
    EXPECT_EQ(std::u16string(code), other.productCode) << "the other product stays";
    // Nothing exists at the other product's path, hence StateAbsent; a lost registration would
    // give StateUnknown. No path is wanted, so buffer and size are both null.
    EXPECT_EQ(GetComponentPath(other.productCode, kComponent, nullptr, nullptr), StateAbsent)
        << "the shared component keeps the other product's path";
    EXPECT_EQ(UnregisterProduct(kCode), UnknownProduct);
    ASSERT_EQ(UnregisterProduct(other.productCode), Success);
    // The component's key goes only when the last product that uses it is removed.
    EXPECT_FALSE(KeyExists(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components\\" +
                           PackedCode(kComponent)));
}

TEST_F(CProductStoreTest, AnInstallationSeesWhatIsInstalled)
{
    // Product.txt carries the same product code as the registered sample, which is how the
    // installation finds its installed states.
    Handle install = Installation();
    int installed = 0, action = 0;
    ASSERT_EQ(GetFeatureState(install, u"Main", &installed, &action), Success);
    EXPECT_EQ(installed, StateLocal);
    ASSERT_EQ(GetFeatureState(install, u"UILang0", &installed, &action), Success);
    EXPECT_EQ(installed, StateAbsent) << "a feature the product does not have";
    ASSERT_EQ(GetComponentState(install, u"Program", &installed, &action), Success);
    EXPECT_EQ(installed, StateLocal);
    // Installed states can be read before this, but the action is checked only after costing.
    // StateUnknown as an action means that no change is planned.
    ASSERT_EQ(Cost(install), Success);
    ASSERT_EQ(GetFeatureState(install, u"Main", &installed, &action), Success);
    EXPECT_EQ(action, StateUnknown) << "an installed feature stays";
}

TEST_F(CProductStoreTest, CodesThatAreNoGuidsAreRefused)
{
    CProductRegistration bad;
    bad.productCode = u"Paperly";
    EXPECT_EQ(RegisterProduct(bad), InvalidParameter);
    bad.productCode = kCode;
    // The product code is valid now, so the refusal must come from the component's code alone.
    bad.components = {{u"not a guid", u"/x"}};
    EXPECT_EQ(RegisterProduct(bad), InvalidParameter);
    EXPECT_TRUE(IsProductRegistered(kCode)) << "the registered one is untouched";
    // Codes become part of registry paths and folder names, so text with path steps has to be
    // turned away before any path is built from it.
    EXPECT_EQ(UnregisterProduct(u"..\\..\\x"), InvalidParameter);
    EXPECT_EQ(ProductCacheFolder(u"../../etc"), "");
}

TEST(EngineVersion, AskedByNameWithATwentyByteRecord)
{
    void* engine = dlopen((std::string(PROGRAM_DIR) + "/libInstallerEngine.so").c_str(), RTLD_NOW);
    ASSERT_NE(engine, nullptr);
    auto version = reinterpret_cast<std::int32_t (*)(void*)>(dlsym(engine, "DllGetVersion"));
    ASSERT_NE(version, nullptr);
    // The first number is the record's size in bytes, five numbers of four bytes each; the call
    // fills in the rest, with the major and minor version directly after the size.
    std::uint32_t info[5] = {20, 0, 0, 0, 0};
    EXPECT_EQ(version(info), 0);
    EXPECT_EQ(info[1], 3u);
    EXPECT_EQ(info[2], 1u);
    std::uint32_t shortInfo[5] = {16, 0, 0, 0, 0};
    EXPECT_NE(version(shortInfo), 0);
    // A record that claims only 16 bytes is refused and left unwritten.
    EXPECT_EQ(shortInfo[1], 0u);
    dlclose(engine);
}

} // namespace

} // namespace Installer
