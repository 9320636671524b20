// The library's message box. A text "<help context>\x01<text>" shows only
// the text after the mark, and a Help button (0xE146) after the others that
// asks the application's help for the context while the box stays open.
#pragma once

#include "MessageHandlers.h"

#include <functional>

namespace NimboObjects {

struct CHelpText {
    unsigned int context = 0; // 0: no help
    CStringExt visible;
};
// A decimal context other than 0 before the mark gives help; without the
// mark the whole text is visible.
CHelpText SplitHelpText(const CStringExt& text);

enum : unsigned int { ID_HELP = 0xE146, HELP_CONTEXT = 1 };
// The application's help: context and command. Without one Help does nothing.
using THelpHook = std::function<void(unsigned int context, unsigned int command)>;
void SetHelpHook(THelpHook hook);

// Over the window layer's message box, with the owner's top-level window
// disabled for its life. A box shown while this thread shows one with help
// gets no Help. Without a window system the text goes to stderr and
// the style's default button answers.
int MessageBoxExt(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style);

} // namespace NimboObjects
