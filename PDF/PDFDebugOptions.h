#pragma once
// Debug switches of the PDF library, in the machine branch below "PDF\DebugOptions".

#include "Setup.h"

namespace PDFDebugOptions {

// "Final_TextDegradation": read by the converter path.
extern NObj::CCacheSetup<bool> TextDegradation;

} // namespace PDFDebugOptions
