#pragma once
// Reading a region of an image for a caller: the choices that do not need a
// stream, kept apart so that they can be seen on their own.

#include "Pixwell.h"

#include "PointerArray.h"

#include <cstdint>

enum TReadRegionFlags : int32_t {
    RRF_Invert = 0x1,
    RRF_FilterDust = 0x2,
    RRF_FromColumnZero = 0x4,
    RRF_Grey = 0x8,
};

// Run-length lines for a black-and-white stream, grey with RRF_Grey or from
// grey, RGB from colour; any other pump format is an internal error.
int ChooseReadRegionFormat(int pumpPixelFormat, int flags);
// The pixel outside the region: the darkness of the colour's grey for 8-bit
// grey, red, green and blue for RGB; other formats have none.
NObj::CArray<uint8_t> ReadRegionFillPixel(int pixelFormat, TColor background);
