#include "PDFConverterProgram.h"

#include "PDFLibraryFolder.h"
#include "PDFMessages.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "IniFile.h"
#include "LibraryMessages.h"
#include "Process/Process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

using NObj::CUnicodeString;

std::chrono::milliseconds ConverterTimeout{120000};

namespace {

std::optional<CConverterPaths>& Paths()
{
    static std::optional<CConverterPaths> paths;
    return paths;
}

// Both ends of a pipe that already holds the input, closed in every case.
struct CInputPipe {
    int ends[2] = {-1, -1};
    ~CInputPipe()
    {
        for (int end : ends)
            if (end >= 0)
                close(end);
    }
    // The whole input fits the pipe, so the write never waits for the program.
    int Fill(const std::string& input)
    {
        if (pipe2(ends, O_CLOEXEC) != 0)
            return errno;
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const ssize_t written = write(ends[1], input.data(), input.size());
        if (written != static_cast<ssize_t>(input.size()))
            return written < 0 ? errno : EFBIG;
        close(ends[1]);
        ends[1] = -1;
        return 0;
    }
};

} // namespace

std::string ConverterArgument(const CUnicodeString& text)
{
    const NObj::CString bytes(text.Ptr(), 65001);
    return std::string(bytes.Ptr(), static_cast<size_t>(bytes.Length()));
}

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
    // The converter loads the system's library when its folder has no link to it.
    if (!NObj::FileSystem::AccessFile(paths.library, NObj::FileSystem::kExists))
        paths.library = CUnicodeString(PAPERLY_SYSTEM_GHOSTSCRIPT, 65001);
    return paths;
}

const CConverterPaths& GetConverterPaths()
{
    if (!Paths())
        Paths() = ReadConverterPaths(GetPDFLibraryFolder());
    return *Paths();
}

void SetConverterPaths(const CConverterPaths& paths)
{
    Paths() = paths;
}

int RunConverter(const CUnicodeString& program, const std::vector<std::string>& arguments,
                 const CUnicodeString& pdfPath, const std::string* input)
{
    if (!NObj::FileSystem::AccessFile(program, NObj::FileSystem::kExists))
        NObj::ThrowFileException(NObj::CFileException::fileNotFound, program);
    CInputPipe pipe;
    if (input) {
        if (const int error = pipe.Fill(*input))
            NObj::ThrowFileExceptionFromErrno(error, program);
    }
    Process::CProcess process;
    if (const int error = process.Start(ConverterArgument(program), arguments, {.input = input ? pipe.ends[0] : -1}))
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
