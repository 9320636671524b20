// The load hook of the Unicode layer: on Windows 9x the module loads the
// copy the installer helper unpacked before its first action.
#pragma once

namespace Msi {

// The layer's module, or null when the user chose to go on without it
// (Cancel ends the process with 1). Only the user's own regular file that
// no one else may write is loaded, and never through a link.
void* LoadUnicodeLayer();

} // namespace Msi
