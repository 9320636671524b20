// PaperlyResGen: turns a language folder of text sources into the C++ data
// of a resource module.
//   PaperlyResGen [--earlier] <language folder> <output.cpp>
// --earlier: the message table of the earlier export form, with 8-bit names.

#include "ModuleDataWriter.h"
#include "ResourceSource.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool earlierForm = argc == 4 && std::string(argv[1]) == "--earlier";
    if (argc != 3 && !earlierForm) {
        std::cerr << "usage: PaperlyResGen [--earlier] <language folder> <output.cpp>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[argc - 2];
    const std::filesystem::path output = argv[argc - 1];
    try {
        ResGen::CModuleSource module = ResGen::ReadModuleSource(folder);
        // Written beside the target and renamed, so a failed run leaves no half file.
        std::filesystem::path temporary = output;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            ResGen::WriteModuleData(module, out, earlierForm);
            out.close();
            if (!out) {
                std::cerr << "PaperlyResGen: cannot write " << temporary.string() << "\n";
                std::filesystem::remove(temporary);
                return 1;
            }
        }
        std::filesystem::rename(temporary, output);
    } catch (const ResGen::CSourceError& error) {
        std::cerr << (folder / error.File()).string();
        if (error.Line() > 0)
            std::cerr << ":" << error.Line();
        std::cerr << ": error: " << error.Message() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "PaperlyResGen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
