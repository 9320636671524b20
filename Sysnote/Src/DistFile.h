// Files spread over volumes of a fixed size: the lines of a distribution
// list, the members whose bytes are placed piece by piece, whole-file
// volumes, and the check listing of a folder tree.
#pragma once

#include "Array.h"
#include "FileExt.h"
#include "StringExt.h"

#include "MfcCore/File.h"

#include <cstdint>

namespace Sysnote {

using NimboObjects::CArray;
using NimboObjects::CStringExt;

// "index=volume:path,source,length[,more...][,SPLIT]"
class CDistLine {
public:
    explicit CDistLine(const CStringExt& text);

    int GetIndex() const;
    int GetVolume() const;
    CStringExt GetPath() const;
    CStringExt GetSource() const;
    int GetLength() const;
    // Everything after the third ",", untrimmed.
    CStringExt GetRest() const;
    const CStringExt& Text() const { return m_text; }

private:
    int number(int from, int to) const;
    void items(CArray<CStringExt>& items) const;

    CStringExt m_text;
    int m_equals;
    int m_colon;
};

class CDistFile {
public:
    // A missing member file raises the file exception.
    CDistFile(const CStringExt& listLine, const CStringExt& label);

    // Bytes placed: the rest of the file or room, whichever is smaller.
    int TakePiece(int volume, int room);
    void PlaceWhole(int volume);
    bool IsSplit() const;
    int LastPieceSize() const;
    bool LastPieceReachesEnd() const;
    // The last piece into output; a file that has become shorter fails
    // with end of file, so nothing stale is written in its place.
    void CopyLastPiece(Mfc::CFile& output) const;
    CStringExt MakeListLine() const;

    std::int32_t UncompressedLength() const { return m_uncompressedLength; }
    std::int32_t FileLength() const { return m_fileLength; }
    std::uint32_t ModificationTime() const { return m_modificationTime; }
    int FirstVolume() const { return m_firstVolume; }
    const CStringExt& Path() const { return m_path; }
    const CArray<std::int32_t>& Bounds() const { return m_bounds; }

private:
    std::int32_t m_uncompressedLength = 0;
    std::int32_t m_fileLength = 0;
    std::uint32_t m_modificationTime = 0; // low 32 bits of the seconds since 1970
    int m_firstVolume = -1;
    int m_placed = 0;
    CStringExt m_label;
    CStringExt m_path;
    CStringExt m_line;
    CArray<std::int32_t> m_bounds;
};

class CDistVolume {
public:
    explicit CDistVolume(std::int64_t capacity) : m_capacity(capacity) {}

    // 0 when the file, in 512-byte blocks, does not fit.
    int AddFile(const CStringExt& path, bool move);
    static CStringExt GetFolderName(int volume);
    void CopyTo(const CStringExt& folder) const;
    std::int64_t Used() const { return m_used; }

private:
    CArray<CStringExt> m_paths;
    CArray<int> m_moves;
    std::int64_t m_capacity;
    std::int64_t m_used = 0;
};

// One line per file and per folder with a 16-bit check value, then the
// number of entries.
class CDistCheck {
public:
    explicit CDistCheck(Mfc::CStdioFile& output) : m_output(output) {}

    void Run(const CStringExt& folder);
    std::uint16_t CheckFolder(const CStringExt& folder);

private:
    void writeLine(const CStringExt& name, unsigned long value);

    unsigned long m_count = 0;
    Mfc::CStdioFile& m_output;
    CStringExt m_line;
};

} // namespace Sysnote
