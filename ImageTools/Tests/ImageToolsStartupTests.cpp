// Start-up of the image operations, the image-tools mode and the image logs,
// with a scratch registry and data folder.

#include "ImageLog.h"
#include "ImageTools.h"

#include "FileTestSupport.h"
#include "ImageLogTestSupport.h"

#include "Exceptions.h"
#include "NimboObjects.h"
#include "Setup.h"
#include "SystemSeam.h"
#include "Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

using NObj::CInternalError;
using NObj::CString;
using NObj::CUnicodeString;
using NObj::Testing::Caught;
using NObj::Testing::Text;

namespace {

bool TagsAre(int params, int marker, int source, int object)
{
    const CImageToolsTags& t = GetImageToolsTags();
    return t.imageParams == params && t.copyPageMarker == marker && t.sourceImage == source &&
           t.serializedObject == object;
}

TEST(ImageToolsStartUp, NothingIsSetBeforeStartUp)
{
    // In a fresh process, whatever ran before in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child process starts the test program anew and runs only this
    // test, so settings left by earlier tests are not there. A failed expectation in the child
    // would not reach the parent, so the whole condition is turned into the exit code, 0 for true.
    EXPECT_EXIT(std::exit(GetImageToolsMode() == 0 && TagsAre(0, 0, 0, 0) && GetImageLogOptionsKey().IsEmpty() &&
                                  GetCopyPageMarker().IsEmpty() && !ImageFileLog.IsOpen()
                              ? 0
                              : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST(ImageToolsStartUp, OnlyModeOneSetsTheTags)
{
    SetImageToolsMode(1);
    EXPECT_EQ(GetImageToolsMode(), 1);
    EXPECT_TRUE(TagsAre(32950, 32938, 32309, 32280));
    EXPECT_STREQ(GetCopyPageMarker().Ptr(), "ClearmontBinarCopyPage");

    // The new mode is stored before the call fails: the getter returns 2 afterwards, while the
    // tags and the marker keep the values of mode 1. The setting belongs to the process, so the
    // mode stays at 2 for tests that run later in it.
    EXPECT_TRUE(Caught<CInternalError>([] { SetImageToolsMode(2); }));
    EXPECT_EQ(GetImageToolsMode(), 2);
    EXPECT_TRUE(TagsAre(32950, 32938, 32309, 32280));
    EXPECT_STREQ(GetCopyPageMarker().Ptr(), "ClearmontBinarCopyPage");
    EXPECT_EQ(Text(CUnicodeString(GetImageToolsFilePrefix())), u"ImT");
}

TEST_F(ImageToolsSettings, StartUpKeepsTheKeyAsGiven)
{
    // A refused start-up changes nothing: not what an earlier one in this process set.
    const std::u16string key = Text(GetImageLogOptionsKey());
    const std::string source = GetImageSourceInformation().Ptr();
    EXPECT_TRUE(Caught<CInternalError>([] { InitializeImageTools(CUnicodeString(), CString("text")); }));
    EXPECT_EQ(Text(GetImageLogOptionsKey()), key);
    EXPECT_EQ(GetImageSourceInformation().Ptr(), source);
    EXPECT_FALSE(ImageFileLog.IsOpen());

    InitializeImageTools(u"Pixwell\\", CString("Pixwell 2.5.0"));
    // The key is not tidied: the given backslash stays and the separator is added behind it, which
    // makes two. The call without a trailing backslash below gives one.
    EXPECT_EQ(Text(GetImageLogOptionsKey()), u"Pixwell\\\\LogOptions");
    EXPECT_STREQ(GetImageSourceInformation().Ptr(), "Pixwell 2.5.0");
    EXPECT_EQ(GetImageToolsMode(), 1);
    EXPECT_TRUE(TagsAre(32950, 32938, 32309, 32280));
    EXPECT_TRUE(ImageFileLog.IsOpen() && ImageTraceLog.IsOpen() && DetectColorHistogramLog.IsOpen());
    ShutdownImageTools();
    EXPECT_FALSE(ImageFileLog.IsOpen());

    // Start-up works again after a shutdown and replaces the earlier key.
    InitializeImageTools(u"Pixwell", CString());
    EXPECT_EQ(Text(GetImageLogOptionsKey()), u"Pixwell\\LogOptions");
}

TEST_F(ImageToolsSettings, ALogWithoutItsSwitchWritesNothing)
{
    // Writing to a log that is not open is an error, whereas writing to an open log whose switch
    // is off is silently ignored, as the next lines show.
    EXPECT_TRUE(Caught<CInternalError>([] { ImageFileLog.Write(u"too early"); }));
    InitializeImageTools(u"Pixwell", CString());
    EXPECT_FALSE(ImageFileLog.IsEnabled());
    ImageFileLog.Write(u"skew ").WriteFormat(u"%5d", 12);
    // TearDown shuts the image tools down once more, so ShutdownImageTools has to bear a repeated
    // call.
    ShutdownImageTools();
    // Not even the folder may appear while all switches are off.
    EXPECT_FALSE(Exists("data/Pixwell"));
    // Close stored nothing: the setting still reads as its default.
    EXPECT_TRUE(Switch(u"ImageFileLog", true).Get());
    EXPECT_TRUE(Caught<CInternalError>([] { ImageFileLog.Write(u"too late"); }));
}

TEST_F(ImageToolsSettings, AnEnabledLogWritesItsSessionInAPrivateFolder)
{
    // The switches are set before start-up, because the logs are opened there, and the clock is
    // fixed before it too, because the start line carries the time.
    Switch(u"ImageFileLog").Set(true);
    Switch(u"ImageTraceLog").Set(true);
    FixClock();
    InitializeImageTools(u"Pixwell", CString());
    EXPECT_TRUE(ImageFileLog.IsEnabled());
    // The file is read while the log is still open, so the start line must be on disk by now and
    // not wait for the close.
    EXPECT_EQ(LogText("ImageLog.txt"), u"\r\nImageFileLog start session at 03/14/24\t09:26:53\r\n\r\n");
    // %8.3f pads 1.500 to eight characters, so with the blank after the word four blanks stand in
    // front of it in the file.
    ImageFileLog.Write(u"angle ").WriteFormat(u"%8.3f|%d", 1.5, -3);
    ImageTraceLog.Write(u"nowhere");
    ShutdownImageTools();

    EXPECT_EQ(LogText("ImageLog.txt"), u"\r\nImageFileLog start session at 03/14/24\t09:26:53\r\n\r\n"
                                       u"angle    1.500|-3"
                                       u"\r\nImageFileLog finish session at 03/14/24\t09:26:53\r\n\r\n");
    struct stat st {};
    ASSERT_EQ(stat(Path("data/Pixwell").c_str(), &st), 0);
    // The mask leaves only the permission bits. 0700 gives the owner full access and nobody else
    // any.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The trace log has only its switch; the disabled logs wrote nothing.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Path("data/Pixwell")))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"ImageLog.txt"});
}

TEST_F(ImageToolsSettings, AFullLogMovesAsideAndANewOneBegins)
{
    // This is 262143 bytes, one short of the limit of 0x40000.
    const std::string almostFull(0x40000 - 1, 'x');
    std::filesystem::create_directories(Path("data/Pixwell"));
    WriteBytes("data/Pixwell/ImageCalcDustLog.txt", almostFull);
    WriteBytes("data/Pixwell/ImageCalcDustLog.txt.1", "older");
    Switch(u"ImageCalcDustLog").Set(true);
    FixClock();

    // Below the limit the start line is appended.
    InitializeImageTools(u"Pixwell", CString());
    // The size is tested before a write and not against the result, so the start line may carry
    // the file past the limit.
    const std::string grown = ReadBytes("data/Pixwell/ImageCalcDustLog.txt");
    EXPECT_GT(grown.size(), almostFull.size());
    EXPECT_TRUE(grown.compare(0, almostFull.size(), almostFull) == 0);
    EXPECT_EQ(ReadBytes("data/Pixwell/ImageCalcDustLog.txt.1"), "older");

    // Now at the limit: the file moves aside, over the older one, and the
    // text starts a new file.
    ImageCalcDustLog.Write(u"histogram");
    EXPECT_TRUE(ReadBytes("data/Pixwell/ImageCalcDustLog.txt.1") == grown);
    // LogText accepts the new file only with a byte-order mark, so the mark must be written again.
    // The start line is not repeated, and the finish line later goes to this new file.
    EXPECT_EQ(LogText("ImageCalcDustLog.txt"), u"histogram");
    ShutdownImageTools();
    EXPECT_EQ(LogText("ImageCalcDustLog.txt"),
              u"histogram\r\nImageCalcDustLog finish session at 03/14/24\t09:26:53\r\n\r\n");
}

TEST_F(ImageToolsSettings, AFailingWriteIsDropped)
{
    // A folder where the file should be: every write fails, and none is reported.
    std::filesystem::create_directories(Path("data/Pixwell/DetectColorHistogramLog.txt"));
    Switch(u"DetectColorHistogramLog").Set(true);
    InitializeImageTools(u"Pixwell", CString());
    // Any exception from these calls would fail the test. The second write shows that the log
    // still takes text quietly after a first failure.
    DetectColorHistogramLog.Write(u"colours");
    DetectColorHistogramLog.Write(u"again");
    ShutdownImageTools();
    EXPECT_TRUE(std::filesystem::is_directory(Path("data/Pixwell/DetectColorHistogramLog.txt")));
}

} // namespace
