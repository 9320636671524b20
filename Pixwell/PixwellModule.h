#pragma once
// Start-up and shut-down of the image library, run by the foundation's
// module registry around the library's life.

#include "UnicodeString.h"

// The version record that saved images carry as their source information.
extern const char* const kPixwellVersionRecord;

// Starts the image tools and loads the PDF library from moduleFolder, the
// folder of the library's own file; a PDF library that does not load leaves
// the PDF path to fail later.
void PixwellModuleStartup(const NObj::CUnicodeString& moduleFolder);
// Closes the image logs.
void PixwellModuleShutdown();

// Loads folder + fileName through the foundation's loader; whether it loads
// is not looked at.
void LoadModuleFromFolder(const NObj::CUnicodeString& folder, const NObj::CUnicodeString& fileName);
