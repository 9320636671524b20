#pragma once
// What an object writes through an archive, as bytes held in memory, and
// reading it back: undo snapshots and stored properties.

#include "Archive.h"
#include "MemoryFile.h"
#include "PointerArray.h"

#include <cstdint>
#include <functional>

using CArchiveBytes = NObj::CArray<uint8_t>;

// The bytes that write puts through a storing archive over a memory file.
CArchiveBytes StoreToBytes(const std::function<void(NObj::CArchive&)>& write);

// length bytes from the archive. A corrupt length fails as a corrupt archive
// once the stream runs out, without first making room for all of it.
CArchiveBytes ReadBytes(NObj::CArchive& archive, int length);

// A count read from the archive: negative, or more items than the file has
// bytes, is a corrupt archive.
int CheckedCount(NObj::CArchive& archive, int64_t count);

// Lets read take the bytes through a loading archive over a memory file.
void LoadFromBytes(const CArchiveBytes& bytes, const std::function<void(NObj::CArchive&)>& read);
