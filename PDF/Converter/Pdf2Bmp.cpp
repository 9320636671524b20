// pdf2bmp: renders one page of a PDF file into a BMP file ("/c:print"), or
// writes the document's page count, page boxes and information ("/c:info"),
// through Ghostscript's library, loaded from the program's own folder. Its
// exit code is what the PDF library reads:
//    0 the page or the information was written
//                                 -4 not a PDF file, damaged, or no such page
//   -1 bad command line           -5 the document needs a password
//   -2 the library did not load   -6 out of memory
//   -3 the library is too old     -100 anything else

#include "ConverterOptions.h"
#include "DocumentInfo.h"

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
// is looked for in it. What it prints for "/c:info" may be longer.
constexpr size_t kMessageLimit = 1 << 16;
constexpr size_t kPrintedLimit = size_t(16) << 20;

// The interpreter's standard output and its messages.
struct COutput {
    std::string printed;
    std::string messages;
    bool cut = false;
};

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
    // By absolute path: never a library of the search path. The link beside
    // the program first, else the system's own (the product copies none in).
    const std::string folder = ProgramFolder();
    std::string path = folder.empty() ? std::string() : folder + "libgs.so.10";
    if (!path.empty() && access(path.c_str(), F_OK) != 0)
        path = PAPERLY_SYSTEM_GHOSTSCRIPT;
    void* library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

void Keep(std::string& kept, const char* text, int length, size_t limit, bool& cut)
{
    const size_t room = limit - std::min(limit, kept.size());
    if (static_cast<size_t>(length) > room)
        cut = true;
    kept.append(text, std::min<size_t>(static_cast<size_t>(length), room));
}

int KeepPrinted(void* handle, const char* text, int length)
{
    auto* output = static_cast<COutput*>(handle);
    Keep(output->printed, text, length, kPrintedLimit, output->cut);
    return length;
}

int KeepMessage(void* handle, const char* text, int length)
{
    auto* output = static_cast<COutput*>(handle);
    bool ignored = false;
    Keep(output->messages, text, length, kMessageLimit, ignored);
    return length;
}

bool AskedForPassword(std::string messages)
{
    std::transform(messages.begin(), messages.end(), messages.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return messages.find("password") != std::string::npos;
}

// Runs the interpreter over the arguments (after the program's name); its
// result code, what it printed and said.
int Interpret(const CGhostscript& gs, std::vector<std::string> arguments, COutput& output)
{
    void* instance = nullptr;
    if (gs.newInstance(&instance, &output) < 0)
        return gs_error_Fatal;
    // Nothing is read from our input, which may hold the password.
    gs.set_stdio(instance, NoInput, KeepPrinted, KeepMessage);
    gs.setArgEncoding(instance, GS_ARG_ENCODING_UTF8);
    arguments.insert(arguments.begin(), "pdf2bmp");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    int code = gs.initWithArgs(instance, static_cast<int>(argv.size()), argv.data());
    const int exitCode = gs.exit(instance);
    if (code == 0 || code == gs_error_Quit)
        code = exitCode;
    gs.deleteInstance(instance);
    return code == gs_error_Quit ? 0 : code;
}

// A name starting with "-" or "@" would be read as options.
std::string SourceArgument(const std::string& source)
{
    return source[0] == '/' ? source : "./" + source;
}

// The exit code of a failed run.
int Failure(int code, const COutput& output)
{
    if (code == gs_error_VMerror)
        return kOutOfMemory;
    if (AskedForPassword(output.messages + output.printed))
        return kNeedsPassword;
    // The interpreter's own errors, or nothing written: the file does not
    // read as a PDF.
    return code <= 0 && code > gs_error_Fatal ? kNotPdf : kOtherFailure;
}

int Render(const CGhostscript& gs, const CConverterOptions& options, const std::string& password)
{
    const std::string page = std::to_string(options.page + 1);
    std::vector<std::string> arguments = {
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
    arguments.push_back(SourceArgument(options.source));
    std::remove(options.target.c_str());
    COutput output;
    const int code = Interpret(gs, arguments, output);
    if (code == 0 && WroteBmp(options.target))
        return kDone;
    std::remove(options.target.c_str());
    return Failure(code, output);
}

int WriteInfo(const CGhostscript& gs, const CConverterOptions& options, const std::string& password)
{
    // The document is the only file the interpreter may read.
    const std::string source = SourceArgument(options.source);
    std::vector<std::string> arguments = {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", "-q",
                                          "--permit-file-read=" + source, "-sPDFFile=" + source};
    if (options.passwordOnInput)
        arguments.push_back("-sPDFPassword=" + password);
    arguments.push_back("-c");
    arguments.push_back(kInfoProgram);
    std::remove(options.target.c_str());
    COutput output;
    const int code = Interpret(gs, arguments, output);
    std::string info;
    if (code != 0 || output.cut || !MakeDocumentInfo(output.printed, info))
        return Failure(code, output);
    std::ofstream file(options.target, std::ios::binary | std::ios::trunc);
    file << info;
    file.close();
    return file ? kDone : kOtherFailure;
}

int Run(int argc, char** argv)
{
    // A hostile file gets no more memory than this.
    // (Not in the address sanitizer's build, whose shadow memory needs more.)
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
#endif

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
    return options.command == "info" ? WriteInfo(gs, options, password) : Render(gs, options, password);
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
