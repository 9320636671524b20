// The library's message box. A text "<help context>\x01<text>" shows only
// the text after the mark.
#pragma once

#include "MessageHandlers.h"

namespace NimboObjects {

struct CHelpText {
    unsigned int context = 0; // 0: no help
    CStringExt visible;
};
// A decimal context other than 0 before the mark gives help; without the
// mark the whole text is visible.
CHelpText SplitHelpText(const CStringExt& text);

// Over the window layer's message box, with the owner's top-level window
// disabled for its life. Without a window system the text goes to stderr and
// the style's default button answers.
int MessageBoxExt(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style);

} // namespace NimboObjects
