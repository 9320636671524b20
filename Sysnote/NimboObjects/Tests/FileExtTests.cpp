/*
 * Checks the reading and writing of lines and strings, files kept in memory, the register of
 * temporary files and the version data of modules. For the line format, raw bytes put on disk or
 * read back by the helpers stand against the file class. Closing matters to the order of steps: a
 * memory file can be removed only when nothing holds it open, and tests free it first or keep it
 * open to provoke the failure. The temporary folder is a setting of the whole process, set at the
 * start of its test and cleared at the end.
 */
#include "Helpers.h"

#include "FileExt.h"
#include "FileSystem.h"
#include "TempFile.h"
#include "VersionInfo.h"

#include <dlfcn.h>
#include <sys/stat.h>

using namespace NimboObjects;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::Raised;
using SysnoteTests::S;

TEST(FileExt, LinesInAndOut)
{
    CTempFolder folder;
    const std::string name = folder / "lines.txt";
    const std::string longLine(100, 'l');
    // Mixes the cases: two CR LF ends, a bare LF, and a last line with a stray CR inside and no
    // end at all.
    Put(name, "first\r\nsecond\r\n" + longLine + "\nla\rst");
    CFileExt file(S(name), Mfc::CFile::modeRead | Mfc::CFile::shareDenyWrite);
    EXPECT_STREQ(file.ReadLine().Ptr(), "first");
    // Five letters and CR LF make 7. Reading goes by chunks, but the position reported is that of
    // the next unread line.
    EXPECT_EQ(file.GetPosition(), 7u); // the start of the second line
    EXPECT_STREQ(file.ReadLine().Ptr(), "second");
    EXPECT_STREQ(file.ReadLine().Ptr(), longLine.c_str()); // longer than one chunk
    EXPECT_STREQ(file.ReadLine().Ptr(), "last");            // carriage returns dropped
    // The end is an exception, not an empty line; the unfinished last line was still delivered
    // before it.
    auto end = Raised<Mfc::CFileException>([&] { file.ReadLine(); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->m_cause, Mfc::CFileException::endOfFile);
    EXPECT_EQ(end->m_strFileName, name);
    file.Close();

    // The length is given because the zero byte would otherwise end the literal after "ab".
    Put(name, std::string("ab\0cd\n", 6));
    CFileExt zero(S(name), Mfc::CFile::modeRead | Mfc::CFile::shareDenyWrite);
    auto bad = Raised<CNimboException>([&] { zero.ReadLine(); });
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->Message(), &ERR_BAD_TEXT_FILE);
    EXPECT_EQ(bad->Parameter(), S(name));
    zero.Close();

    {
        CFileExt out(S(name), Mfc::CFile::modeCreate | Mfc::CFile::modeWrite);
        out.WriteLine("a\r\nb\nc");
        out.WriteLine("");
        out.WriteString(S(std::string(255, 's')));
        out.WriteString("t");
        out.Close();
    }
    const std::string written = Contents(name);
    // Both kinds of line end inside the text become CR LF and one more is added: 9 bytes. The
    // empty line adds 2, so the strings begin at offset 11.
    EXPECT_EQ(written.substr(0, 11), "a\r\nb\r\nc\r\n\r\n");
    // A mark byte FF, then the length in four bytes, lowest first: FF 00 00 00 is 255. The mark
    // itself cannot serve as a length, which makes 255 the edge to test.
    EXPECT_EQ(written.substr(11, 5), std::string("\xFF\xFF\0\0\0", 5));
    CFileExt in(S(name), Mfc::CFile::modeRead | Mfc::CFile::shareDenyWrite);
    in.Seek(11, Mfc::CFile::begin);
    CStringExt text;
    in.ReadString(text);
    EXPECT_EQ(text.GetLength(), 255);
    in.ReadString(text);
    EXPECT_STREQ(text.Ptr(), "t");
    auto past = Raised<Mfc::CFileException>([&] { in.ReadString(text); });
    ASSERT_TRUE(past);
    EXPECT_EQ(past->m_cause, Mfc::CFileException::endOfFile);
    // A failed read empties the target; the "t" of the previous call does not linger.
    EXPECT_TRUE(text.IsEmpty());
}

TEST(FileExt, MemoryFilesAndPathsOfErrors)
{
    CMemoryFilesTable& table = CMemoryFilesTable::Instance();
    const CStringExt name = table.CreateFile();
    {
        CFileExt first;
        ASSERT_TRUE(first.Open(name.View(), Mfc::CFile::modeWrite));
        first.WriteLine("in memory");
        EXPECT_TRUE(first.IsMemoryFile());
        // Memory files cannot be duplicated. The delete is there only to free a copy if one were
        // returned after all.
        EXPECT_TRUE(Raised<Mfc::CNotSupportedException>([&] { delete first.Duplicate(); }));
        // An object that is already open refuses a second Open as a programming error.
        EXPECT_TRUE(Raised<CInternalError>([&] { first.Open(name, Mfc::CFile::modeRead); }));
        // Left without Close: the view goes with the object.
    }
    {
        // The table keeps the content under its name, so a new object finds what the first one
        // wrote.
        CFileExt second(name, Mfc::CFile::modeRead);
        EXPECT_STREQ(second.ReadLine().Ptr(), "in memory");
    }
    EXPECT_TRUE(table.Remove(name)); // nothing holds it open any more

    CTempFolder folder;
    const std::string disk = folder / "disk.bin";
    Put(disk, "0123");
    CFileExt file(S(disk), Mfc::CFile::modeRead | Mfc::CFile::shareDenyWrite);
    // The file class adds its path to errors of the underlying file, here and for the failed open
    // below.
    auto seek = Raised<Mfc::CFileException>([&] { file.Seek(-10, Mfc::CFile::begin); });
    ASSERT_TRUE(seek);
    EXPECT_EQ(seek->m_strFileName, disk);
    std::unique_ptr<CFileExt> copy(file.DuplicateExt());
    char c = 0;
    // The refused seek left the position at the start, so the copy begins with '0'.
    ASSERT_EQ(copy->Read(&c, 1), 1u);
    EXPECT_EQ(c, '0');
    EXPECT_EQ(copy->FilePath(), S(disk));
    auto exact = Raised<Mfc::CFileException>([&] {
        char buffer[8];
        // A short read is an error here: the file has 4 bytes and 8 are asked for, so this fails
        // wherever the position stands.
        file.ReadExact(buffer, 8);
    });
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->m_cause, Mfc::CFileException::endOfFile);
    auto missing = Raised<Mfc::CFileException>([&] { CFileExt(S(folder / "none"), Mfc::CFile::modeRead); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_cause, Mfc::CFileException::fileNotFound);
    EXPECT_EQ(missing->m_strFileName, folder / "none");
}

TEST(TempFiles, RegisteredMadeFoundAndDeleted)
{
    CTempFolder folder;
    SetTempDir(S(folder.Path().string()));
    EXPECT_EQ(GetTempDir(), S(folder.Path().string()));
    const CStringExt a = NewTempFile("report");
    const CStringExt b = NewTempFile(nullptr);
    EXPECT_EQ(FileSystem::GetDrivePath(a), S(folder.Path().string() + "/"));
    // Only the first three letters are fixed; without a prefix they are "tmp".
    EXPECT_EQ(FileSystem::GetName(a).Left(3), CStringExt("rep"));
    EXPECT_EQ(FileSystem::GetName(b).Left(3), CStringExt("tmp"));
    EXPECT_STREQ(FileSystem::GetExt(a).Ptr(), ".TMP");
    struct stat st {};
    // The file already exists when its name is handed out, open to its owner alone.
    ASSERT_EQ(stat(a.Ptr(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CStringExt other = a;
    other.MakeUpper();
    EXPECT_TRUE(IsTempFile(a));
    EXPECT_FALSE(IsTempFile(other));  // exactly as registered
    // The name in capitals is only used to find the entry; what disappears from disk is the file
    // as registered. A second deletion finds no entry and raises.
    DeleteTempFile(other);             // found whatever its case
    EXPECT_FALSE(FileSystem::AccessFile(a, FileSystem::kExists));
    EXPECT_FALSE(IsTempFile(a));
    EXPECT_TRUE(Raised<CNimboException>([&] { DeleteTempFile(a); }));

    const CStringExt kept = S(folder / "kept.txt");
    // Moves the file to its new name and takes the old one off the register, so the later cleaning
    // leaves it alone.
    MakePermanent(b, kept);
    EXPECT_TRUE(FileSystem::AccessFile(kept, FileSystem::kExists));
    EXPECT_FALSE(IsTempFile(b));

    // A file that cannot be removed stays registered for the next attempt.
    const CStringExt memory = NewMemoryTempFile();
    std::unique_ptr<CMemFileExt> open(CMemoryFilesTable::Instance().OpenFile(memory));
    // The open view blocks the removal, which passes without an exception; once the view is
    // released below, CleanTempFiles succeeds.
    DeleteAllTempFiles();
    EXPECT_TRUE(IsTempFile(memory));
    open.reset();
    const CStringExt last = NewTempFileInDir(S(folder.Path().string()), "x");
    CleanTempFiles();
    EXPECT_FALSE(IsTempFile(memory));
    EXPECT_FALSE(IsTempFile(last));
    EXPECT_FALSE(FileSystem::AccessFile(last, FileSystem::kExists));

    auto refused = Raised<CNimboException>([&] { NewTempFileInDir(S(folder / "none"), "x"); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Message(), &ERR_CREATE_TEMP_FILE);
    // The folder is deleted with this test, so later ones must not go on using it.
    SetTempDir(CStringExt());
}

TEST(VersionInfo, ResourceModulesAndTheProgramHaveVersionsOtherFilesNone)
{
    CVersionInfo module(RESOURCE_MODULE);
    ASSERT_TRUE(module.IsValid());
    CStringExt text;
    // The block is named by language 0409 and code page 04b0; asking for another pair fails
    // although the value exists.
    ASSERT_TRUE(module.QueryValue("\\StringFileInfo\\040904b0\\FileVersion", text));
    EXPECT_EQ(text.Left(9), CStringExt("6.5.1.190"));
    EXPECT_FALSE(module.QueryValue("\\StringFileInfo\\04270000\\FileVersion", text));
    VS_FIXEDFILEINFO fixed{};
    ASSERT_TRUE(module.GetFixedInfo(fixed));
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS >> 16, 6u);
    EXPECT_EQ(fixed.dwFileVersionMS & 0xFFFF, 5u);
    EXPECT_EQ(fixed.dwFileVersionLS >> 16, 1u);
    EXPECT_EQ(fixed.dwFileVersionLS & 0xFFFF, 190u);
    // Value names are found whatever their case, and a missing one gives empty text.
    EXPECT_STREQ(module.GetString("filedescription").Ptr(), "Resource DLL");
    EXPECT_TRUE(module.GetString("NoSuchValue").IsEmpty());

    CVersionInfo program(FileSystem::GetEXEName());
    ASSERT_TRUE(program.IsValid());
    EXPECT_EQ(program.Language(), 0x0427);
    EXPECT_STREQ(program.GetString("FileVersion").Ptr(), "1.2.3.4");

    CTempFolder folder;
    SysnoteTests::Put(folder / "plain.txt", "no version here");
    const std::string none[] = {FOUNDATION_MODULE, folder / "plain.txt", folder / "missing.so"};
    for (const std::string& path : none) {
        CVersionInfo info(S(path));
        // An object without version data may still be asked; each query just reports nothing.
        EXPECT_FALSE(info.IsValid()) << path;
        EXPECT_FALSE(info.GetFixedInfo(fixed)) << path;
        EXPECT_TRUE(info.GetString("FileVersion").IsEmpty()) << path;
    }
    // The main foundation's module was not even loaded to be asked.
    EXPECT_EQ(dlopen(FOUNDATION_MODULE, RTLD_LAZY | RTLD_NOLOAD), nullptr);
}
