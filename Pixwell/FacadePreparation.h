#pragma once
// Preparing the pages of image files into the library's own layout for the
// facade, or copying a prepared file that already satisfies the mode.

#include "Pixwell.h"

#include "FileObject.h"
#include "ImageFile.h"

#include "Exceptions.h"
#include "Object.h"

// Each preparation catches the foundation's exceptions: without a callback
// they pass on, with one they are reported for the page and the answer is false.
bool PreparePage(CImageFile& page, const NObj::CUnicodeString& path, int pageIndex, const IPrepareImageMode& mode,
                 IPrepareImageCallback* callback, CFileObject* output);
bool PreparePagePair(CImageFile& working, CImageFile& primary, const NObj::CUnicodeString& path, int pageIndex,
                     const IPrepareImageMode& mode, IPrepareImageCallback* callback, CFileObject* output);
bool CopyFileAsIs(const NObj::CUnicodeString& path, int pageIndex, IPrepareImageCallback* callback,
                  CFileObject* output);
// Whether a prepared file (working page, its colour page t or the working
// page itself, the reduced page or null) must be prepared again for the mode.
bool NeedsPreparation(const IPrepareImageMode& mode, CImageFile& working, CImageFile& t, CImageFile* reduced);
bool PrepareOrCopy(CImageFile& working, CImageFile& t, CImageFile* reduced, const NObj::CUnicodeString& path,
                   int pageIndex, const IPrepareImageMode& mode, IPrepareImageCallback* callback,
                   CFileObject* output);
// The page prepared with the record of where it came from; the caller's
// properties (or none) and those stored with the page go with it.
void WritePreparedFromPage(CImageFile& page, int type, const CImageResolution& target, NObj::IObject* properties,
                           const IPrepareImageMode& mode, CFileObject* output);

class CPdfDocumentHolder;
// A page of a PDF document rendered by the PDF library and prepared.
bool PreparePdfPage(CPdfDocumentHolder& holder, int pageIndex, const IPrepareImageMode& mode,
                    IPrepareImageCallback* callback, CFileObject* output);
// A PDF resolution to the nearest multiple of 10, halves away from zero.
int RoundPdfResolution(int dpi);

// The output saved under a new "Img" name in the folder, handed to the callback.
void ReportPreparedFile(const NObj::CUnicodeString& folder, CFileObject* output, IPrepareImageCallback* callback,
                        int pageIndex);
void ReportPageError(IPrepareImageCallback* callback, int pageIndex, NObj::CException* e);
