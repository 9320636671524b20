#pragma once
// Where the library's temporary image files live: small ones in memory,
// others on disk with the prefix "Img", by the estimated size of the image
// they will hold and the facade's in-memory limit.

#include "FileObject.h"

#include "UnicodeString.h"

#include <cstdint>

// (width × height × bits × samples + 7) / 8, in 64 bits.
int64_t EstimateImageSize(int width, int height, int bitsPerSample, int samplesPerPixel);
// The size of an image of the pixel format.
int64_t EstimateImageSizeOfFormat(int width, int height, int pixelFormat);

NObj::CPtr<CFileObject> CreateTempImageFile(int64_t estimatedSize);
// The same choice, the disk file made in the folder.
NObj::CPtr<CFileObject> CreateTempImageFileInFolder(const NObj::CUnicodeString& folder, int64_t estimatedSize);
// The system image creator may keep its intermediates in memory: only when
// nothing forces temporary files to disk and the limit is -1.
bool UseMemoryIntermediates();
