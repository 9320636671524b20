#pragma once
// Preparing a page image into the library's own page layout: a multi-page
// TIFF file whose first page is a clean black-and-white page (Group 4), then
// the colour or grey page it was made of, of the same size and square
// resolution, and a small grey thumbnail, with the private records on the
// first page. The source is turned, mirrored and inverted as asked, its
// resolution squared, grey and colour binarized, the skew measured and
// corrected, garbage removed, and a colour page that needs no colour kept
// poorer or dropped.
//
// The source is a pump, a page of an image file, or the black-and-white
// and the colour page of an earlier prepared file. Intermediate files are
// memory files when the caller asks for them, else temporary files named
// with the image-tools prefix; both go with their objects, also when an
// exception passes. A source that does not read to its end is the user's
// ERR_IMGTL_CANT_PREPARE_IMAGE; the output then holds what was written.

#include "ImageParams.h"
#include "PrivateTags.h"

#include "FileObject.h"
#include "ImageFile.h"
#include "ImageResolution.h"
#include "PrepareImageMode.h"
#include "Pump.h"

#include "Object.h"
#include "rational.h"

// What a preparation did.
struct CSystemImageReport {
    CNimboImageParams params;
    // The colour restriction found: 0 keep colour, 1 black-and-white only,
    // 2 grey only; -1 when it was not checked.
    int restriction = -1;
    // A colour or grey page was written, taken from the transformed source
    // stream rather than read again from the source page.
    bool colourPage = false;
    bool colourFromStream = false;
    // The scale of the thumbnail; 0 when none was made.
    NObj::rational thumbnailFactor{0};
    // The largest speck removed, in pixels; -1 without garbage removal.
    int garbageLevel = -1;
};

// The pump, owned from now on, delivers the pixel format (1..12); the width
// is 1..32511, the height 1..32511 or kUnknownHeight.
CSystemImageReport CreateSystemImageFromPump(CPump* pump, int pixelFormat, int width, int height,
                                             const CImageResolution& resolution, CFileObject* output,
                                             const CPreparationParameters& parameters,
                                             const CSourceImageRecord* record, NObj::IObject* object,
                                             bool memoryIntermediates);
// The page is read upright by its TIFF orientation. A page of the own
// lossless coding cannot be read without its black-and-white page and is
// refused.
CSystemImageReport CreateSystemImageFromPage(CImageFile& page, const CImageResolution& resolution, CFileObject* output,
                                             const CPreparationParameters& parameters,
                                             const CSourceImageRecord* record, NObj::IObject* object,
                                             bool memoryIntermediates);
// The black-and-white page (pixel format 1) is the source; the colour page
// is used as it is, decoded with the black-and-white page where it needs it.
CSystemImageReport CreateSystemImageFromPagePair(CImageFile& blackWhitePage, CImageFile& colorPage,
                                                 const CImageResolution& resolution, CFileObject* output,
                                                 const CPreparationParameters& parameters,
                                                 const CSourceImageRecord* record, NObj::IObject* object,
                                                 bool memoryIntermediates);
