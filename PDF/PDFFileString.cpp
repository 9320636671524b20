#include "PDFFileString.h"

#include "PDFGeometry.h"
#include "PDFMessages.h"

#include "ArchiveBytes.h"

using NObj::CArchive;

int CPDFFileString::GetX() const
{
    return RoundHalfAwayFromZero(x * resolution / 72);
}

int CPDFFileString::GetY() const
{
    return RoundHalfAwayFromZero(y * resolution / 72);
}

int CPDFFileString::GetHeight() const
{
    return RoundHalfAwayFromZero(height * resolution / 72) / 20;
}

void CPDFFileString::Transform(int rotation, bool flip, double width, double height)
{
    PDF_REQUIRE(rotation >= 0 && rotation <= 3);
    PDF_REQUIRE(orientation >= 0 && orientation <= 3);
    static const CPDFMatrix turns[4] = {
        {1, 0, 0, 1, 0, 0}, {0, 1, -1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0}, {0, -1, 1, 0, 0, 0}};
    CPDFMatrix turn = turns[rotation];
    const double offsets[4][2] = {{0, 0}, {height, 0}, {width, height}, {0, width}};
    turn.e = offsets[rotation][0];
    turn.f = offsets[rotation][1];
    const double turnedX = turn.X(x, y);
    const double turnedY = turn.Y(x, y);
    x = turnedX;
    y = turnedY;
    orientation = (orientation + rotation) % 4;
    if (flip) {
        // Mirrored left to right across the turned page, as the image is.
        const double turnedWidth = rotation == 1 || rotation == 3 ? height : width;
        x = turnedWidth - x;
        m_attributes ^= 1;
        if (orientation == 1 || orientation == 3)
            orientation = 4 - orientation;
    }
}

void SerializeStrings(CArchive& archive, CPDFFileStringArray& strings, int version)
{
    if (archive.IsStoring()) {
        archive.WriteSmallValue(strings.Size());
        for (const NObj::CPtr<CPDFFileString>& s : strings) {
            archive << s->GetAttributes();
            archive.WriteSmallValue(s->orientation);
            archive << s->x << s->y;
            if (version >= 2)
                archive << s->resolution;
            archive << int32_t(s->height) << s->text;
        }
        return;
    }
    strings.DeleteAll();
    const int count = CheckedCount(archive, archive.ReadSmallValue());
    for (int i = 0; i < count; ++i) {
        NObj::CPtr<CPDFFileString> s = new CPDFFileString;
        int32_t attributes = 0;
        archive >> attributes;
        s->SetAttributes(~0, attributes);
        s->orientation = archive.ReadSmallValue();
        // A page's strings lie in its four quarter turns; any other would
        // stop the next turn of the page.
        if (s->orientation < 0 || s->orientation > 3)
            archive.ThrowBadArchive();
        archive >> s->x >> s->y;
        s->resolution = 300;
        if (version >= 2)
            archive >> s->resolution;
        int32_t height = 0;
        archive >> height >> s->text;
        s->height = height;
        strings.Add(s);
    }
}
