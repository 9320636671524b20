#pragma once
// What the page image source needs of the window and of the image manager,
// until those exist: a status message while a long step runs, and the
// preparation of a page image file before it is opened.

#include "UnicodeString.h"

#include <functional>

// Shows its message while it lives (no wait cursor).
class CLongOperation {
public:
    CLongOperation(const NObj::CUnicodeString& message, bool noWaitCursor, int delayMs);
    ~CLongOperation();
    CLongOperation(const CLongOperation&) = delete;
    CLongOperation& operator=(const CLongOperation&) = delete;

    // Where the messages go; none shows nothing. Returns the previous one.
    using TShow = std::function<void(const NObj::CUnicodeString& message, bool running)>;
    static TShow SetDisplay(TShow display);

private:
    NObj::CUnicodeString m_message;
};

namespace ImageManager {
// The path of the image file to open for path; empty when the user cancelled.
// Without a preparer the file is opened as it is.
NObj::CUnicodeString PrepareImage(const NObj::CUnicodeString& path, int first, int second);
using TPreparer = std::function<NObj::CUnicodeString(const NObj::CUnicodeString& path, int first, int second)>;
TPreparer SetPreparer(TPreparer preparer);
} // namespace ImageManager
