#pragma once
// Errors of the image operations that reach the user.

#include "Messages.h"

extern const NObj::CError ERR_IMGTL_CANT_PREPARE_IMAGE;
extern const NObj::CError ERR_IMGTL_HUGERLEIMAGE_OVERFLOW;
