#pragma once
// Page images from the scanner, for the page-source commands, and the
// preparation of every page image through the image library.

#include "Pixwell.h"
#include "UnicodeString.h"

#include "Messages.h"

#include <vector>

extern NObj::CError ERR_QW_NO_TWAIN_SOURCE;
extern NObj::CMessage MSG_QW_PREPARE_IMAGE;
extern NObj::CMessage MSG_QW_ASK_FOR_OPEN_FIRST_PAGE_ONLY;

namespace ImageManager {

// Scans from the source in "TwainSourceName" into the temporary folder with
// the user's scan options: the image's full path, empty when the user chose
// no source.
NObj::CUnicodeString ScanImage();
// The source dialog for "TwainSourceName": 1 when the user chose a source,
// else the dialog's result.
int SelectScanSource();

// Collects the names of the files a preparation writes, in order.
class CPrepareImageCallback : public IPrepareImageCallback {
public:
    void OnFilePrepared(int page, const NObj::CUnicodeString& path) override;
    void OnPageError(int page, const NObj::CUnicodeString& message) override;

    std::vector<NObj::CUnicodeString> names;
};

// The library's prepare-image mode, with the bits of the user's scan options
// that are on when applyScanOptions is set.
NObj::CPtr<IPrepareImageMode> CreatePrepareMode(bool applyScanOptions);

// Prepares source into the temporary folder with the user's scan options
// when applyScanOptions is set: the prepared image's path, empty after an
// error (shown when showErrors is set). A file of several images keeps its
// first one, if the user agrees; Cancel leaves by the silent user exception.
// The preparer the program installs behind ImageManager::PrepareImage.
NObj::CUnicodeString PrepareImageThroughLibrary(const NObj::CUnicodeString& source, bool showErrors,
                                                bool applyScanOptions);

} // namespace ImageManager
