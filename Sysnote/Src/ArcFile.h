// The report archive: a header, a directory of 54-byte entries and each
// member's bytes behind a 23-byte local header. Nothing is compressed here;
// the members are compressed files already.
#pragma once

#include "DistFile.h"

#include <cstdint>

namespace Sysnote {

class CArcFile {
public:
    // capacity is rounded down to a multiple of 512. The members stay the caller's.
    CArcFile(int volume, CArray<CDistFile*>& members, std::int64_t capacity);

    // 0: no room (or no further directory entry), nothing added; 1: a piece
    // added, the member goes on in a later volume; 2: added up to its end.
    int AddMember(int index);
    // Creates the file and writes everything added; with nothing added, an empty file.
    void Write(const CStringExt& path);

    std::int64_t Size() const { return m_size; }
    int Count() const { return m_indices.GetSize(); }

private:
    int m_volume;
    CArray<CDistFile*>& m_members;
    std::int64_t m_capacity;
    std::int64_t m_size = 18;
    CArray<int> m_indices;
    CArray<std::int32_t> m_offsets; // from the end of the directory
    bool m_written = false;
};

} // namespace Sysnote
