#pragma once
// What the saving operations of the image document share with the other
// writers of the library.

#include "FileObject.h"

#include <functional>

// The pages of a file in the document layout.
struct CPreparedPages {
    int working = -1;
    int primary = -1;
    // -1 when there is none.
    int reduced = -1;
};

// A disk temporary file in the folder of path, so that a rename puts it
// there whole.
NObj::CPtr<CFileObject> CreateTempFileBeside(const NObj::CUnicodeString& path);

// Both main pages found and forming a prepared pair, else an internal error.
CPreparedPages FindPreparedPages(CFileObject* file);

// Tests make a replacement fail at its last step, the rename.
void SetFileReplacementFault(std::function<void()> fault);
