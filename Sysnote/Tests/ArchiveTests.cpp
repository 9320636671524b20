#include "ArchiveReader.h"
#include "Helpers.h"

#include "ArcFile.h"
#include "CompressedFile.h"
#include "DistFile.h"
#include "SysnoteMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace Sysnote;
using NimboObjects::CInternalError;
using NimboObjects::CNimboException;
using SysnoteTests::CArchiveMember;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::Raised;
using SysnoteTests::S;

namespace {

// Member files in a folder of their own, and the archive the tests read back.
class CMembers {
public:
    std::string Add(const std::string& name, const std::string& bytes, std::time_t written = 0)
    {
        const std::string path = m_folder / name;
        Put(path, bytes);
        if (written) {
            const timespec times[2] = {{written, 0}, {written, 0}};
            EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        const std::string line = std::to_string(m_files.size()) + "=1:" + path + ",/etc/" + name + "," +
                                 std::to_string(bytes.size());
        m_files.push_back(std::make_unique<CDistFile>(S(line), S("SYSNOTE")));
        m_pointers.Add(m_files.back().get());
        return path;
    }
    CArray<CDistFile*>& Pointers() { return m_pointers; }
    CDistFile& operator[](int i) { return *m_files[i]; }
    std::vector<CArchiveMember> Write(CArcFile& archive, std::string& bytes)
    {
        const std::string path = m_folder / "SYSNOTE.~S~";
        archive.Write(S(path));
        bytes = Contents(path);
        std::string error;
        auto members = SysnoteTests::ReadArchive(bytes, error);
        EXPECT_EQ(error, "");
        return members;
    }
    const CTempFolder& Folder() const { return m_folder; }

private:
    CTempFolder m_folder;
    std::vector<std::unique_ptr<CDistFile>> m_files;
    CArray<CDistFile*> m_pointers;
};

// A compressed file's header, claiming more bytes than it has.
std::string CompressedLooking(std::size_t size)
{
    std::string bytes("NIMBAR\xDD\x88\xDD\0\0\0\0\x88\x13\0\0", 17); // 5000 bytes
    bytes.resize(size, 'z');
    return bytes;
}

} // namespace

TEST(DistLine, ItemsOfALine)
{
    const CDistLine line(S("3=1:C:\\TEMP\\A.CMP,C:\\WINDOWS\\WIN.INI,1200\n"));
    EXPECT_EQ(line.GetIndex(), 3);
    EXPECT_EQ(line.GetVolume(), 1);
    EXPECT_STREQ(line.GetPath().Ptr(), "C:\\TEMP\\A.CMP");
    EXPECT_STREQ(line.GetSource().Ptr(), "C:\\WINDOWS\\WIN.INI");
    EXPECT_EQ(line.GetLength(), 1200);
    EXPECT_STREQ(line.GetRest().Ptr(), "");
    EXPECT_STREQ(CDistLine(S("4=2:/a.cmp, /b.ini , 7,x, y")).GetRest().Ptr(), "x, y");

    const char* const broken[] = {"3=1C:\\A.CMP,B,1", "x=1:/a,b,1", "3=:/a,b,1", "31:/a,b,1", "3=y:/a,b,1"};
    for (const char* text : broken)
        EXPECT_TRUE(Raised<CInternalError>([&] { CDistLine{S(text)}; })) << text;
    const struct {
        const char* text;
        void (*ask)(const CDistLine&);
    } refused[] = {
        {"0=1:/a,b,1", [](const CDistLine& l) { l.GetIndex(); }},
        {"1=1:/a", [](const CDistLine& l) { l.GetPath(); }},
        {"1=1: ,b,1", [](const CDistLine& l) { l.GetPath(); }},
        {"1=1:/a", [](const CDistLine& l) { l.GetSource(); }},
        {"1=1:/a,b", [](const CDistLine& l) { l.GetLength(); }},
        {"1=1:/a,b,many", [](const CDistLine& l) { l.GetLength(); }},
    };
    for (const auto& r : refused) {
        const CDistLine line(S(r.text));
        EXPECT_TRUE(Raised<CInternalError>([&] { r.ask(line); })) << r.text;
    }
}

TEST(DistFile, PiecesAndListLines)
{
    CMembers members;
    members.Add("A.CMP", std::string(1000, 'a'));
    CDistFile& member = members[0];
    EXPECT_EQ(member.UncompressedLength(), 1000);
    EXPECT_EQ(member.FirstVolume(), -1);
    EXPECT_TRUE(Raised<CInternalError>([&] { member.MakeListLine(); }));
    for (int expected : {300, 300, 300, 100}) {
        EXPECT_EQ(member.TakePiece(5, 300), expected);
        EXPECT_TRUE(member.IsSplit());
    }
    EXPECT_EQ(member.Bounds()[member.Bounds().GetSize() - 1], 1000);
    EXPECT_EQ(member.LastPieceSize(), 100);
    EXPECT_EQ(member.FirstVolume(), 5);
    EXPECT_TRUE(Raised<CInternalError>([&] { member.PlaceWhole(1); }));

    const std::string packed = members.Add("B.CMP", CompressedLooking(40));
    CDistFile whole(S("7=1:" + packed + ",/etc/b.ini,5000,kept, too"), S("SYSNOTE"));
    EXPECT_EQ(whole.UncompressedLength(), 5000);
    whole.PlaceWhole(0);
    EXPECT_FALSE(whole.IsSplit());
    EXPECT_STREQ(whole.MakeListLine().Ptr(), ("7=1:" + packed + ",/etc/b.ini,5000,kept, too").c_str());
    CDistFile cut(S("2=1:" + packed + ",/etc/b.ini,5000"), S("SYSNOTE"));
    cut.TakePiece(1, 10);
    EXPECT_STREQ(cut.MakeListLine().Ptr(), ("2=2:" + packed + ",/etc/b.ini,5000,SPLIT").c_str());
}

TEST(DistFile, MissingShortAndShrunkMemberFiles)
{
    CMembers members;
    auto missing = Raised<Mfc::CFileException>(
        [&] { CDistFile(S("1=1:" + (members.Folder() / "none.cmp") + ",a,1"), S("SYSNOTE")); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_cause, Mfc::CFileException::fileNotFound);

    const std::string shortHeader = members.Folder() / "short.cmp";
    Put(shortHeader, std::string("NIMBAR\xDD\x88\xDD\1\2", 11));
    auto bad = Raised<CNimboException>([&] { CDistFile(S("1=1:" + shortHeader + ",a,1"), S("SYSNOTE")); });
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->Message(), &ERR_ILLEGAL_COMPESSED_FILE_FORMAT);
    EXPECT_STREQ(bad->Parameter().Ptr(), "short.cmp");

    // A file that shrank after it was measured ends the copy; nothing stale is written.
    const std::string path = members.Add("LOG.CMP", std::string(5000, 'l'));
    members[0].PlaceWhole(1);
    truncate(path.c_str(), 3000);
    Mfc::CMemFile out;
    auto end = Raised<Mfc::CFileException>([&] { members[0].CopyLastPiece(out); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->m_cause, Mfc::CFileException::endOfFile);
    EXPECT_EQ(out.GetLength(), 0u);
}

TEST(DistVolume, BlocksOfFiveHundredTwelveBytes)
{
    CTempFolder folder;
    Put(folder / "one", "1");
    Put(folder / "none", "");
    Put(folder / "big", std::string(1100, 'b'));
    CDistVolume volume(2048);
    EXPECT_EQ(volume.AddFile(S(folder / "one"), false), 1);
    EXPECT_EQ(volume.Used(), 512);
    EXPECT_EQ(volume.AddFile(S(folder / "none"), true), 1);
    EXPECT_EQ(volume.Used(), 512);
    EXPECT_EQ(volume.AddFile(S(folder / "big"), false), 1);
    EXPECT_EQ(volume.Used(), 2048);
    EXPECT_EQ(volume.AddFile(S(folder / "one"), false), 0);
    EXPECT_EQ(volume.Used(), 2048);
    EXPECT_STREQ(CDistVolume::GetFolderName(0).Ptr(), "DISK1");
    EXPECT_STREQ(CDistVolume::GetFolderName(11).Ptr(), "DISK12");

    mkdir((folder / "DISK1").c_str(), 0700);
    volume.CopyTo(S(folder / "DISK1"));
    EXPECT_EQ(Contents(folder / "DISK1/one"), "1");
    EXPECT_EQ(Contents(folder / "DISK1/big").size(), 1100u);
    EXPECT_EQ(access((folder / "DISK1/none").c_str(), F_OK), 0);
    EXPECT_NE(access((folder / "none").c_str(), F_OK), 0) << "moved, not copied";
    EXPECT_EQ(access((folder / "one").c_str(), F_OK), 0) << "copied, not moved";
}

TEST(DistCheck, LinesAndValuesOfATree)
{
    struct {
        const char* name;
        std::vector<std::pair<std::string, std::size_t>> files; // a trailing "/" is a folder
        std::string lines;                                      // the root's path is ROOT
    } const cases[] = {
        {"two files", {{"a", 70000}, {"b", 1}}, "a CRC:4464\nb CRC:1\nROOT CRC:11810\n2\n"},
        {"empty", {}, "ROOT CRC:0\n0\n"},
        {"skipped names", {{"SETUP.IN_", 5}, {"Vol$Log.Err", 5}, {"c", 65536}}, "c CRC:0\nROOT CRC:1\n1\n"},
        {"nested",
         {{"d/", 0}, {"d/e", 2}, {"d/f/", 0}, {"z", 3}},
         "e CRC:2\nROOT/d/f CRC:0\nROOT/d CRC:65\nz CRC:3\nROOT CRC:2177\n4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        const std::string root = folder / "root";
        mkdir(root.c_str(), 0700);
        for (const auto& [name, size] : c.files) {
            if (name.back() == '/')
                mkdir((root + "/" + name).c_str(), 0700);
            else
                Put(root + "/" + name, std::string(size, 'x'));
        }
        const std::string listing = folder / "check.txt";
        {
            Mfc::CStdioFile out(listing, Mfc::CFile::modeCreate | Mfc::CFile::modeWrite);
            CDistCheck(out).Run(S(root));
            out.Close();
        }
        std::string expected;
        for (std::size_t at = 0; at < c.lines.size(); ++at) {
            if (c.lines.compare(at, 4, "ROOT") == 0) {
                expected += root;
                at += 3;
            } else if (c.lines[at] == '\n') {
                expected += "\r\n";
            } else {
                expected += c.lines[at];
            }
        }
        EXPECT_EQ(Contents(listing), expected);
    }
}

TEST(ArcFile, OneAndTwoMembers)
{
    CMembers members;
    members.Add("ONE.CMP", std::string(100, '1'));
    CArcFile one(71, members.Pointers(), 0x7FFFFFFF);
    EXPECT_EQ(one.AddMember(0), 2);
    std::string bytes;
    auto read = members.Write(one, bytes);
    EXPECT_EQ(bytes.size(), 195u);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].offset, 72);
    EXPECT_EQ(read[0].directoryName, "ONE.CMP");
    EXPECT_EQ(read[0].flags, 1) << "not compressed: its length is its own";
    EXPECT_EQ(read[0].data, std::string(100, '1'));
    struct stat st {};
    stat((members.Folder() / "ONE.CMP").c_str(), &st);
    EXPECT_EQ(read[0].time, static_cast<std::uint32_t>(st.st_mtime));

    CMembers two;
    // Written in 2100: past the signed 32 bits, inside the unsigned ones.
    two.Add("A.CMP", CompressedLooking(300), 4102444800);
    two.Add("A_member_name_of_13.CMP", "");
    two.Add(std::string(50, 'n') + ".CMP", "tail");
    CArcFile archive(71, two.Pointers(), 0x7FFFFFFF);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(archive.AddMember(i), 2);
    auto three = two.Write(archive, bytes);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].offset, 18 + 3 * 54);
    EXPECT_EQ(three[0].flags, 0) << "compressed: its lengths differ";
    EXPECT_EQ(three[0].time, 4102444800u);
    EXPECT_EQ(three[1].offset, 18 + 3 * 54 + 23 + 300);
    EXPECT_EQ(three[1].data, "");
    EXPECT_EQ(three[1].directoryName, "A_member_name_of_13.CMP");
    EXPECT_EQ(three[1].localName, "A_member_nam");
    EXPECT_EQ(three[2].directoryName, std::string(45, 'n'));
    EXPECT_EQ(three[2].data, "tail");
    EXPECT_EQ(bytes.size(), 18 + 3 * 54 + 3 * 23 + 300 + 0 + 4u);
}

TEST(ArcFile, AMemberCutAtTheCapacity)
{
    CMembers members;
    members.Add("FIRST.CMP", CompressedLooking(600));
    members.Add("SECOND.CMP", CompressedLooking(600));
    CArcFile archive(1, members.Pointers(), 1024 + 511);
    EXPECT_EQ(archive.AddMember(0), 2);
    EXPECT_EQ(archive.Size(), 695);
    EXPECT_EQ(archive.AddMember(1), 1);
    EXPECT_EQ(members[1].LastPieceSize(), 252);
    EXPECT_EQ(archive.AddMember(1), 0);
    std::string bytes;
    auto read = members.Write(archive, bytes);
    EXPECT_EQ(bytes.size(), 1024u);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].offset, 749);
    EXPECT_EQ(read[1].data.size(), 252u);
    EXPECT_EQ(read[1].flags, 2 | 4);
    EXPECT_EQ(read[1].data, CompressedLooking(600).substr(0, 252));
}

TEST(ArcFile, EmptyWritersBadIndicesAndTheDirectoryLimit)
{
    CMembers members;
    CArcFile none(71, members.Pointers(), 0x7FFFFFFF);
    std::string bytes = "not written";
    members.Write(none, bytes);
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(Raised<CInternalError>([&] { none.AddMember(0); }));

    members.Add("EMPTY.LOG", "");
    for (int i = 1; i < 0xFFFF; ++i)
        members.Pointers().Add(&members[0]);
    members.Pointers().Add(&members[0]);
    CArcFile many(71, members.Pointers(), 0x7FFFFFFF);
    for (int i = 0; i < 0xFFFF; ++i)
        ASSERT_EQ(many.AddMember(i), 2) << i;
    EXPECT_EQ(many.AddMember(0xFFFF), 0) << "the count has 16 bits";
    EXPECT_EQ(many.Count(), 0xFFFF);
}
