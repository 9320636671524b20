#include "MfcCore/Archive.h"
#include "MfcCore/Dump.h"
#include "MfcCore/File.h"
#include "MfcCore/MemFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

using namespace Mfc;

namespace {

class MfcFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mfccore-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(m_dir);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Put(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path m_dir;
};

// Runs body, which must throw a CFileException, and hands it back.
template <class Body>
CFileException Caught(Body body)
{
    try {
        body();
    } catch (CException* e) {
        auto* file = dynamic_cast<CFileException*>(e);
        EXPECT_NE(file, nullptr);
        CFileException copy = file ? *file : CFileException();
        e->Delete();
        return copy;
    }
    ADD_FAILURE() << "no exception";
    return CFileException();
}

} // namespace

TEST_F(MfcFiles, TextModeWritesLineFeedsAsCrLfAndReadsThemBack)
{
    const std::string name = Path("text.txt");
    {
        CStdioFile file(name, CFile::modeCreate | CFile::modeWrite);
        file.WriteString("a\nb");
        file.Close();
    }
    EXPECT_EQ(Contents(name), "a\r\nb");

    CStdioFile file(name, CFile::modeRead | CFile::shareDenyWrite);
    std::string line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "a");
    EXPECT_EQ(file.GetPosition(), 3u); // past CR LF, whatever was read ahead
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(file.ReadString(line));

    CStdioFile binary(name, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
    char buffer[8];
    EXPECT_STREQ(binary.ReadString(buffer, sizeof buffer), "a\r\n");
}

TEST_F(MfcFiles, AFileCreatedWholeReplacesTheOldOneOnlyWhenClosed)
{
    const std::string name = Path("data.bin");
    struct Case {
        const char* what;
        void (*finish)(CFile&);
        const char* expected;
    };
    const Case cases[] = {
        {"closed", [](CFile& f) { f.Close(); }, "new"},
        {"aborted", [](CFile& f) { f.Abort(); }, "old"},
        {"left while an exception passes",
         [](CFile&) { throw static_cast<CException*>(new CUserException); }, "old"},
    };
    for (const Case& c : cases) {
        Put(name, "old");
        try {
            CFile file(name, CFile::modeCreate | CFile::modeWrite);
            file.Write("new", 3);
            EXPECT_EQ(Contents(name), "old") << c.what;
            c.finish(file);
        } catch (CException* e) {
            e->Delete();
        }
        EXPECT_EQ(Contents(name), c.expected) << c.what;
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1) << c.what;
    }
}

TEST_F(MfcFiles, FailuresCarryTheirCauseCodeAndName)
{
    struct Case {
        int error;
        int cause;
    };
    const Case causes[] = {
        {ENOENT, CFileException::fileNotFound},
        {EACCES, CFileException::accessDenied},
        {ENOSPC, CFileException::diskFull},
        {EMFILE, CFileException::tooManyOpenFiles},
        {ENOTDIR, CFileException::badPath},
    };
    for (const Case& c : causes)
        EXPECT_EQ(CFileException::ErrnoToException(c.error), c.cause) << c.error;

    const std::string missing = Path("missing.txt");
    CFileException error;
    CFile file;
    EXPECT_FALSE(file.Open(missing, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, 2);
    EXPECT_EQ(error.m_strFileName, missing);
    char text[512];
    ASSERT_TRUE(error.GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text).find(missing), std::string::npos) << text;

    // A new file in a folder that is not there: a bad path.
    const CFileException folder = Caught([&] { CFile(Path("no/such.txt"), CFile::modeCreate | CFile::modeWrite); });
    EXPECT_EQ(folder.m_cause, CFileException::badPath);

    // Read-only files refuse writing even where the system would let us.
    Put(Path("ro.txt"), "x");
    chmod(Path("ro.txt").c_str(), 0444);
    EXPECT_EQ(Caught([&] { CFile(Path("ro.txt"), CFile::modeWrite); }).m_cause, CFileException::accessDenied);
    EXPECT_EQ(Caught([&] { CFile(Path("ro.txt"), CFile::modeCreate | CFile::modeWrite); }).m_cause,
              CFileException::accessDenied);
    EXPECT_EQ(Contents(Path("ro.txt")), "x");
}

TEST_F(MfcFiles, SharingAndRangeLocksKeepOthersOut)
{
    const std::string name = Path("shared.bin");
    Put(name, "0123456789");
    {
        CFile exclusive(name, CFile::modeRead | CFile::shareExclusive);
        EXPECT_EQ(Caught([&] { CFile(name, CFile::modeRead | CFile::shareDenyNone); }).m_cause,
                  CFileException::sharingViolation);
    }
    CFile a(name, CFile::modeReadWrite | CFile::shareDenyNone);
    CFile b(name, CFile::modeRead | CFile::shareDenyNone);
    a.LockRange(2, 4);
    EXPECT_EQ(Caught([&] { b.LockRange(5, 1); }).m_cause, CFileException::lockViolation);
    b.LockRange(6, 2); // outside a's range
    a.UnlockRange(2, 4);
    b.LockRange(2, 4);
    EXPECT_EQ(Caught([&] { a.LockRange(3, 1); }).m_cause, CFileException::lockViolation);

    // A duplicate shares the position of its original.
    std::unique_ptr<CFile> copy(a.Duplicate());
    a.Seek(7, CFile::begin);
    char c = 0;
    ASSERT_EQ(copy->Read(&c, 1), 1u);
    EXPECT_EQ(c, '7');
    EXPECT_EQ(copy->GetFilePath(), name);
}

TEST_F(MfcFiles, StatusRenameAndRemove)
{
    const std::string name = Path("status.txt");
    Put(name, "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(name, status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute, CFile::normal);
    EXPECT_EQ(status.m_szFullName, name);

    CFileStatus change;
    change.m_mtime = 1000000000;
    change.m_attribute = CFile::readOnly;
    CFile::SetStatus(name, change);
    ASSERT_TRUE(CFile::GetStatus(name, status));
    EXPECT_EQ(status.m_mtime, 1000000000);
    EXPECT_EQ(status.m_attribute, CFile::readOnly);
    change.m_mtime = 0; // times of 0 stay as they are
    change.m_attribute = CFile::normal;
    CFile::SetStatus(name, change);
    ASSERT_TRUE(CFile::GetStatus(name, status));
    EXPECT_EQ(status.m_mtime, 1000000000);
    EXPECT_EQ(status.m_attribute, CFile::normal);

    Put(Path(".hidden"), "");
    ASSERT_TRUE(CFile::GetStatus(Path(".hidden"), status));
    EXPECT_EQ(status.m_attribute, CFile::hidden);
    ASSERT_TRUE(CFile::GetStatus(m_dir.string(), status));
    EXPECT_EQ(status.m_attribute, CFile::directory);
    EXPECT_FALSE(CFile::GetStatus(Path("missing"), status));

    // Rename keeps a file that already has the new name.
    Put(Path("other.txt"), "other");
    EXPECT_EQ(Caught([&] { CFile::Rename(name, Path("other.txt")); }).m_cause, CFileException::accessDenied);
    EXPECT_EQ(Contents(Path("other.txt")), "other");
    CFile::Rename(name, Path("renamed.txt"));
    EXPECT_EQ(Contents(Path("renamed.txt")), "12345");
    CFile::Remove(Path("renamed.txt"));
    EXPECT_EQ(Caught([&] { CFile::Remove(Path("renamed.txt")); }).m_cause, CFileException::fileNotFound);
}

TEST_F(MfcFiles, BackslashesSeparateNames)
{
    std::filesystem::create_directory(m_dir / "sub");
    CFile file(m_dir.string() + "\\sub\\x.txt", CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(file.GetFileName(), "x.txt");
    EXPECT_EQ(file.GetFileTitle(), "x");
    file.Write("x", 1);
    file.Close();
    EXPECT_EQ(Contents(Path("sub/x.txt")), "x");
}

TEST(MfcMemFile, GrowsInStepsAndRefusesToGrowAFixedBuffer)
{
    CMemFile file(1024);
    const std::string data(3000, 'q');
    file.Write(data.data(), 3000);
    EXPECT_EQ(file.BufferSize(), 3072u);
    EXPECT_EQ(file.GetLength(), 3000u);
    file.Seek(4000, CFile::begin);
    file.Write("z", 1);
    EXPECT_EQ(file.GetLength(), 4001u);
    file.Seek(3500, CFile::begin);
    char c = 1;
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 0); // the gap reads as zeros

    std::uint8_t fixed[4] = {'a', 'b', 'c', 'd'};
    CMemFile over(fixed, sizeof fixed);
    EXPECT_EQ(over.GetLength(), 4u);
    over.Seek(0, CFile::end);
    try {
        over.Write("e", 1);
        ADD_FAILURE() << "a fixed buffer grew";
    } catch (CException* e) {
        EXPECT_EQ(e, TheMemoryException());
        e->Delete(); // the static one stays
    }
    EXPECT_TRUE(TheMemoryException()->IsKindOf(MFC_RUNTIME_CLASS(CException)));
    EXPECT_STREQ(TheMemoryException()->GetRuntimeClass()->m_lpszClassName, "CMemoryException");
    try {
        over.Duplicate();
        ADD_FAILURE();
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(MFC_RUNTIME_CLASS(CNotSupportedException)));
        e->Delete();
    }
}

TEST(MfcArchive, StoresLittleEndianThroughASmallBufferAndReportsTheEnd)
{
    CMemFile file;
    {
        CArchive out(&file, CArchive::store, 3);
        out << std::uint8_t(1) << std::int16_t(-2) << std::uint32_t(0x01020304) << std::int64_t(-5) << true << 1.5;
        out.Close();
    }
    EXPECT_EQ(file.GetLength(), 1u + 2 + 4 + 8 + 1 + 8);
    std::uint8_t bytes[7];
    file.SeekToBegin();
    file.Read(bytes, sizeof bytes);
    const std::uint8_t expected[7] = {0x01, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

    file.SeekToBegin();
    CArchive in(&file, CArchive::load, 3);
    std::uint8_t a = 0;
    std::int16_t b = 0;
    std::uint32_t c = 0;
    std::int64_t d = 0;
    bool e = false;
    double f = 0;
    in >> a >> b >> c >> d >> e >> f;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 0x01020304u);
    EXPECT_EQ(d, -5);
    EXPECT_TRUE(e);
    EXPECT_EQ(f, 1.5);
    try {
        in >> a;
        ADD_FAILURE() << "read past the end";
    } catch (CException* x) {
        auto* archive = dynamic_cast<CArchiveException*>(x);
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->m_cause, CArchiveException::endOfFile);
        x->Delete();
    }
    try {
        in << a;
        ADD_FAILURE() << "wrote to a loading archive";
    } catch (CException* x) {
        EXPECT_EQ(dynamic_cast<CArchiveException*>(x)->m_cause, CArchiveException::readOnly);
        x->Delete();
    }
}

namespace {
std::string g_reported;
std::string g_debug;
}

TEST(MfcReports, ReportsAndDumpsGoWhereTheyAreSent)
{
    SetReportHook([](std::string_view text, unsigned int style, unsigned int) {
        g_reported = std::string(text);
        return FirstButton(style);
    });
    CFileException error(CFileException::sharingViolation, 32, "a.txt");
    EXPECT_EQ(error.ReportError(MB_YESNO), IDYES);
    EXPECT_EQ(g_reported, "\"a.txt\" is in use.");
    CUserException user;
    char text[8] = "x";
    EXPECT_FALSE(user.GetErrorMessage(text, sizeof text));
    SetReportHook(nullptr);

    SetDebugSink([](std::string_view text) { g_debug += text; });
    afxDump() << "count " << 3 << "\n";
    SetDebugSink(nullptr);
    EXPECT_EQ(g_debug, "count 3\n");

    // GetErrorMessage cuts to the buffer and always terminates.
    char small[5];
    ASSERT_TRUE(error.GetErrorMessage(small, sizeof small));
    EXPECT_STREQ(small, "\"a.t");
}
