#pragma once
// Errors of the image file formats, raised with the file name as %0.

#include "Messages.h"

extern const NObj::CError ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT;
extern const NObj::CError ERR_IMG32_INVALID_IMAGE_FILE;
extern const NObj::CError ERR_IMG32_UNSUPPORTED_IMAGE_FILE;
extern const NObj::CError ERR_IMG32_INCORRECT_RESOLUTION;
// A resolution the image cannot be worked at; the path, where known, as %0.
extern const NObj::CError ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION;
