#pragma once
// Helpers of the format tests: opening a file as its format class, and
// Debian's python3-pil as the independent decoder of the files we write.

#include "ImageTestSupport.h"
#include "TestPumps.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "ImageMessages.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace ImageTesting {

// The file opened for reading, as the format class T it must be.
template <class T>
std::unique_ptr<T> OpenAs(const NObj::CPtr<CFileObject>& file, int pixelFormat = 0)
{
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, pixelFormat, false));
    auto* typed = dynamic_cast<T*>(image.get());
    EXPECT_NE(typed, nullptr);
    if (typed)
        image.release();
    return std::unique_ptr<T>(typed);
}

inline bool HavePythonPil()
{
    return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// The pixels of an image file in PIL's mode "L" or "RGB", top line first;
// 16-bit grey by its high byte. Empty when PIL cannot read the file.
inline TBytes DecodeWithPil(const std::filesystem::path& path, const std::string& mode)
{
    const std::string script = "import sys\n"
                               "from PIL import Image\n"
                               "im = Image.open(sys.argv[1])\n"
                               "if im.mode.startswith('I'):\n"
                               "    im = Image.frombytes('L', im.size, bytes(v >> 8 for v in im.getdata()))\n"
                               "sys.stdout.buffer.write(im.convert(sys.argv[2]).tobytes())\n";
    return CommandOutput("/usr/bin/python3 -c \"" + script + "\" '" + path.string() + "' " + mode);
}

// What opening a file and reading every page of it raised: the check error
// with the kind it names (the "not supported" error's %1), or another
// exception.
struct CRefusal {
    const NObj::CError* error = nullptr;
    std::u16string kind;
    bool otherException = false;
};

inline CRefusal RefusalOf(const NObj::CPtr<CFileObject>& file)
{
    CRefusal refusal;
    try {
        std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 0, false));
        while (image) {
            RunToBytes(image->CreateReadPump(0, 0));
            image.reset(image->OpenNextPage(0, false));
        }
    } catch (NObj::CCheckException* e) {
        refusal.error = &e->Error();
        if (refusal.error == &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE)
            refusal.kind = NObj::Testing::Text(e->Param(1));
        e->Delete();
    } catch (NObj::CException* e) {
        refusal.otherException = true;
        e->Delete();
    }
    return refusal;
}

// The "not supported" kind as the error names it.
inline std::u16string Kind(const NObj::CMessage& feature, int number = 0)
{
    return NObj::Testing::Text(FeatureText(feature, number));
}

} // namespace ImageTesting
