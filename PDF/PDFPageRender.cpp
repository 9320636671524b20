#include "PDFPageRender.h"

#include "PDFGeometry.h"
#include "PDFMessages.h"
#include "PDFTextExtractor.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "IniFile.h"
#include "LibraryMessages.h"
#include "Process/Process.h"

#include <dlfcn.h>
#include <optional>

using NObj::CUnicodeString;

std::chrono::milliseconds ConverterTimeout{120000};

namespace {

std::optional<CConverterPaths>& Paths()
{
    static std::optional<CConverterPaths> paths;
    return paths;
}

CUnicodeString LibraryFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ReadConverterPaths), &info) || !info.dli_fname)
        return NObj::FileSystem::GetEXEDir();
    CUnicodeString path(info.dli_fname, 65001);
    NObj::FileSystem::MakeFullPath(path);
    const int separator = NObj::FileSystem::FindLastSeparator(path);
    return separator < 0 ? path : path.Left(separator + 1);
}

std::string Utf8(const CUnicodeString& text)
{
    const NObj::CString bytes(text.Ptr(), 65001);
    return std::string(bytes.Ptr(), static_cast<size_t>(bytes.Length()));
}

} // namespace

CConverterPaths ReadConverterPaths(const CUnicodeString& libraryFolder)
{
    NObj::CIniFile ini(NObj::FileSystem::JoinPath(libraryFolder, u"SharedFiles.ini"));
    CUnicodeString value = ini.GetString(u"Folders", u"pdf2bmp", u".\\pdf2bmp");
    value.Trim();
    CConverterPaths paths;
    if (value.IsEmpty()) {
        paths.folder = libraryFolder;
    } else {
        NObj::FileSystem::UnifySeparators(value);
        paths.folder = value[0] == u'/' ? value : NObj::FileSystem::JoinPath(libraryFolder, value);
        NObj::FileSystem::MakeFullPath(paths.folder);
        paths.folder = NObj::FileSystem::CanonicalizePath(paths.folder);
    }
    paths.program = NObj::FileSystem::JoinPath(paths.folder, u"pdf2bmp");
    paths.library = NObj::FileSystem::JoinPath(paths.folder, u"libgs.so.10");
    return paths;
}

const CConverterPaths& GetConverterPaths()
{
    if (!Paths())
        Paths() = ReadConverterPaths(LibraryFolder());
    return *Paths();
}

void SetConverterPaths(const CConverterPaths& paths)
{
    Paths() = paths;
}

std::unique_ptr<CPDFImage> RenderPage(const CUnicodeString& pdfPath, int page, bool grey, int resolution)
{
    auto image = std::make_unique<CPDFImage>();
    const std::string dpi = std::to_string(resolution);
    const std::vector<std::string> arguments = {
        "/c:print",       "/s:" + Utf8(pdfPath), "/d:" + Utf8(image->GetFileName()),
        "/p:" + std::to_string(page), std::string("/f:") + (grey ? "bmpgray" : "bmp16m"),
        "/rx:" + dpi,     "/ry:" + dpi};
    const CConverterPaths& paths = GetConverterPaths();
    CheckConverterResult(RunConverter(paths.program, arguments, pdfPath), paths.library, pdfPath);
    return image;
}

int RunConverter(const CUnicodeString& program, const std::vector<std::string>& arguments,
                 const CUnicodeString& pdfPath)
{
    if (!NObj::FileSystem::AccessFile(program, NObj::FileSystem::kExists))
        NObj::ThrowFileException(NObj::CFileException::fileNotFound, program);
    Process::CProcess process;
    if (const int error = process.Start(Utf8(program), arguments))
        NObj::ThrowFileExceptionFromErrno(error, program);
    Process::CExit exit;
    if (!process.Wait(ConverterTimeout, exit)) {
        process.Kill();
        ThrowPDFCheck(ERR_PDF_UNKNOWN_ERROR, pdfPath);
    }
    return exit.exited ? static_cast<int8_t>(exit.code) : -100;
}

void CheckConverterResult(int exitCode, const CUnicodeString& library, const CUnicodeString& pdfPath)
{
    switch (exitCode) {
    case 0:
        return;
    case -1:
        PDF_STRUCTURE_ERROR();
    case -2:
        ThrowPDFCheck(NObj::ERR_CANT_LOAD_DLL, library);
    case -3:
        ThrowPDFCheck(ERR_PDF_INVALID_GSDLL_VERSION, library);
    case -4:
        ThrowPDFCheck(ERR_PDF_INVALID_PDF_FILE, pdfPath);
    case -5:
        ThrowPDFCheck(ERR_PDF_ENCRYPTED, pdfPath);
    case -6:
        NObj::ThrowMemoryException();
    case -7:
        ThrowPDFCheck(ERR_PDF_OPERATION_NOT_PERMITTED, pdfPath);
    default:
        ThrowPDFCheck(ERR_PDF_UNKNOWN_ERROR, pdfPath);
    }
}

IPDFImage* CPDFTextExtractor::GetPageImage(int page, bool grey)
{
    PDF_REQUIRE(page >= 0 && page < m_pageCount && page < m_pageInfos.Size());
    const int resolution = RoundHalfAwayFromZero(m_pageInfos[page]->resolution);
    if (!IsEncrypted() && page < m_imagePages.Size() && m_imagePages[page].isImagePage) {
        const CPDFImagePage& record = m_imagePages[page];
        // A picture that cannot be written directly is rendered instead.
        try {
            auto image = std::make_unique<CPDFFileImage>(this, record.imageObject, record.placedWidth,
                                                         record.placedHeight);
            if (image->SaveToFile(resolution))
                return image.release();
        } catch (NObj::CException* e) {
            e->Delete();
        }
    }
    return RenderPage(GetFilePath(), page, grey, resolution).release();
}
