#include "ImageResolution.h"

#include "ImageMessages.h"

#include "Exceptions.h"

bool IsWorkableResolution(const NObj::rational& dpi)
{
    return dpi >= NObj::rational(1) && dpi <= NObj::rational(kMaxImageResolution);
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
