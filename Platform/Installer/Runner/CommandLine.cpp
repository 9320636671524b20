/*
 * Turns the argument list into a CCommandLine in one pass from left to right. An argument is
 * either an option, whose value is the argument after it, or a NAME=VALUE property. Transforms are
 * gathered on the way and resolved after the loop, since the package that fixes their folder may
 * come later. The first problem ends the parse with a message.
 */
#include "CommandLine.h"

#include <Unicode/Utf.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Installer::Runner {

namespace {

std::string Upper(std::string text)
{
    // The unsigned char parameter matters: toupper is undefined for negative values, which bytes
    // outside ASCII can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// "a.mst;b.mst" into its names; relative names lie beside the package.
void AddTransforms(CCommandLine& line, const std::string& list)
{
    std::size_t at = 0;
    // at may equal the size after a trailing semicolon; substr then gives an empty name, which is
    // skipped like the gap in "a;;b".
    while (at <= list.size()) {
        std::size_t semicolon = list.find(';', at);
        std::string name = list.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at);
        if (!name.empty())
            line.transforms.push_back(name);
        if (semicolon == std::string::npos)
            break;
        at = semicolon + 1;
    }
}

} // namespace

// error may be null, and it is written only on failure.
std::optional<CCommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string* error)
{
    CCommandLine line;
    std::vector<std::string> transformLists;
    auto fail = [&](const std::string& why) -> std::optional<CCommandLine> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Advancing i consumes the value, so the loop does not examine it. That is how "/i
        // /srv/setup.msi" works although the path starts with a slash.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // Tested before the general options, which would take the second dash for an unknown
        // letter. Unlike those, it is case-sensitive.
        if (argument == "--dump") {
            auto file = value();
            if (!file)
                return fail("--dump needs a file");
            line.dumpFile = *file;
            continue;
        }
        // The length check keeps option[0] valid below; a lone "/" falls through and is refused as
        // a property.
        if (argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-')) {
            std::string option = Upper(argument.substr(1));
            char letter = option[0];
            std::string rest = option.substr(1);
            // Only one action is allowed per command line: "/i a.msi /x b.msi" fails at the
            // second.
            auto takePackage = [&](CCommandLine::EAction action) -> bool {
                auto package = value();
                if (line.action != CCommandLine::None || !package)
                    return false;
                line.action = action;
                line.package = *package;
                return true;
            };
            if (letter == 'I' && rest.empty()) {
                if (!takePackage(CCommandLine::Install))
                    return fail(argument + " needs one package");
            } else if (letter == 'A' && rest.empty()) {
                if (!takePackage(CCommandLine::Administrative))
                    return fail(argument + " needs one package");
            } else if (letter == 'J' && (rest.empty() || rest == "U" || rest == "M")) {
                // /jm sets this; /j and /ju leave it false.
                line.perMachine = rest == "M";
                if (!takePackage(CCommandLine::Advertise))
                    return fail(argument + " needs one package");
            } else if (letter == 'X' && rest.empty()) {
                if (!takePackage(CCommandLine::Remove))
                    return fail(argument + " needs a package or a product code");
            } else if (letter == 'Q') {
                std::string level = rest;
                // One trailing modifier is dropped and has no effect on the level: /qb! gives 3
                // like /qb, and /q+ gives 2 like /q and /qn.
                if (!level.empty() && (level.back() == '+' || level.back() == '-' || level.back() == '!'))
                    level.pop_back();
                if (level.empty() || level == "N")
                    line.uiLevel = 2;
                else if (level == "B")
                    line.uiLevel = 3;
                else if (level == "R")
                    line.uiLevel = 4;
                else if (level == "F")
                    line.uiLevel = 5;
                else
                    return fail(argument + " is not a user-interface level");
            } else if (letter == 'L') {
                // Letters after the L are accepted but not used, so "/l*v a.log" does the same as
                // "/l a.log".
                auto file = value();
                if (!file)
                    return fail(argument + " needs a file");
                line.logFile = *file;
            } else if (letter == 'T' && rest.empty()) {
                auto transform = value();
                if (!transform)
                    return fail(argument + " needs a transform");
                line.transforms.push_back(*transform);
            } else {
                return fail("unknown option " + argument);
            }
            continue;
        }
        // The first equals sign divides, so A=b=c sets A to b=c. An empty value is allowed, an
        // empty name is not.
        std::size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0)
            return fail("\"" + argument + "\" is neither an option nor NAME=VALUE");
        std::string name = argument.substr(0, equals);
        std::string text = argument.substr(equals + 1);
        // Strips one pair of quotes; the length check keeps a single quote character from counting
        // as both ends.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        // Matched in any case and kept out of the properties; other names keep their spelling.
        if (Upper(name) == "TRANSFORMS")
            transformLists.push_back(text);
        else
            line.properties.emplace_back(Unicode::Utf8ToUtf16(name), Unicode::Utf8ToUtf16(text));
    }
    // Names from TRANSFORMS follow those from /t, wherever they stood on the command line.
    for (const std::string& list : transformLists)
        AddTransforms(line, list);
    // Relative transforms lie beside the package.
    std::filesystem::path folder = std::filesystem::path(line.package).parent_path();
    // With the package /srv/setup.msi, a.mst becomes /srv/a.mst. A name with a leading slash is
    // kept, and a package without a folder leaves the names unchanged.
    for (std::string& transform : line.transforms)
        if (!transform.empty() && transform.front() != '/' && !line.package.empty())
            transform = (folder / transform).string();
    if (line.action == CCommandLine::None)
        return fail("no package: /i, /a, /j or /x");
    return line;
}

} // namespace Installer::Runner
