/*
 * Checks registry keys and the cache on top of them, each test in a key of its own. The fixture
 * opens that key for writing, the test works below it, and the tear-down deletes it by name from
 * its parent. Writes go through one object and are read back through another, so the tests compare
 * what is stored and not what an object remembers. The second test does this before and after a
 * flush.
 */
#include "Helpers.h"

#include "RegistryKey.h"

using namespace NimboObjects;

namespace {

// A key of the test's own under the user root, gone at the end.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = CStringExt::FormatStr("Software\\SysnoteTests\\%s", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_key.Open(ERoot::CurrentUser, m_path.Ptr());
        // A failed ASSERT in SetUp keeps the test body from running with a closed key.
        ASSERT_TRUE(m_key.IsOpen());
    }
    void TearDown() override
    {
        m_key.Close();
        // Deletion goes by name through the parent. m_key is closed first so that the fixture
        // holds no handle to the key it removes.
        CRegistryKey parent(false);
        parent.Open(ERoot::CurrentUser, "Software\\SysnoteTests");
        parent.DeleteKey(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    CStringExt m_path;
    CRegistryKey m_key{false};
};

std::uint32_t Dword(std::uint32_t value)
{
    return value;
}

} // namespace

TEST_F(Registry, KeysReadWriteListAndCopy)
{
    ASSERT_TRUE(m_key.SetStringValue("Text", "\xC5\xBEodis"));
    const std::uint32_t number = Dword(7);
    ASSERT_TRUE(m_key.SetValue("Number", REG_DWORD, &number, 4));
    ASSERT_TRUE(m_key.SetValue("Path", REG_EXPAND_SZ, "%TEMP%\\x", 9));
    EXPECT_EQ(GetLastError(), 0u);

    CRegistryKey reader(true);
    reader.Open(ERoot::CurrentUser, m_path.Ptr());
    EXPECT_STREQ(reader.QueryStringValue("text", "-").Ptr(), "\xC5\xBEodis");
    EXPECT_STREQ(reader.QueryStringValue("Path", "-").Ptr(), "%TEMP%\\x"); // not expanded
    EXPECT_STREQ(reader.QueryStringValue("Number", "-").Ptr(), "-");        // not a string
    EXPECT_STREQ(reader.QueryStringValue("Missing", "-").Ptr(), "-");
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_EQ(reader.GetValueType("Number"), REG_DWORD);
    // Two bytes for the first letter, four for the others and one terminator make 7. With no
    // buffer the call only tells the size.
    EXPECT_EQ(reader.QueryValue("Text", nullptr, 0), 7); // 8-bit text and its terminator
    char buffer[16] = {};
    EXPECT_EQ(reader.QueryValue("Text", buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "\xC5\xBEodis");
    CArray<CStringExt> names;
    reader.EnumStringValues(names);
    ASSERT_EQ(names.GetSize(), 1); // REG_SZ only
    EXPECT_EQ(names[0], CStringExt("Text"));
    // A key object built with true raises on a write, so "x" is not stored and the count of 3
    // values below holds.
    EXPECT_TRUE(SysnoteTests::Raised<CInternalError>([&] { reader.SetStringValue("x", "y"); }));

    CRegistryKey sub(false);
    sub.Open(m_key, "Sub\\Deeper");
    sub.SetStringValue("Leaf", "1");
    CRegistryKey copy(false);
    copy.Open(ERoot::CurrentUser, (m_path + "\\Copy").Ptr());
    CRegistryKey source(false);
    source.Open(ERoot::CurrentUser, (m_path + "\\Sub").Ptr());
    // Sub has no values of its own, only Deeper, so finding Leaf in the copy shows that CopyTo
    // descends into subkeys.
    source.CopyTo(&copy);
    CRegistryKey copied(true);
    copied.Open(copy, "Deeper");
    EXPECT_STREQ(copied.QueryStringValue("Leaf", "-").Ptr(), "1");
    m_key.EnumSubKeys(names);
    // The array still held "Text"; a size of 2, for Sub and Copy, shows that a listing replaces
    // the old contents.
    ASSERT_EQ(names.GetSize(), 2);
    const CRegistryKeyInfo info = m_key.QueryInfo();
    EXPECT_EQ(info.subKeys, 2u);
    EXPECT_EQ(info.values, 3u);

    // Deeper is still below Sub, so a whole tree has to go. Opening with true creates nothing,
    // hence the closed key and error 2 afterwards.
    m_key.DeleteKey("Sub");
    CRegistryKey gone(true);
    gone.Open(ERoot::CurrentUser, (m_path + "\\Sub").Ptr());
    EXPECT_FALSE(gone.IsOpen());
    EXPECT_EQ(GetLastError(), 2u);
}

TEST_F(Registry, CacheReadsOnceAndWritesOnFlush)
{
    m_key.SetStringValue("A", "top");
    const std::uint32_t number = 1;
    m_key.SetValue("N", REG_DWORD, &number, 4);
    CRegistryKey level(false);
    level.Open(m_key, "Level");
    level.SetStringValue("B", "below");

    CRegistryCache cache;
    cache.Open(ERoot::CurrentUser, m_path.Ptr());
    // Value and key names match without regard to case: "a" finds A, and "level" finds Level.
    EXPECT_STREQ(cache.GetString("", "a", "-").Ptr(), "top");
    EXPECT_STREQ(cache.GetString("", "A", "-").Ptr(), "top");
    EXPECT_STREQ(cache.GetString("level", "b", "-").Ptr(), "below");
    EXPECT_STREQ(cache.GetString("", "N", "-").Ptr(), "-"); // only strings are cached

    ASSERT_TRUE(cache.SetString("Level", "B", "changed"));
    ASSERT_TRUE(cache.SetString("", "A", "new top"));
    EXPECT_STREQ(cache.GetString("LEVEL", "B", "-").Ptr(), "changed");
    EXPECT_STREQ(level.QueryStringValue("B", "-").Ptr(), "below"); // not written yet
    cache.Flush();
    EXPECT_STREQ(level.QueryStringValue("B", "-").Ptr(), "changed");
    EXPECT_STREQ(m_key.QueryStringValue("A", "-").Ptr(), "new top");
    CArray<CStringExt> names;
    level.EnumStringValues(names);
    EXPECT_EQ(names.GetSize(), 1); // each value back in its own key

    // Without caching every read and write goes to the registry.
    cache.SetCaching(false);
    ASSERT_TRUE(cache.SetString("Other", "C", "direct"));
    CRegistryKey other(true);
    other.Open(m_key, "Other");
    EXPECT_STREQ(other.QueryStringValue("C", "-").Ptr(), "direct");
    EXPECT_STREQ(cache.GetString("Level", "B", "-").Ptr(), "changed");
    EXPECT_STREQ(cache.GetString("Nowhere", "B", "-").Ptr(), "-");
}
