/*
 * Defines two constant error objects, giving each its symbolic name, a zero and the English
 * message text.
 */
#include "ImageToolsMessages.h"

using NObj::CError;

const CError ERR_IMGTL_CANT_PREPARE_IMAGE(u"ERR_IMGTL_CANT_PREPARE_IMAGE", 0,
                                          u"Can't open image, image file may be corrupt.");
const CError ERR_IMGTL_HUGERLEIMAGE_OVERFLOW(u"ERR_IMGTL_HUGERLEIMAGE_OVERFLOW", 0, u"Not enough memory.");
