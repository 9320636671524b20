#pragma once
// The private records of a prepared TIFF page, on its first page: the image
// parameters, where the page came from, an object of the caller, and the
// marker that the black-and-white page is the copy of the colour page after
// it. The tag numbers and the marker are those of the image-tools mode.
//
// Records are read from files as they stand: an unknown, short or foreign
// record, and one whose values would break its users later (a skew that is
// no valid skew or shears the page away, a resolution over 0), reads as no
// record.

#include "ImageParams.h"

#include "FileObject.h"
#include "ImageFile.h"

#include "Object.h"

#include <cstdint>

// Where a prepared page came from (88 bytes, 32-bit little-endian integers
// in this order). Versions 600 (84 bytes, without flags), 601 and 602 are
// read and reported as 700.
struct CSourceImageRecord {
    static constexpr int kBytes = 88;

    int32_t version = 700;
    int32_t size = kBytes;
    // x numerator, x denominator, y numerator, y denominator.
    int32_t firstResolution[4] = {0, 1, 0, 1};
    int32_t secondResolution[4] = {0, 1, 0, 1};
    // The source's image file type, 31 for a page of a PDF document, 0 unknown.
    int32_t fileType = 0;
    // Zero-terminated, in the system code page.
    char text[36] = {};
    int32_t number = -1;
    // 0x1: the two resolutions differ; 0x2: a page of a PDF document.
    int32_t flags = 0;

    void Encode(uint8_t* bytes) const;
    // The record of byteCount bytes as a tag holds them; false for a
    // version and size the tag would not hold, or a resolution whose
    // denominator is not above 0.
    static bool Decode(const uint8_t* bytes, int byteCount, CSourceImageRecord& record);
};

// Rewrites the directory of the file's first page, which must be a TIFF
// page, with the records: the source-image record and the object when
// given (the object when it stores at least one byte), the marker when the
// page has a next page, and the image parameters.
void WritePrivateTags(CFileObject* file, const CNimboImageParams& params, const CSourceImageRecord* record,
                      NObj::IObject* object);

bool ReadImageParams(const CImageFile& page, CNimboImageParams& params);
bool HasImageParams(const CImageFile& page);
bool ReadSourceImageInfoRecord(const CImageFile& page, CSourceImageRecord& record);
// Lets the object, which must exist, load itself from the page's stored
// object. A stored object that does not load, whatever its loader raises,
// is no object, with a line in ImageFileLog.
bool ReadSerializedTag(const CImageFile& page, NObj::IObject* object);
