#include "ImageTransformation.h"

#include "ERRORS.h"

namespace {

bool ValidRotation(int code)
{
    return code >= irNone && code <= irUpsideDown;
}

// Codes as clockwise quarter turns and back.
constexpr int kQuarterTurns[4] = {0, 1, 3, 2};
constexpr int32_t kRotationOfTurns[4] = {irNone, irRight, irUpsideDown, irLeft};

} // namespace

int OppositeRotation(int code)
{
    if (!NOBJ_ASSERT(ValidRotation(code)))
        return irNone;
    return code == irRight ? irLeft : code == irLeft ? irRight : code;
}

void CImageTransformation::Rotate(int code)
{
    if (!NOBJ_ASSERT(ValidRotation(code)) || code == irNone)
        return;
    if (!ValidRotation(Rotation)) {
        Rotation = irNone;
        NOBJ_ASSERT(!"rotation outside 0..3");
        return;
    }
    // The mirror exchanges right and left of a turn that follows it.
    const int turns = IsMirrored ? 4 - kQuarterTurns[code] : kQuarterTurns[code];
    Rotation = kRotationOfTurns[(kQuarterTurns[Rotation] + turns) % 4];
}

void CImageTransformation::Mirror()
{
    NOBJ_ASSERT(ValidRotation(Rotation));
    IsMirrored = !IsMirrored;
}

void CImageTransformation::Invert()
{
    IsInverted = !IsInverted;
}

void CImageTransformation::Append(const CImageTransformation& other)
{
    Rotate(other.Rotation);
    if (other.IsMirrored)
        Mirror();
    if (other.IsInverted)
        Invert();
}

CImageTransformation CImageTransformation::Inverse() const
{
    // Mirror after rotation by r equals rotation by -r after the mirror, so
    // a mirrored value undoes itself.
    const int rotation = IsMirrored ? (NOBJ_ASSERT(ValidRotation(Rotation)) ? Rotation : irNone)
                                    : OppositeRotation(Rotation);
    return CImageTransformation(rotation, IsMirrored, IsInverted);
}

CImageTransformation TiffOrientationTransformation(int orientation)
{
    // Row 0 and column 0 of the stored page are, by the TIFF definition:
    // 1 top/left, 2 top/right, 3 bottom/right, 4 bottom/left, 5 left/top,
    // 6 right/top, 7 right/bottom, 8 left/bottom.
    static const CImageTransformation kOrientations[8] = {
        {irNone, false, false},      {irNone, true, false},  {irUpsideDown, false, false}, {irUpsideDown, true, false},
        {irRight, true, false},      {irLeft, false, false}, {irLeft, true, false},        {irRight, false, false},
    };
    if (orientation < 1 || orientation > 8)
        return CImageTransformation();
    return kOrientations[orientation - 1];
}
