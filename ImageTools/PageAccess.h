#pragma once
// The pages of a prepared image file: its black-and-white page first, the
// colour or grey page it was made of after it, and a reduced grey page last;
// opening pages by index, recognising the pair, the TIFF orientation of a
// page, and copying pages between TIFF files. A page is subsidiary (a
// reduced image or a mask) by its TIFF marks; every other page is a main page.

#include "ImageTransformation.h"

#include "FileObject.h"
#include "ImageFile.h"

#include <memory>

// The first page carries the marker of a black-and-white copy; a page
// compared with itself is its own copy. TIFF pages only.
bool IsBinarCopyPage(const CImageFile& first, const CImageFile& second);
// The black-and-white page first and its colour or grey page second: the
// same size and the same square resolution, the marker, no main page after
// the second, and the image parameters on the first.
bool IsBinarCopyPair(CImageFile& first, CImageFile& second);
// Equal indexes compare a page with itself.
bool IsBinarCopyPagePair(CFileObject* file, int first, int second);
// The black-and-white page, its colour page (0 when there is none) and the
// reduced page (-1 when there is none).
void FindMainPages(CFileObject* file, int& first, int& second, int& reduced);

// pixelFormat 0 keeps the page's own; both go to the image file layer as given.
std::unique_ptr<CImageFile> OpenImagePage(CFileObject* file, int index, int pixelFormat, bool invert);
// The next page that is not subsidiary, or none.
std::unique_ptr<CImageFile> OpenNextMainPage(CImageFile& page, int pixelFormat, bool invert);
// Marks the last page of the file, a TIFF page, as a reduced image.
void MarkLastPageAsReducedImage(CFileObject* file);

// How the stored pixels of a TIFF page differ from the upright page, by its
// Orientation stored as SHORT; the identity otherwise.
CImageTransformation GetTiffOrientationTransformation(const CImageFile& page);

// The page as a new TIFF file with its own layout and compression; a page
// of the own lossless coding cannot be read alone and is refused.
void CopyPageToNewTiff(CImageFile& page, CFileObject* file);
void WritePageAsTiff(CImageFile& page, CFileObject* file);
// The same, as a page appended to a TIFF file.
void AppendPageCopy(CImageFile& page, CFileObject* file);
// A colour or grey page of the own lossless coding appended with its
// black-and-white page, which both its decoder and encoder need.
void AppendLosslessColorPage(CImageFile& blackWhitePage, CImageFile& colorPage, CFileObject* file);
