#pragma once
// What the page image source needs of the image manager: the preparation of
// a page image file before it is opened, installed by the program at
// start-up. Long steps show through CLongOperation.

#include "LongOperation.h"
#include "Pixwell.h"
#include "UnicodeString.h"

#include <functional>

namespace ImageManager {
// The path of the image file to open for path; empty after an error or when
// the user cancelled. Without a preparer the file is opened as it is.
NObj::CUnicodeString PrepareImage(const NObj::CUnicodeString& path, bool showErrors, bool applyScanOptions);
using TPreparer =
    std::function<NObj::CUnicodeString(const NObj::CUnicodeString& path, bool showErrors, bool applyScanOptions)>;
TPreparer SetPreparer(TPreparer preparer);
// The image library's facade; without the PDF library it must not look for
// PDF documents.
NObj::CPtr<IPixwell> CreateFacade();
} // namespace ImageManager
