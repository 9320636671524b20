#include "ImageMessages.h"

using NObj::CError;

const CError ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT(u"ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT", 1,
                                                 u"Bad image file format.\r\n%0.");
const CError ERR_IMG32_INVALID_IMAGE_FILE(u"ERR_IMG32_INVALID_IMAGE_FILE", 1, u"The image file %0 is corrupt.");
const CError ERR_IMG32_UNSUPPORTED_IMAGE_FILE(u"ERR_IMG32_UNSUPPORTED_IMAGE_FILE", 1,
                                              u"Program doesn't support this format.\r\nFile: %0.");
const CError ERR_IMG32_INCORRECT_RESOLUTION(u"ERR_IMG32_INCORRECT_RESOLUTION", 1,
                                            u"Incorrect image resolution.\r\nThe recommended resolution is 300-600 dpi.");
const CError ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION(u"ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION", 1,
                                                      u"Image needs resolution correction");
