// The launcher's command line in the manner of the installer runner: the
// tokens, response files, the options and the runner's command line built
// from them. Text is 8-bit in the ANSI code page, as the launcher keeps it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Setup {

// A response file refused: message is the launcher's string that says why,
// with "%0" the file and "%1" the nesting bound.
class CFileError : public std::runtime_error {
public:
    enum : int { kCannotRead = 20, kNamesItself = 21, kTooDeep = 22 };
    explicit CFileError(const std::string& path, int message = kCannotRead)
        : std::runtime_error(path), path(path), message(message)
    {
    }
    std::string path;
    int message;
};

// How many response files may lie inside one another.
constexpr int kResponseFileDepth = 16;

// The program's arguments joined into one line as the system hands it over:
// an argument that is empty or holds a double quote or any character that
// SplitCommandLine takes for a blank (white space of the ANSI code page's
// text: a line break, a form feed, an em space) is put in double quotes
// with its quotes doubled, so SplitCommandLine gives it back.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Splits text into tokens appended to tokens; "@file" takes the tokens of
// that response file, "@@x" stands for "@x". A response file that is no
// plain file, cannot be read, is already being read or lies deeper than
// kResponseFileDepth raises CFileError.
void SplitCommandLine(std::u16string_view text, std::vector<std::u16string>& tokens);

// A response file whole: UTF-16 of either byte order by its mark, else text
// in the ANSI code page; a character 0 becomes a blank. CFileError when it
// is no plain file or cannot be read.
std::u16string ReadTextFile(const std::string& path);

// Whether the runner's further arguments hold a log option of their own:
// an argument "/L..." or "-L...", as the runner splits them.
bool HasLogOption(std::string_view arguments);

// The syntax of one token without its leading "/" or "-".
bool ParseOption(std::string_view token, std::string& option, std::string& value);

class CSetupCommandLine {
public:
    // commandLine as the system hands it over, the program first.
    explicit CSetupCommandLine(std::string_view commandLine);

    bool valid = true;
    std::string action = "I";
    std::string uiLevel;
    std::string msiexecArguments;
    std::uint16_t language = 0;

private:
    void Parse(std::string token);
};

// A whole decimal number with blanks around it allowed and nothing else.
bool ParseNumber(std::string_view text, long long& number);

// %NAME% replaced by the environment's value; unknown names stay as written.
std::string ExpandEnvironment(std::string_view text);

std::string BuildMsiexecCommandLine(const std::string& msiexec, const std::string& action, const std::string& package,
                                    const std::string& transform, const std::string& arguments,
                                    const std::string& uiLevel);

} // namespace Setup
