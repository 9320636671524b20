#pragma once
// What the page image source needs of the image manager, until it exists:
// the preparation of a page image file before it is opened. Long steps show
// through CLongOperation.

#include "LongOperation.h"
#include "UnicodeString.h"

#include <functional>

namespace ImageManager {
// The path of the image file to open for path; empty when the user cancelled.
// Without a preparer the file is opened as it is.
NObj::CUnicodeString PrepareImage(const NObj::CUnicodeString& path, int first, int second);
using TPreparer = std::function<NObj::CUnicodeString(const NObj::CUnicodeString& path, int first, int second)>;
TPreparer SetPreparer(TPreparer preparer);
} // namespace ImageManager
