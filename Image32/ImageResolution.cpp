#include "ImageResolution.h"

#include "ImageMessages.h"

#include "Exceptions.h"

bool IsWorkableResolution(const NObj::rational& dpi)
{
    return dpi >= NObj::rational(1) && dpi <= NObj::rational(kMaxImageResolution);
}

int RoundedUpResolution(const NObj::rational& dpi)
{
    // The denominator is positive; a quotient truncated toward zero is
    // already the ceiling below zero.
    const int64_t whole = dpi.Numerator() / dpi.Denominator() + (dpi.Numerator() % dpi.Denominator() > 0 ? 1 : 0);
    return static_cast<int>(whole);
}

bool IsWorkableResolution(const CImageResolution& resolution)
{
    return IsWorkableResolution(resolution.x) && IsWorkableResolution(resolution.y);
}

void CheckWorkableResolution(const CImageResolution& resolution, const NObj::CUnicodeString& path)
{
    if (!IsWorkableResolution(resolution))
        NObj::GenerateCheck(ERR_IMG_IMAGE_NEED_RESOLUTION_CORRECTION, path.Ptr());
}
