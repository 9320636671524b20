#include "ImageMessages.h"

#include "Exceptions.h"

using NObj::CError;
using NObj::CMessage;
using NObj::CUnicodeString;

const CError ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT(u"ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT", 1,
                                                 u"Bad image file format.\r\n%0.");
const CError ERR_IMG32_INVALID_IMAGE_FILE(u"ERR_IMG32_INVALID_IMAGE_FILE", 1, u"The image file %0 is corrupt.");
const CError ERR_IMG32_UNSUPPORTED_IMAGE_FILE(u"ERR_IMG32_UNSUPPORTED_IMAGE_FILE", 1,
                                              u"Program doesn't support this format.\r\nFile: %0.");
const CError ERR_IMG32_INCORRECT_RESOLUTION(u"ERR_IMG32_INCORRECT_RESOLUTION", 1,
                                            u"Incorrect image resolution.\r\nThe recommended resolution is 300-600 dpi.");
const CError ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION(u"ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION", 1,
                                                      u"Image needs resolution correction");
const CError ERR_IMG32_JPEG_MEMORY_LIMIT(u"ERR_IMG32_JPEG_MEMORY_LIMIT", 2,
                                        u"The image file %0 needs more than %1 MB of memory to be decoded.");
const CError ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE(u"ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE", 2,
                                                 u"The image file %0 is not supported: %1.");

#define FEATURE(name, params, text) const CMessage name(u## #name, params, text)
FEATURE(MSG_IMG32_FEATURE_TILED_PAGES, 0, u"tiled pages");
FEATURE(MSG_IMG32_FEATURE_SEPARATE_PLANES, 0, u"samples stored in separate planes");
FEATURE(MSG_IMG32_FEATURE_EXTRA_SAMPLES, 0, u"extra samples such as transparency");
FEATURE(MSG_IMG32_FEATURE_CMYK, 0, u"CMYK colour");
FEATURE(MSG_IMG32_FEATURE_CIELAB, 0, u"CIELab colour");
FEATURE(MSG_IMG32_FEATURE_COLOUR_SPACE, 1, u"colour space %0");
FEATURE(MSG_IMG32_FEATURE_COLOUR_METHOD, 1, u"colour specification method %0");
FEATURE(MSG_IMG32_FEATURE_PHOTOMETRIC, 1, u"photometric interpretation %0");
FEATURE(MSG_IMG32_FEATURE_SAMPLE_BITS, 1, u"%0-bit samples");
FEATURE(MSG_IMG32_FEATURE_MIXED_SAMPLE_BITS, 0, u"samples of different sizes");
FEATURE(MSG_IMG32_FEATURE_FLOAT_SAMPLES, 0, u"floating-point samples");
FEATURE(MSG_IMG32_FEATURE_SIGNED_SAMPLES, 0, u"signed integer samples");
FEATURE(MSG_IMG32_FEATURE_SAMPLE_FORMAT, 1, u"sample format %0");
FEATURE(MSG_IMG32_FEATURE_PALETTE_BITS, 1, u"%0-bit palettes");
FEATURE(MSG_IMG32_FEATURE_PALETTE_DEFLATE, 0, u"palette pages coded with Deflate");
FEATURE(MSG_IMG32_FEATURE_PREDICTOR_BITS, 1, u"the predictor on %0-bit samples");
FEATURE(MSG_IMG32_FEATURE_PREDICTOR, 1, u"predictor %0");
FEATURE(MSG_IMG32_FEATURE_COMPRESSION, 1, u"compression %0");
FEATURE(MSG_IMG32_FEATURE_YCBCR_WITHOUT_JPEG, 0, u"YCbCr pages not coded as JPEG");
FEATURE(MSG_IMG32_FEATURE_FAX_UNCOMPRESSED, 0, u"the uncompressed mode of fax coding");
FEATURE(MSG_IMG32_FEATURE_JPEG_PRECISION, 1, u"%0-bit JPEG data");
FEATURE(MSG_IMG32_FEATURE_JPEG_PROCESS, 0, u"lossless and hierarchical JPEG");
FEATURE(MSG_IMG32_FEATURE_OS2_BITMAP, 0, u"OS/2 bitmaps");
FEATURE(MSG_IMG32_FEATURE_BITMAP_RUN_LENGTH, 0, u"run-length coded bitmaps");
FEATURE(MSG_IMG32_FEATURE_BITMAP_EMBEDDED, 0, u"bitmaps holding JPEG or PNG data");
#undef FEATURE

CUnicodeString FeatureText(const CMessage& feature, int number)
{
    return feature.ParamCount() == 0 ? feature.UnicodeStr() : feature.SubstParam(NObj::UnicodeStr(number));
}

void RaiseUnsupportedFeature(const CUnicodeString& fileName, const CMessage& feature, int number)
{
    const CUnicodeString text = FeatureText(feature, number);
    NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, fileName.Ptr(), text.Ptr());
    // Where checks are shown instead of thrown the reader still has to stop.
    throw new NObj::CCheckException(ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, fileName, text, u"");
}
