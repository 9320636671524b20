#include "ConverterOptions.h"

#include <charconv>
#include <cstring>

namespace {

bool ReadNumber(const std::string& text, int low, int high, int& value)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= low && value <= high;
}

} // namespace

bool ParseConverterOptions(int argc, char** argv, CConverterOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "/w") {
            options.passwordOnInput = true;
            continue;
        }
        const size_t colon = argument.find(':');
        if (argument.empty() || argument[0] != '/' || colon == std::string::npos)
            return false;
        const std::string name = argument.substr(1, colon - 1);
        const std::string value = argument.substr(colon + 1);
        bool ok = true;
        if (name == "c")
            options.command = value;
        else if (name == "s")
            options.source = value;
        else if (name == "d")
            options.target = value;
        else if (name == "p")
            ok = ReadNumber(value, 0, 99999, options.page);
        else if (name == "f")
            options.device = value;
        else if (name == "rx")
            ok = ReadNumber(value, 1, 4800, options.resolutionX);
        else if (name == "ry")
            ok = ReadNumber(value, 1, 4800, options.resolutionY);
        else
            return false;
        if (!ok)
            return false;
    }
    if (options.command == "info")
        return !options.source.empty() && !options.target.empty();
    return options.command == "print" && !options.source.empty() && !options.target.empty() && options.page >= 0 &&
           (options.device == "bmpgray" || options.device == "bmp16m") && options.resolutionX > 0 &&
           options.resolutionY > 0;
}
