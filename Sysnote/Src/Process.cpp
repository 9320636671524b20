#include "SystemQueries.h"

#include "UnicodeString.h"

#include "MfcCore/Path.h"
#include "Unicode/Utf.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Sysnote {

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool any = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
            ++i;
        } else if (c == '\\') {
            // Backslashes count only before a quote: 2n give n and a quote
            // that toggles, 2n + 1 give n and a quote kept.
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(n, '\\');
            }
            any = true;
        } else if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            any = true;
        } else {
            current += c;
            any = true;
            ++i;
        }
    }
    if (any)
        arguments.push_back(current);
    return arguments;
}

bool RunProcess(const CStringExt& executable, const CStringExt& arguments, bool wait)
{
    CStringExt line = "\"" + executable + "\"";
    if (!arguments.IsEmpty())
        line += " " + arguments;
    std::vector<std::string> argv;
    // The arguments reach the program as UTF-8, their separators as written.
    for (const std::string& argument : SplitCommandLine(line.View()))
        argv.push_back(Unicode::Utf16ToUtf8Lenient(CStringExt(argument).UnicodeStrLenient().View()));
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const std::string program = Mfc::NativePath(executable.View());
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, pointers.data(), environ) != 0)
        return false;
    if (!wait)
        return true;
    int status = 0;
    pid_t done;
    while ((done = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Sysnote
