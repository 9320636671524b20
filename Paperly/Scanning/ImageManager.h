#pragma once
// Page images from the scanner, for the page-source commands.

#include "UnicodeString.h"

#include "Messages.h"

extern NObj::CError ERR_QW_NO_TWAIN_SOURCE;

namespace ImageManager {

// Scans from the source in "TwainSourceName" into the temporary folder with
// the user's scan options: the image's full path, empty when the user chose
// no source.
NObj::CUnicodeString ScanImage();
// The source dialog for "TwainSourceName": 1 when the user chose a source,
// else the dialog's result.
int SelectScanSource();

} // namespace ImageManager
