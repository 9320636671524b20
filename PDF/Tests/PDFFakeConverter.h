#pragma once
// A converter program of the tests: a script that records its arguments.

#include "PDFTestSupport.h"

#include "PDFPageRender.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace PDFTesting {

// A converter folder whose "pdf2bmp" writes its arguments, its id and (with
// "/w") its input beside itself and ends with the code in "exit-code"
// ("hang": never).
struct CFakeConverter {
    std::filesystem::path folder;

    explicit CFakeConverter(const std::string& name) : folder(Folder(name)), m_before(GetConverterPaths())
    {
        const std::filesystem::path program = folder / "pdf2bmp";
        WriteFile(program, "#!/bin/sh\n"
                           "dir=$(dirname \"$0\")\n"
                           "printf '%s\\n' \"$@\" > \"$dir/arguments.txt\"\n"
                           "echo $$ > \"$dir/pid\"\n"
                           "case \" $* \" in *\" /w \"*) cat > \"$dir/input.txt\";; esac\n"
                           "code=$(cat \"$dir/exit-code\")\n"
                           "[ \"$code\" = hang ] && exec sleep 1000\n"
                           "exit \"$code\"\n");
        chmod(program.c_str(), 0755);
        ExitWith("0");
        SetConverterPaths({Path(folder), Path(program), Path(folder / "libgs.so.10")});
    }
    ~CFakeConverter()
    {
        ConverterTimeout = std::chrono::milliseconds(120000);
        // The converter library shares the paths: it finds its program again.
        SetConverterPaths(m_before);
    }
    void ExitWith(const std::string& code) const { WriteFile(folder / "exit-code", code + "\n"); }
    std::string Arguments() const { return ReadFile(folder / "arguments.txt"); }
    std::string Input() const { return ReadFile(folder / "input.txt"); }
    // Whether the program ran since the last Forget.
    bool Ran() const { return std::filesystem::exists(folder / "arguments.txt"); }
    void Forget() const { std::filesystem::remove(folder / "arguments.txt"); }

private:
    const CConverterPaths m_before;
};

} // namespace PDFTesting
