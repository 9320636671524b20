// The setup launcher's command line: the input's pieces between NUL bytes
// are the program's arguments, joined as the launcher joins them and read
// back as its options, in the ANSI code page the first byte picks. The line
// gives the arguments back as they were. An argument that begins with "@"
// is given as "@@..." (the response files are LauncherResponseFile's).

#include "FuzzEnvironment.h"

#include "CommandLine.h"

#include <Unicode/CodePage.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const codePages[] = {"1252", "1257", "65001", "932"};
    setenv("PAPERLY_ANSI_CODEPAGE", codePages[data[0] % 4], 1);
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> arguments{"Setup"}, given{"Setup"};
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        arguments.push_back(input.substr(at, end - at));
        given.push_back(arguments.back().starts_with("@") ? "@" + arguments.back() : arguments.back());
        at = end + 1;
    }
    const std::string line = Setup::JoinCommandLine(given);
    try {
        Setup::CSetupCommandLine commandLine(line);
        std::vector<std::u16string> tokens;
        Setup::SplitCommandLine(Unicode::ToUtf16(line, Unicode::AnsiCodePage()), tokens);
        bool same = tokens.size() == arguments.size();
        for (std::size_t i = 0; same && i < tokens.size(); ++i)
            same = tokens[i] == Unicode::ToUtf16(arguments[i], Unicode::AnsiCodePage());
        if (!same)
            Fuzzing::Finding("the joined command line gives other arguments back");
        Setup::HasLogOption(commandLine.msiexecArguments);
        Setup::BuildMsiexecCommandLine("/opt/runner", commandLine.action, "p.msi", "1063.mst",
                                       commandLine.msiexecArguments, commandLine.uiLevel);
    } catch (const std::exception& error) {
        Fuzzing::Finding(error.what());
    }
    return 0;
}
