// pdf2bmp: renders one page of a PDF file into a BMP file through
// Ghostscript's library, loaded from the program's own folder. Its exit
// code is what the PDF library reads:
//    0 the page was written       -4 not a PDF file, damaged, or no such page
//   -1 bad command line           -5 the document needs a password
//   -2 the library did not load   -6 out of memory
//   -3 the library is too old     -100 anything else

#include "ConverterOptions.h"

#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

enum : int {
    kDone = 0,
    kBadCommandLine = -1,
    kLibraryNotLoaded = -2,
    kLibraryTooOld = -3,
    kNotPdf = -4,
    kNeedsPassword = -5,
    kOutOfMemory = -6,
    kOtherFailure = -100,
};

constexpr long kLowestRevision = 10000;
constexpr rlim_t kAddressSpace = rlim_t(2) << 30;
// What the interpreter says is kept to this size: only a password question
// is looked for in it.
constexpr size_t kMessageLimit = 1 << 16;

struct CGhostscript {
    PFN_gsapi_revision revision = nullptr;
    PFN_gsapi_new_instance newInstance = nullptr;
    PFN_gsapi_delete_instance deleteInstance = nullptr;
    PFN_gsapi_set_stdio set_stdio = nullptr;
    PFN_gsapi_set_arg_encoding setArgEncoding = nullptr;
    PFN_gsapi_init_with_args initWithArgs = nullptr;
    PFN_gsapi_exit exit = nullptr;
};

std::string ProgramFolder()
{
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (n <= 0)
        return std::string();
    const std::string self(path.data(), static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

template <class T>
bool Resolve(void* library, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(library, name));
    return function != nullptr;
}

bool LoadGhostscript(CGhostscript& gs)
{
    // By absolute path: never a library of the search path.
    const std::string folder = ProgramFolder();
    void* library = folder.empty() ? nullptr : dlopen((folder + "libgs.so.10").c_str(), RTLD_NOW | RTLD_LOCAL);
    return library && Resolve(library, "gsapi_revision", gs.revision) &&
           Resolve(library, "gsapi_new_instance", gs.newInstance) &&
           Resolve(library, "gsapi_delete_instance", gs.deleteInstance) &&
           Resolve(library, "gsapi_set_stdio", gs.set_stdio) &&
           Resolve(library, "gsapi_set_arg_encoding", gs.setArgEncoding) &&
           Resolve(library, "gsapi_init_with_args", gs.initWithArgs) && Resolve(library, "gsapi_exit", gs.exit);
}

// Blanks, then "%PDF-", within the first 2048 bytes, as the PDF library's
// own test: anything else could be run as PostScript.
bool StartsAsPdf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    char head[2048];
    file.read(head, sizeof head);
    const std::string text(head, static_cast<size_t>(file.gcount()));
    const size_t start = text.find_first_not_of(" \t\r\n\f");
    return start != std::string::npos && text.compare(start, 5, "%PDF-") == 0;
}

// A BMP file of at least its two headers.
bool WroteBmp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file || file.tellg() < 54)
        return false;
    file.seekg(0);
    char signature[2];
    file.read(signature, 2);
    return file && signature[0] == 'B' && signature[1] == 'M';
}

// The interpreter formats "%d" in an output file name: a literal "%" is doubled.
std::string OutputFileOption(const std::string& path)
{
    std::string option = "-sOutputFile=";
    for (char c : path) {
        option += c;
        if (c == '%')
            option += '%';
    }
    return option;
}

int NoInput(void*, char*, int)
{
    return 0;
}

int KeepMessage(void* handle, const char* text, int length)
{
    auto* messages = static_cast<std::string*>(handle);
    if (messages->size() < kMessageLimit)
        messages->append(text, std::min<size_t>(static_cast<size_t>(length), kMessageLimit - messages->size()));
    return length;
}

bool AskedForPassword(std::string messages)
{
    std::transform(messages.begin(), messages.end(), messages.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return messages.find("password") != std::string::npos;
}

int Render(const CGhostscript& gs, const CConverterOptions& options, const std::string& password)
{
    void* instance = nullptr;
    std::string messages;
    if (gs.newInstance(&instance, &messages) < 0)
        return kOtherFailure;
    // A page's messages go to the buffer, and nothing is read from ours.
    gs.set_stdio(instance, NoInput, KeepMessage, KeepMessage);
    gs.setArgEncoding(instance, GS_ARG_ENCODING_UTF8);
    const std::string page = std::to_string(options.page + 1);
    std::vector<std::string> arguments = {
        "pdf2bmp",
        "-dSAFER",
        "-dBATCH",
        "-dNOPAUSE",
        "-sDEVICE=" + options.device,
        "-r" + std::to_string(options.resolutionX) + "x" + std::to_string(options.resolutionY),
        OutputFileOption(options.target),
        "-dFirstPage=" + page,
        "-dLastPage=" + page,
    };
    if (options.passwordOnInput)
        arguments.push_back("-sPDFPassword=" + password);
    // A name starting with "-" or "@" would be read as options.
    arguments.push_back(options.source[0] == '/' ? options.source : "./" + options.source);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    std::remove(options.target.c_str());
    int code = gs.initWithArgs(instance, static_cast<int>(argv.size()), argv.data());
    const int exitCode = gs.exit(instance);
    if (code == 0 || code == gs_error_Quit)
        code = exitCode;
    gs.deleteInstance(instance);

    if (code == gs_error_VMerror)
        return kOutOfMemory;
    if ((code == 0 || code == gs_error_Quit) && WroteBmp(options.target))
        return kDone;
    std::remove(options.target.c_str());
    if (code == 0 || code == gs_error_Quit)
        return AskedForPassword(messages) ? kNeedsPassword : kNotPdf;
    // The interpreter's own errors: the file does not read as a PDF.
    return code < 0 && code > gs_error_Fatal ? kNotPdf : kOtherFailure;
}

int Run(int argc, char** argv)
{
    // A hostile file gets no more memory than this.
    const rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);

    CConverterOptions options;
    if (!ParseConverterOptions(argc, argv, options))
        return kBadCommandLine;
    std::string password;
    if (options.passwordOnInput)
        std::getline(std::cin, password);
    CGhostscript gs;
    if (!LoadGhostscript(gs))
        return kLibraryNotLoaded;
    gsapi_revision_t revision{};
    if (gs.revision(&revision, sizeof revision) != 0 || revision.revision < kLowestRevision)
        return kLibraryTooOld;
    if (!StartsAsPdf(options.source))
        return kNotPdf;
    return Render(gs, options, password);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kOtherFailure;
    }
}
