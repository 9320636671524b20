// Stands in for the installer runner, the engine's redistributable and the
// restart command: appends its arguments, one a line after a "--" line, to
// the file PAPERLY_FAKE_RECORD names, writes "log" to the file after an
// "/L..." argument, and ends with PAPERLY_FAKE_CODE_<its name> (default 0),
// whole through the exit-code channel.
#include <Process/Process.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    std::string name = argv[0];
    name = name.substr(name.find_last_of('/') + 1);
    if (const char* record = std::getenv("PAPERLY_FAKE_RECORD")) {
        std::ofstream out(record, std::ios::app);
        out << "--\n";
        for (int i = 0; i < argc; ++i)
            out << (i == 0 ? name : std::string(argv[i])) << "\n";
    }
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i][0] == '/' && (argv[i][1] == 'L' || argv[i][1] == 'l'))
            std::ofstream(argv[i + 1]) << "log";
    for (char& c : name)
        if (c == '-' || c == '.')
            c = '_';
    const char* code = std::getenv(("PAPERLY_FAKE_CODE_" + name).c_str());
    Process::Exit(code ? std::uint32_t(std::strtoul(code, nullptr, 10)) : 0);
}
