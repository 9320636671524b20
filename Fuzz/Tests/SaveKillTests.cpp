// Saves killed at random moments: a child saves one kind of file in a loop,
// version after version, and is killed with SIGKILL; the file on disk must
// open as the last version saved or the one being saved, and the replacement
// the killed save left must be gone once the next child has saved.

#include "FormFuzzSupport.h"

#include "FormBlockBase.h"
#include "FormFile.h"
#include "QWDataParser.h"

#include "ImageFuzzSupport.h"
#include "PixelFormat.h"

#include "Exceptions.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using NObj::CUnicodeString;

constexpr int kKillsPerKind = 45;

std::string Folder()
{
    return Fuzzing::Folder() + "/kill";
}

CUnicodeString U(const std::string& path)
{
    return CUnicodeString(path.c_str(), 65001);
}

std::u16string VersionText(int version)
{
    const std::string digits = std::to_string(version);
    return u"v" + std::u16string(digits.begin(), digits.end());
}

int VersionOf(const std::u16string& text)
{
    return text.size() > 1 && text[0] == u'v' ? std::atoi(std::string(text.begin() + 1, text.end()).c_str()) : -1;
}

std::u16string Text(const CUnicodeString& text)
{
    return std::u16string(text.Ptr(), size_t(text.Length()));
}

void OpenSample(CFormFile& form)
{
    ASSERT_TRUE(form.Open(U(FUZZ_SAMPLES_DIR "/Sample.mptd"), false));
}

// One kind of file: how a version is saved, and which version the file on
// disk holds (-1 when it does not open).
struct CKind {
    const char* name;
    std::string file;
    std::function<void()> prepare; // before the first child, in the test
    std::function<void(int)> save; // in the child
    std::function<int()> read;     // in the test
};

// The form every child saves from, made before the child starts.
CFormFile& SavedForm()
{
    static CFormFile form;
    return form;
}

IBlock* FirstField(CFormFile& form)
{
    return form.GetDocumentPage(0).GetLayout()->GetBlocks()->GetAt(0);
}

// The multi-page writer's version is the number of pages: the first save
// writes one, every later one appends one.
constexpr int kTiffWidth = 64, kTiffHeight = 16;

void AppendTiffPage(const std::string& path, int version)
{
    const NObj::CPtr<CFileObject> file = CreateDiskFileObject(U(path));
    std::unique_ptr<CImageFile> image(
        version <= 1 ? CreateImageFileForWriting(file, PF_BlackWhite, IFF_TIFF, IC_CCITTFax4, kTiffWidth, kTiffHeight,
                                                 DefaultResolution(), 1, 1)
                     : CreateImageFileForAppend(file, PF_BlackWhite, IFF_TIFF, IC_CCITTFax4, kTiffWidth, kTiffHeight,
                                                DefaultResolution(), 1, 1));
    std::vector<uint8_t> pixels(size_t(kTiffWidth / 8 * kTiffHeight), 0);
    pixels[size_t(version % int(pixels.size()))] = 0x80;
    if (!Fuzzing::WritePage(*image, pixels))
        std::_Exit(6);
}

int TiffPages(const std::string& path)
{
    int pages = 0;
    try {
        const NObj::CPtr<CFileObject> file = CreateDiskFileObject(U(path));
        std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, PF_BlackWhite, false));
        for (; image; ++pages) {
            if (image->width != kTiffWidth || image->height != kTiffHeight)
                return -1;
            image.reset(image->OpenNextPage(PF_BlackWhite, false));
        }
    } catch (NObj::CException* e) {
        e->Delete();
        return -1;
    }
    return pages;
}

std::vector<CKind> Kinds()
{
    const std::string folder = Folder();
    return {
        {"qwdata", folder + "/data.qwdata",
         [] {
             OpenSample(SavedForm());
             SavedForm().SetMode(CFormFile::modeFilling);
             // Large: the write takes many blocks.
             std::u16string big(400000, u'x');
             SavedForm().GetDocumentPage(0).GetLayout()->GetBlocks()->GetAt(2)->SetText(CUnicodeString(big.c_str()), 0);
         },
         [folder](int version) {
             FirstField(SavedForm())->SetText(CUnicodeString(VersionText(version).c_str()), 0);
             SavedForm().WriteQWDataFile(U(folder + "/data.qwdata"));
         },
         [folder] {
             CFormFile form;
             OpenSample(form);
             form.SetMode(CFormFile::modeFilling);
             CQWDataParser parser;
             if (parser.LoadData(U(folder + "/data.qwdata"), form) < 0)
                 return -1;
             return VersionOf(Text(FirstField(form)->GetText()));
         }},
        {"package", folder + "/form.mptd", [] { OpenSample(SavedForm()); },
         [folder](int version) {
             SavedForm().SetFormDescription(CUnicodeString(VersionText(version).c_str()));
             SavedForm().SaveMptd(U(folder + "/form.mptd"));
         },
         [folder] {
             CFormFile form;
             return form.Open(U(folder + "/form.mptd"), false) ? VersionOf(Text(form.GetFormDescription())) : -1;
         }},
        {"native", folder + "/form.qwf",
         [] {
             OpenSample(SavedForm());
             SavedForm().SetMode(CFormFile::modeFilling);
         },
         [folder](int version) {
             FirstField(SavedForm())->SetText(CUnicodeString(VersionText(version).c_str()), 0);
             SavedForm().WriteBinary(U(folder + "/form.qwf"));
         },
         [folder] {
             CFormFile form;
             return form.Open(U(folder + "/form.qwf"), false) ? VersionOf(Text(FirstField(form)->GetText())) : -1;
         }},
        {"multi-page TIFF", folder + "/pages.tif", [] {},
         [folder](int version) { AppendTiffPage(folder + "/pages.tif", version); },
         [folder] { return TiffPages(folder + "/pages.tif"); }},
        {"registry", Fuzzing::Folder() + "/registry", [] {},
         [](int version) {
             NRegistry::CKey key;
             if (key.Create(NRegistry::ERoot::CurrentUser, u"Software\\Kill") != NRegistry::EStatus::Ok ||
                 key.WriteString(u"Version", VersionText(version)) != NRegistry::EStatus::Ok)
                 std::_Exit(3);
         },
         [] {
             NRegistry::CKey key;
             std::u16string text;
             if (key.Open(NRegistry::ERoot::CurrentUser, u"Software\\Kill", NRegistry::EAccess::Read) !=
                     NRegistry::EStatus::Ok ||
                 key.ReadString(u"Version", text) != NRegistry::EStatus::Ok)
                 return -1;
             return VersionOf(text);
         }},
    };
}

// What lies beside the file in its folder but the other kinds' files: the
// replacements a killed save left. The registry is a database in a folder
// of its own, which recovers its own journal.
std::vector<std::string> Leftovers(const CKind& kind)
{
    std::vector<std::string> names;
    const std::filesystem::path file(kind.file);
    if (std::filesystem::is_directory(file))
        return names;
    const std::string stem = file.filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != stem && name.find(stem) != std::string::npos)
            names.push_back(name);
    }
    return names;
}

struct CChild {
    pid_t pid = -1;
    int progress = -1; // read end: the versions the child finished
};

// A child that saves first + 1, first + 2, ... and reports each as done.
CChild StartSaver(const CKind& kind, int first)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        try {
            for (int version = first + 1;; ++version) {
                kind.save(version);
                if (write(fds[1], &version, sizeof version) != sizeof version)
                    std::_Exit(4);
            }
        } catch (...) {
        }
        std::_Exit(5);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// The next version the child reports; -1 when it ended.
int NextDone(const CChild& child)
{
    int version = -1;
    return read(child.progress, &version, sizeof version) == sizeof version ? version : -1;
}

class SaveKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fuzzing::SetUpForms();
        std::filesystem::create_directories(Folder());
    }
};

TEST_F(SaveKill, EveryFileIsTheOldOrTheNewVersion)
{
    const unsigned seed = std::getenv("PAPERLY_KILL_SEED") ? unsigned(std::atoi(std::getenv("PAPERLY_KILL_SEED")))
                                                           : std::random_device{}();
    SCOPED_TRACE("PAPERLY_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    int kills = 0;
    for (const CKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        kind.prepare();
        int onDisk = 1;
        kind.save(onDisk);
        ASSERT_EQ(kind.read(), onDisk);
        // How long one save takes: kills land anywhere within one.
        const auto begin = std::chrono::steady_clock::now();
        kind.save(++onDisk);
        const auto oneSave = std::chrono::steady_clock::now() - begin;
        ASSERT_EQ(kind.read(), onDisk);
        for (int round = 0; round < kKillsPerKind; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::vector<std::string> before = Leftovers(kind);
            CChild child = StartSaver(kind, onDisk);
            int done = NextDone(child);
            ASSERT_EQ(done, onDisk + 1);
            // The first save of the child removed what the killed one left.
            for (const std::string& name : before)
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(kind.file).parent_path() / name)) << name;
            for (int more = int(random() % 3); more > 0; --more)
                done = NextDone(child);
            const auto at = std::chrono::steady_clock::now() +
                            std::chrono::nanoseconds(random() % uint64_t(oneSave.count() + 1));
            while (std::chrono::steady_clock::now() < at) {
            }
            kill(child.pid, SIGKILL);
            int status = 0;
            waitpid(child.pid, &status, 0);
            ++kills;
            for (int reported; (reported = NextDone(child)) > 0;)
                done = reported;
            close(child.progress);
            const int found = kind.read();
            ASSERT_TRUE(found == done || found == done + 1) << "on disk " << found << ", last saved " << done;
            onDisk = found;
        }
        // An undisturbed save leaves nothing beside the file.
        kind.save(onDisk + 1);
        EXPECT_EQ(kind.read(), onDisk + 1);
        EXPECT_TRUE(Leftovers(kind).empty()) << Leftovers(kind)[0];
    }
    EXPECT_GE(kills, 200);
}

} // namespace
