// The library as a module: start-up, the shared facade, the private heap
// that every call makes current, and the lists of open and save formats.
#include "DebugOptions.h"
#include "FileFormats.h"
#include "ImageHeap.h"
#include "ImageTools.h"
#include "PixwellMessages.h"
#include "PixwellModule.h"
#include "SourceImageInfo.h"

#include "PixwellTestSupport.h"

#include "Exceptions.h"
#include "Object.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using NObj::CArray;
using NObj::CInternalError;
using NObj::CMemoryManagerSwitcher;
using NObj::CPtr;
using NObj::CUnicodeString;
using NObj::Testing::Caught;
using NObj::Testing::Text;
using PixwellTesting::CCountingManager;

namespace {

CPtr<IPixwell> Facade()
{
    return NObj::CreateObject<IPixwell>(u"Pixwell");
}

class PixwellModule : public PixwellTesting::CLibraryTest {
protected:
    void TearDown() override
    {
        PixwellModuleShutdown();
        CLibraryTest::TearDown();
    }
};

TEST_F(PixwellModule, StartUpSetsTheModeAndLoadsThePdfLibraryBesideTheModule)
{
    // A folder without the PDF library: start-up goes on.
    PixwellModuleStartup(UPath(""));
    EXPECT_EQ(Facade()->GetImageToolsMode(), 1);
    EXPECT_STREQ(GetImageSourceInformation().Ptr(), "Pixwell\r\nFileVersion: 6.5.0.145");
    EXPECT_EQ(Text(GetImageLogOptionsKey()), u"Pixwell\\LogOptions");

    EXPECT_EQ(dlopen(PDF_STAND_IN_DIR "/PDF.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    PixwellModuleStartup(NObj::Testing::U(PDF_STAND_IN_DIR "/"));
    void* pdf = dlopen(PDF_STAND_IN_DIR "/PDF.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(pdf, nullptr);
    dlclose(pdf);
}

TEST_F(PixwellModule, TheFacadeIsOneObjectWithTheModulesSettings)
{
    const CPtr<IPixwell> first = Facade();
    const CPtr<IPixwell> second = Facade();
    EXPECT_EQ(first.Get(), second.Get());

    EXPECT_EQ(first->GetMaxMemoryTempFileSize(), 2097152);
    first->SetMaxMemoryTempFileSize(-1);
    EXPECT_EQ(second->GetMaxMemoryTempFileSize(), -1);
    first->SetMaxMemoryTempFileSize(2097152);
}

TEST(PixwellDebugOptions, AreOffUnlessSetPerUserBelowTheLibrarysSection)
{
    const std::pair<NObj::CCacheSetup<bool>*, const char16_t*> switches[] = {
        {&DebugOptions::AlwaysRecalculateParameters, u"Final_AlwaysRecalculateParameters"},
        {&DebugOptions::NeverPutTempFilesInMemory, u"Final_NeverPutTempFilesInMemory"},
        {&DebugOptions::DontDetectTextBackgroundColors, u"Final_DontDetectTextBackgroundColors"},
        {&DebugOptions::ShowFullColorBitmap, u"Final_ShowFullColorBitmap"},
        {&DebugOptions::DontUsePreprocessFilter, u"Final_DontUsePreprocessFilter"},
        {&DebugOptions::DontAdjustColoristic, u"Final_DontAdjustColoristic"},
        {&DebugOptions::AlwaysDivideMultipleRequest, u"Final_AlwaysDivideMultipleRequest"},
        {&DebugOptions::UseJpeg6Compression, u"Final_UseJpeg6Compression"},
        {&DebugOptions::DontSavePdfText, u"Final_DontSavePdfText"},
    };
    for (const auto& [setting, name] : switches) {
        EXPECT_EQ(Text(setting->ValueName()), name);
        EXPECT_EQ(Text(setting->KeyPath()), u"Pixwell\\DebugOptions");
        EXPECT_EQ(setting->SetupType(), NObj::stUserApplication);
        EXPECT_FALSE(setting->Default());
    }
}

class ImageHeap : public PixwellTesting::CLibraryTest {};

TEST_F(ImageHeap, LivesWhileACallIsInsideOrALastingObjectHoldsIt)
{
    ASSERT_EQ(GetImageHeapUseCount(), 0);
    EXPECT_FALSE(GetImageHeap().IsCreated());
    {
        CImageHeapSwitcher scope;
        EXPECT_TRUE(GetImageHeap().IsCreated());
        EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), &GetImageHeap());
    }
    EXPECT_FALSE(GetImageHeap().IsCreated());
    EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), nullptr);

    CPtr<CSourceImageInfo> info = CreateSourceImageInfo();
    EXPECT_EQ(GetImageHeapUseCount(), 1);
    EXPECT_TRUE(GetImageHeap().IsCreated());
    if (!NOBJ_TEST_SANITIZED)
        EXPECT_GT(GetImageHeap().BlockCount(), 0);
    // A call while the object lives leaves the heap to the object.
    EXPECT_EQ(info->GetSourceNumber(), -1);
    EXPECT_EQ(GetImageHeapUseCount(), 1);

    info = nullptr;
    EXPECT_EQ(GetImageHeapUseCount(), 0);
    EXPECT_FALSE(GetImageHeap().IsCreated());
    EXPECT_EQ(GetImageHeap().BlockCount(), 0);

    // A block that outlives the scope it was made in stays valid after the
    // heap is given back.
    int* block = nullptr;
    {
        CImageHeapSwitcher scope;
        block = new int[4]{1, 2, 3, 4};
    }
    EXPECT_FALSE(GetImageHeap().IsCreated());
    block[3] += 3;
    EXPECT_EQ(block[3], 7);
    delete[] block;
    EXPECT_EQ(GetImageHeap().BlockCount(), 0);
}

TEST_F(ImageHeap, TheCallersManagerServesWhatTheCallerKeeps)
{
    SKIP_WHEN_OPERATOR_NEW_IS_REPLACED();
    CCountingManager caller;
    // Full, so that the extensions make it grow.
    CArray<CUnicodeString> extensions;
    for (int i = 0; i < 8; ++i)
        extensions.Add(CUnicodeString(u"old"));
    const CPtr<IPixwell> pixwell = Facade();
    CUnicodeString description;
    {
        CMemoryManagerSwitcher switcher(&caller);
        pixwell->GetOpenFormat(2, description, extensions);
    }
    EXPECT_EQ(extensions.Size(), 11);
    EXPECT_EQ(NObj::ManagerOfBlock(extensions.Data()), &caller);
    EXPECT_GT(caller.allocations, 0);
    EXPECT_EQ(GetImageHeap().BlockCount(), 0);
}

TEST_F(ImageHeap, AnEntryFromInsideKeepsTheCallerAndAnExceptionRestoresIt)
{
    CCountingManager caller;
    CMemoryManagerSwitcher switcher(&caller);
    const CPtr<IPixwell> pixwell = Facade();
    {
        CImageHeapSwitcher entry;
        EXPECT_EQ(GetCallerMemoryManager(), &caller);
        EXPECT_EQ(GetDefaultMemoryManager(), nullptr);
        pixwell->GetMaxMemoryTempFileSize();
        EXPECT_EQ(GetCallerMemoryManager(), &caller);
        EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), &GetImageHeap());
    }
    EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), &caller);
    // Outside the heap's scope nobody may ask for either manager.
    EXPECT_TRUE(Caught<CInternalError>([] { GetCallerMemoryManager(); }));
    EXPECT_TRUE(Caught<CInternalError>([] { GetDefaultMemoryManager(); }));

    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetImageTypeDescription(37); }));
    EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), &caller);
    EXPECT_EQ(GetImageHeapUseCount(), 0);
}

class Formats : public PixwellTesting::CLibraryTest {};

struct COpenCase {
    int index;
    const char16_t* description;
    std::vector<std::u16string> extensions;
};

TEST_F(Formats, OpenFormatsAppendTheirExtensionsToTheCallersArray)
{
    const COpenCase cases[] = {
        {0, u"Bitmap Files", {u"bmp"}},
        {1, u"DCX Files", {u"dcx"}},
        {2, u"JPEG Files", {u"jpg", u"jpeg", u"jfif"}},
        {3, u"JPEG-2000 Files", {u"jp2", u"j2c"}},
        {4, u"PCX Files", {u"pcx"}},
        {5, u"PNG Files", {u"png"}},
        {6, u"TIFF Files", {u"tif", u"tiff"}},
        {7, u"PDF Files", {u"pdf"}},
    };
    const CPtr<IPixwell> pixwell = Facade();
    ASSERT_EQ(pixwell->GetOpenFormatCount(), 8);
    for (const COpenCase& c : cases) {
        SCOPED_TRACE(c.index);
        CArray<CUnicodeString> extensions;
        extensions.Add(CUnicodeString(u"x"));
        extensions.Add(CUnicodeString(u"y"));
        CUnicodeString description;
        pixwell->GetOpenFormat(c.index, description, extensions);
        EXPECT_EQ(Text(description), c.description);
        std::vector<std::u16string> got;
        for (const CUnicodeString& e : extensions)
            got.push_back(Text(e));
        std::vector<std::u16string> expected = {u"x", u"y"};
        expected.insert(expected.end(), c.extensions.begin(), c.extensions.end());
        EXPECT_EQ(got, expected);
    }
    CArray<CUnicodeString> extensions;
    CUnicodeString description;
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetOpenFormat(8, description, extensions); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetOpenFormat(-1, description, extensions); }));
}

struct CSaveCase {
    const char16_t* description;
    const char16_t* extension;
    int type;
};

TEST_F(Formats, SaveFormatsOfferNoBlackAndWhiteJpegAndNoColourPcx)
{
    const CSaveCase cases[24] = {
        {u"Bitmap, Black and White", u"bmp", 1},
        {u"Bitmap, Gray", u"bmp", 2},
        {u"Bitmap, Color", u"bmp", 3},
        {u"JPEG, Gray", u"jpg", 7},
        {u"JPEG, Color", u"jpg", 8},
        {u"JPEG-2000, Gray", u"jp2", 32},
        {u"JPEG-2000, Color", u"jp2", 33},
        {u"PCX, Black and White", u"pcx", 9},
        {u"PCX, Gray", u"pcx", 10},
        {u"PNG, Black and White", u"png", 12},
        {u"PNG, Gray", u"png", 13},
        {u"PNG, Color", u"png", 14},
        {u"TIFF, Black and White, Unpacked", u"tif", 15},
        {u"TIFF, Black and White, Group3", u"tif", 16},
        {u"TIFF, Black and White, Group4", u"tif", 18},
        {u"TIFF, Black and White, Packbits", u"tif", 19},
        {u"TIFF, Black and White, ZIP compression", u"tif", 28},
        {u"TIFF, Gray, Unpacked", u"tif", 20},
        {u"TIFF, Gray, Packbits", u"tif", 21},
        {u"TIFF, Gray, JPEG compression", u"tif", 22},
        {u"TIFF, Gray, ZIP compression", u"tif", 29},
        {u"TIFF, Color, Unpacked", u"tif", 24},
        {u"TIFF, Color, JPEG compression", u"tif", 26},
        {u"TIFF, Color, ZIP compression", u"tif", 30},
    };
    const CPtr<IPixwell> pixwell = Facade();
    ASSERT_EQ(pixwell->GetSaveFormatCount(), 24);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        CUnicodeString description, extension;
        int type = 0;
        pixwell->GetSaveFormat(i, description, extension, type);
        EXPECT_EQ(Text(description), cases[i].description);
        EXPECT_EQ(Text(extension), cases[i].extension);
        EXPECT_EQ(type, cases[i].type);
        // Every offered type is described as it is offered.
        EXPECT_EQ(Text(pixwell->GetImageTypeDescription(type)), cases[i].description);
    }
    CUnicodeString description, extension;
    int type = 0;
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetSaveFormat(24, description, extension, type); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CSaveFileFormat(MSG_IMG_PDF_FORMAT, CUnicodeString(u"x"), 37); }));
}

TEST_F(Formats, TypesAreDescribedFromZeroToThirtySix)
{
    const CPtr<IPixwell> pixwell = Facade();
    EXPECT_EQ(Text(pixwell->GetImageTypeDescription(0)), u"Unknown image format");
    EXPECT_EQ(Text(pixwell->GetImageTypeDescription(31)), u"PDF");
    EXPECT_EQ(Text(pixwell->GetImageTypeDescription(17)), u"TIFF, Black and White, Group3Fax");
    EXPECT_EQ(Text(pixwell->GetImageTypeDescription(36)), u"Color Tiff LZW-compression");
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetImageTypeDescription(37); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetImageTypeDescription(-1); }));

    // PDF input is multi-page but has no colour class of a raster type.
    EXPECT_TRUE(pixwell->IsMultipageType(31));
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetColorClass(31); }));
    EXPECT_EQ(pixwell->GetColorClass(26), ccColor);
    EXPECT_EQ(pixwell->GetColorClass(13), ccGrey);
    EXPECT_FALSE(pixwell->IsMultipageType(8));
    EXPECT_TRUE(pixwell->IsMultipageType(4));
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->IsMultipageType(0); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { pixwell->GetColorClass(37); }));
}

} // namespace
