#pragma once
// How a page image is turned, mirrored and inverted, as one small value. On
// pixels it is carried out in this order: the rotation, then the left-to-right
// mirror, then the inversion; every operation here keeps to that order.

#include <cstdint>

// Rotation codes, in quarter turns.
enum TImageRotation : int32_t {
    irNone = 0,
    irRight = 1,      // clockwise: the first result line is the left column read upwards
    irLeft = 2,       // counter-clockwise: the first result line is the right column read downwards
    irUpsideDown = 3, // half turn
};

class CImageTransformation {
public:
    CImageTransformation() = default;
    // Stored as given, unchecked.
    CImageTransformation(int rotation, bool mirrored, bool inverted)
        : Rotation(rotation), IsMirrored(mirrored), IsInverted(inverted)
    {
    }

    // A further rotation after this value. Behind the mirror it turns the
    // other way, so on a mirrored value it composes in the opposite sense.
    void Rotate(int code);
    // A further mirror after this value: the flag changes, the rotation stays.
    void Mirror();
    void Invert();
    // other carried out after this value.
    void Append(const CImageTransformation& other);
    // The value that, carried out after this one, restores the image; a
    // mirrored value is its own inverse.
    CImageTransformation Inverse() const;

    bool IsIdentity() const { return Rotation == irNone && !IsMirrored && !IsInverted; }
    friend bool operator==(const CImageTransformation&, const CImageTransformation&) = default;

    int32_t Rotation = irNone;
    bool IsMirrored = false;
    bool IsInverted = false;
};

// 1 becomes 2, 2 becomes 1; 0 and 3 stay. A code outside 0..3 is an internal error.
int OppositeRotation(int code);

// How the stored pixels of a TIFF page with this Orientation value differ
// from the upright page; any value outside 1..8 gives the identity.
CImageTransformation TiffOrientationTransformation(int orientation);
