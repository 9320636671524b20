#pragma once
// The converter's command line: options of the form "/name:value", each its
// own argument, as the PDF library passes them.

#include <string>

struct CConverterOptions {
    std::string command;  // "print", or "info"
    std::string source;   // the PDF file
    std::string target;   // the BMP file to write, or the document information
    int page = -1;        // from 0
    std::string device;   // "bmpgray" or "bmp16m"
    int resolutionX = 0;
    int resolutionY = 0;
    // "/w": the document's password comes as the first line of the input.
    bool passwordOnInput = false;
};

// False for an unknown option, a value that does not read or a missing one
// ("info" needs only the source and the target).
bool ParseConverterOptions(int argc, char** argv, CConverterOptions& options);
