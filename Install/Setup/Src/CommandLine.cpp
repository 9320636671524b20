#include "CommandLine.h"

#include <Process/Process.h>
#include <Unicode/CodePage.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Setup {

namespace {

struct COptionRow {
    std::string_view letters; // the option letter, then the modifiers it allows
    bool manyModifiers;
    bool takesValue;
};

constexpr COptionRow kOptions[] = {
    {"I", false, false},  {"FPOEDCAUMSV", true, false}, {"A", false, false}, {"X", false, false},
    {"JUM", false, false}, {"QNBRF+!-", true, false},   {"L", false, true},  {"V", false, true},
};

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = Upper(c);
    return upper;
}

std::string Narrow(std::u16string_view text)
{
    return Unicode::FromUtf16(text, Unicode::AnsiCodePage());
}

bool IsBlank(char16_t c)
{
    return Unicode::IsSpace(c);
}

std::string Quoted(const std::string& text)
{
    if (text.empty() || (text.size() > 1 && text.front() == '"' && text.back() == '"'))
        return text;
    return "\"" + text + "\"";
}

std::string Slashed(const std::string& text)
{
    if (text.empty() || text.front() == '/')
        return text;
    return "/" + text;
}

// Empty, or holding a double quote or anything the splitter below takes
// for a blank (a line break as much as a space, in the page's own text).
bool NeedsQuotes(const std::string& argument)
{
    if (argument.empty() || argument.find('"') != std::string::npos)
        return true;
    const std::u16string text = Unicode::ToUtf16(argument, Unicode::AnsiCodePage());
    return std::any_of(text.begin(), text.end(), IsBlank);
}

} // namespace

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        if (!NeedsQuotes(argument)) {
            line += argument;
            continue;
        }
        line += '"';
        for (char c : argument)
            line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line;
}

namespace {

// A file by its identity, whatever name reaches it.
struct CFileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const CFileId&) const = default;
};

// The bytes of a plain file and its identity.
std::string ReadBytes(const std::string& path, CFileId& id)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw CFileError(path);
    std::string bytes;
    struct stat status;
    bool readable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char buffer[65536];
    while (readable) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            readable = got == 0;
            break;
        }
        bytes.append(buffer, std::size_t(got));
    }
    close(fd);
    if (!readable)
        throw CFileError(path);
    id = {status.st_dev, status.st_ino};
    return bytes;
}

std::u16string Decode(const std::string& bytes)
{
    std::u16string text;
    auto unit = [&](std::size_t at, bool little) {
        unsigned char a = bytes[at], b = bytes[at + 1];
        return char16_t(little ? a | b << 8 : b | a << 8);
    };
    if (bytes.size() >= 2 && (std::uint8_t(bytes[0]) == 0xFF || std::uint8_t(bytes[0]) == 0xFE)
        && std::uint8_t(bytes[0]) + std::uint8_t(bytes[1]) == 0xFF + 0xFE) {
        bool little = std::uint8_t(bytes[0]) == 0xFF;
        for (std::size_t at = 2; at + 1 < bytes.size(); at += 2)
            text += unit(at, little);
    } else {
        text = Unicode::ToUtf16(bytes, Unicode::AnsiCodePage());
    }
    for (char16_t& c : text)
        if (c == 0)
            c = u' ';
    return text;
}

// reading: the response files being read, outermost first.
void Split(std::u16string_view text, std::vector<std::u16string>& tokens, std::vector<CFileId>& reading)
{
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        if (at == text.size())
            return;
        std::u16string token;
        const bool beganQuoted = text[at] == u'"';
        bool inside = false;
        for (; at < text.size(); ++at) {
            char16_t c = text[at];
            if (!inside && IsBlank(c))
                break;
            if (c != u'"') {
                token += c;
            } else if (inside && at + 1 < text.size() && text[at + 1] == u'"') {
                token += u'"';
                ++at;
            } else {
                inside = !inside;
                if (!beganQuoted)
                    token += c;
            }
        }
        if (token.size() >= 2 && token[0] == u'@' && token[1] != u'@') {
            const std::string path = Narrow(token.substr(1));
            if (reading.size() >= std::size_t(kResponseFileDepth))
                throw CFileError(path, CFileError::kTooDeep);
            CFileId id;
            const std::string bytes = ReadBytes(path, id);
            if (std::find(reading.begin(), reading.end(), id) != reading.end())
                throw CFileError(path, CFileError::kNamesItself);
            reading.push_back(id);
            Split(Decode(bytes), tokens, reading);
            reading.pop_back();
        } else if (token.size() >= 2 && token[0] == u'@') {
            tokens.push_back(token.substr(1));
        } else {
            tokens.push_back(token);
        }
    }
}

} // namespace

std::u16string ReadTextFile(const std::string& path)
{
    CFileId id;
    return Decode(ReadBytes(path, id));
}

void SplitCommandLine(std::u16string_view text, std::vector<std::u16string>& tokens)
{
    std::vector<CFileId> reading;
    Split(text, tokens, reading);
}

bool HasLogOption(std::string_view arguments)
{
    // The runner takes any such argument for its log, whatever follows the letter.
    for (const std::string& argument : Process::SplitCommandLine(ExpandEnvironment(arguments)))
        if (argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') && Upper(argument[1]) == 'L')
            return true;
    return false;
}

bool ParseNumber(std::string_view text, long long& number)
{
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string_view::npos)
        return false;
    std::string_view digits = text.substr(begin, end - begin + 1);
    bool negative = false;
    if (digits.front() == '-' || digits.front() == '+') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 10)
        return false;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > 0x7FFFFFFFLL + negative)
        return false;
    number = negative ? -value : value;
    return true;
}

bool ParseOption(std::string_view token, std::string& option, std::string& value)
{
    if (token.empty())
        return false;
    const COptionRow* row = nullptr;
    for (const COptionRow& candidate : kOptions)
        if (candidate.letters.front() == Upper(token.front()))
            row = &candidate;
    if (!row)
        return false;
    std::size_t length = 0;
    while (length < token.size() && row->letters.find(Upper(token[length])) != std::string_view::npos)
        ++length;
    option = std::string(token.substr(0, length));
    value = std::string(token.substr(length));
    if (!row->manyModifiers && option.size() > 2)
        return false;
    if (!row->takesValue)
        return value.empty();
    if (!value.empty() && (value.front() == ':' || value.front() == '='))
        value.erase(0, 1);
    if (value.size() > 1 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return !value.empty();
}

CSetupCommandLine::CSetupCommandLine(std::string_view commandLine)
{
    std::vector<std::u16string> tokens;
    SplitCommandLine(Unicode::ToUtf16(commandLine, Unicode::AnsiCodePage()), tokens);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        std::string token = Narrow(tokens[i]);
        // Everything after V goes to the runner as it stands.
        if (token.size() >= 2 && (token[0] == '/' || token[0] == '-') && Upper(token[1]) == 'V')
            for (; i + 1 < tokens.size(); ++i)
                token += " " + Narrow(tokens[i + 1]);
        Parse(token);
    }
}

void CSetupCommandLine::Parse(std::string token)
{
    if (!token.empty() && (token[0] == '/' || token[0] == '-'))
        token.erase(0, 1);
    std::string option, value;
    if (!ParseOption(token, option, value)) {
        valid = false;
        return;
    }
    long long number = 0;
    switch (Upper(option[0])) {
    case 'A':
    case 'I':
    case 'J':
        action = Upper(option);
        break;
    case 'Q':
        uiLevel = Upper(option);
        break;
    case 'L':
        if (ParseNumber(value, number))
            language = std::uint16_t(number);
        else
            valid = false;
        break;
    case 'V':
        msiexecArguments = value;
        break;
    default: // F and X
        valid = false;
    }
}

std::string ExpandEnvironment(std::string_view text)
{
    std::string expanded;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t open = text.find('%', at);
        std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            expanded += text.substr(at);
            break;
        }
        expanded += text.substr(at, open - at);
        std::string name(text.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            expanded += value;
            at = close + 1;
        } else {
            expanded += '%';
            at = open + 1; // the closing "%" may open the next name
        }
    }
    return expanded;
}

std::string BuildMsiexecCommandLine(const std::string& msiexec, const std::string& action, const std::string& package,
                                    const std::string& transform, const std::string& arguments,
                                    const std::string& uiLevel)
{
    if (msiexec.empty() || package.empty())
        throw std::logic_error("BuildMsiexecCommandLine: no runner or package");
    std::string command = Quoted(msiexec) + " " + Slashed(action) + " " + Quoted(package) + " " + Slashed(uiLevel);
    if (!transform.empty())
        command += (Upper(action).starts_with("J") ? " /t " : " TRANSFORMS=") + Quoted(transform);
    if (!arguments.empty())
        command += " " + ExpandEnvironment(arguments);
    return command;
}

} // namespace Setup
