#pragma once
// The image library as the main program starts it, for the programs that
// link it, and what they do with the documents it opens.

#include "ObjectFuzzSupport.h"

#include "Pixwell.h"

#include <vector>

namespace Fuzzing {

// The library's module start-up, once: no PDF library stands beside it, so
// its PDF path is off.
void SetUpPixwell();

// The facade, as the main program makes it.
NObj::CPtr<IPixwell> Facade();

// Every image of the document drawn as a bitmap and let go; its records read.
void DrawDocument(IImageDocument* document);

// The object's archive, as the library stores it; the object loaded from one.
std::vector<uint8_t> StoredArchive(NObj::IObject& object);
void LoadArchive(NObj::IObject& object, const uint8_t* data, size_t size);

} // namespace Fuzzing
