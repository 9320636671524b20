#pragma once
// Errors of the image file formats, raised with the file name as %0.

#include "Messages.h"
#include "UnicodeString.h"

extern const NObj::CError ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT;
extern const NObj::CError ERR_IMG32_INVALID_IMAGE_FILE;
extern const NObj::CError ERR_IMG32_UNSUPPORTED_IMAGE_FILE;
extern const NObj::CError ERR_IMG32_INCORRECT_RESOLUTION;
// A resolution the image cannot be worked at; the path, where known, as %0.
extern const NObj::CError ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION;

// "The image file %0 needs more than %1 MB of memory to be decoded.": a file
// whose decoding needs more memory than one image may take (JPEG, JPEG 2000).
extern const NObj::CError ERR_IMG32_JPEG_MEMORY_LIMIT;

// "The image file %0 is not supported: %1.": a valid file of a kind the
// library does not read, %1 naming the kind with one of the texts below.
// Damaged files are ERR_IMG32_INVALID_IMAGE_FILE; kinds without a name keep
// ERR_IMG32_UNSUPPORTED_IMAGE_FILE.
extern const NObj::CError ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE;

// The kinds of valid files that are not read; %0, where a text has it, is a
// number of the file.
extern const NObj::CMessage MSG_IMG32_FEATURE_TILED_PAGES;
extern const NObj::CMessage MSG_IMG32_FEATURE_SEPARATE_PLANES;
extern const NObj::CMessage MSG_IMG32_FEATURE_EXTRA_SAMPLES;
extern const NObj::CMessage MSG_IMG32_FEATURE_CMYK;
extern const NObj::CMessage MSG_IMG32_FEATURE_CIELAB;
extern const NObj::CMessage MSG_IMG32_FEATURE_COLOUR_SPACE;
extern const NObj::CMessage MSG_IMG32_FEATURE_COLOUR_METHOD;
extern const NObj::CMessage MSG_IMG32_FEATURE_PHOTOMETRIC;
extern const NObj::CMessage MSG_IMG32_FEATURE_SAMPLE_BITS;
extern const NObj::CMessage MSG_IMG32_FEATURE_MIXED_SAMPLE_BITS;
extern const NObj::CMessage MSG_IMG32_FEATURE_FLOAT_SAMPLES;
extern const NObj::CMessage MSG_IMG32_FEATURE_SIGNED_SAMPLES;
extern const NObj::CMessage MSG_IMG32_FEATURE_SAMPLE_FORMAT;
extern const NObj::CMessage MSG_IMG32_FEATURE_PALETTE_BITS;
extern const NObj::CMessage MSG_IMG32_FEATURE_PALETTE_DEFLATE;
extern const NObj::CMessage MSG_IMG32_FEATURE_PREDICTOR_BITS;
extern const NObj::CMessage MSG_IMG32_FEATURE_PREDICTOR;
extern const NObj::CMessage MSG_IMG32_FEATURE_COMPRESSION;
extern const NObj::CMessage MSG_IMG32_FEATURE_YCBCR_WITHOUT_JPEG;
extern const NObj::CMessage MSG_IMG32_FEATURE_FAX_UNCOMPRESSED;
extern const NObj::CMessage MSG_IMG32_FEATURE_JPEG_PRECISION;
extern const NObj::CMessage MSG_IMG32_FEATURE_JPEG_PROCESS;
extern const NObj::CMessage MSG_IMG32_FEATURE_OS2_BITMAP;
extern const NObj::CMessage MSG_IMG32_FEATURE_BITMAP_RUN_LENGTH;
extern const NObj::CMessage MSG_IMG32_FEATURE_BITMAP_EMBEDDED;

// The text of a kind, with its number where the text has one.
NObj::CUnicodeString FeatureText(const NObj::CMessage& feature, int number = 0);
// Raises ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE for the file and the kind.
[[noreturn]] void RaiseUnsupportedFeature(const NObj::CUnicodeString& fileName, const NObj::CMessage& feature,
                                          int number = 0);
