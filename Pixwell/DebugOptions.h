#pragma once
// The library's debug switches: per-user booleans below the hosting
// program's key in "Pixwell\DebugOptions", read once per process and off
// unless set.

#include "Setup.h"

// The library's settings key; the image tools and the switches live below it.
extern const char16_t* const kPixwellSettingsKey;

namespace DebugOptions {

// Prepares an image again even when it is already prepared as asked.
extern NObj::CCacheSetup<bool> AlwaysRecalculateParameters;
extern NObj::CCacheSetup<bool> NeverPutTempFilesInMemory;
// Every region reports black text on white.
extern NObj::CCacheSetup<bool> DontDetectTextBackgroundColors;
// Display bitmaps keep their full depth.
extern NObj::CCacheSetup<bool> ShowFullColorBitmap;
extern NObj::CCacheSetup<bool> DontUsePreprocessFilter;
extern NObj::CCacheSetup<bool> DontAdjustColoristic;
// Output requests on one image are served one at a time.
extern NObj::CCacheSetup<bool> AlwaysDivideMultipleRequest;
// JPEG inside TIFF is written with TIFF compression 6.
extern NObj::CCacheSetup<bool> UseJpeg6Compression;
// Text and auxiliary information of PDF pages are not kept with them.
extern NObj::CCacheSetup<bool> DontSavePdfText;

} // namespace DebugOptions
