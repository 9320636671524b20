#include "ArcFile.h"

#include "LittleEndian.h"

#include "Errors.h"
#include "FileExt.h"
#include "FileSystem.h"

#include <cstring>

namespace Sysnote {

using Mfc::CFile;
using NimboObjects::CFileExt;

namespace {

constexpr int kHeaderSize = 18;
constexpr int kEntrySize = 54;
constexpr int kLocalSize = 23;
constexpr int kNameInDirectory = 45;
constexpr int kNameInRecord = 12;
constexpr int kMaxMembers = 0xFFFF; // the count is 16 bits

enum : std::uint16_t { kWholeLength = 1, kCut = 2, kContinues = 4 };

// The name and extension, cut and zero-padded to size, then one zero byte.
void PutName(std::uint8_t* at, const CStringExt& path, int size)
{
    const CStringExt name = NimboObjects::FileSystem::GetNameExt(path);
    std::memset(at, 0, size + 1);
    std::memcpy(at, name.Ptr(), std::min(name.GetLength(), size));
}

} // namespace

CArcFile::CArcFile(int volume, CArray<CDistFile*>& members, std::int64_t capacity)
    : m_volume(volume), m_members(members), m_capacity(capacity / 512 * 512)
{
}

int CArcFile::AddMember(int index)
{
    if (index < 0 || index >= m_members.GetSize() || m_indices.GetSize() != m_offsets.GetSize())
        NIMBO_INTERNAL_ERROR();
    // A directory entry, a local header and at least 100 bytes of data.
    if (m_capacity < m_size + kEntrySize + kLocalSize + 100 || m_indices.GetSize() >= kMaxMembers)
        return 0;
    // Offsets are kept from the end of the directory, which every new entry
    // pushes back; Write adds the directory's size.
    const int count = m_offsets.GetSize();
    const std::int32_t offset =
        count == 0 ? 0 : m_offsets[count - 1] + kLocalSize + m_members[m_indices[count - 1]]->LastPieceSize();
    m_offsets.Add(offset);
    m_indices.Add(index);
    CDistFile& member = *m_members[index];
    const auto room = static_cast<int>(std::min<std::int64_t>(m_capacity - m_size - kEntrySize - kLocalSize, 0x7FFFFFFF));
    const int placed = member.TakePiece(m_volume, room);
    m_size += placed + kEntrySize + kLocalSize;
    if (m_size > m_capacity)
        NIMBO_INTERNAL_ERROR();
    return member.LastPieceReachesEnd() ? 2 : 1;
}

void CArcFile::Write(const CStringExt& path)
{
    CFileExt file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    const int count = m_indices.GetSize();
    if (count == 0) {
        file.Close();
        m_written = true;
        return;
    }
    std::uint8_t header[kHeaderSize] = {'v', 'a', 'r', 'd', 'e', 'l', 'A', 'r', 'c', '1',
                                        0x00, 0xFD, 0x00, 0xDF, 0x00, 0xFF};
    PutLittle16(header + 16, static_cast<std::uint16_t>(count));
    file.Write(header, sizeof header);
    for (int i = 0; i < count; ++i) {
        const CDistFile& member = *m_members[m_indices[i]];
        std::uint8_t entry[kEntrySize];
        PutName(entry, member.Path(), kNameInDirectory);
        PutLittle32(entry + 46, static_cast<std::uint32_t>(kHeaderSize + kEntrySize * count + m_offsets[i]));
        PutLittle32(entry + 50, member.ModificationTime());
        file.Write(entry, sizeof entry);
    }
    for (int i = 0; i < count; ++i) {
        const CDistFile& member = *m_members[m_indices[i]];
        std::uint8_t local[kLocalSize];
        PutName(local, member.Path(), kNameInRecord);
        const std::int32_t size = member.IsSplit() ? member.LastPieceSize() : member.FileLength();
        PutLittle32(local + 13, static_cast<std::uint32_t>(size));
        PutLittle32(local + 17, member.ModificationTime());
        std::uint16_t flags = 0;
        if (member.FileLength() == member.UncompressedLength())
            flags |= kWholeLength;
        if (member.IsSplit())
            flags |= kCut;
        if (!member.LastPieceReachesEnd())
            flags |= kContinues;
        PutLittle16(local + 21, flags);
        file.Write(local, sizeof local);
        member.CopyLastPiece(file);
    }
    if (static_cast<std::int64_t>(file.GetLength()) != m_size)
        NIMBO_INTERNAL_ERROR();
    file.Close();
    m_written = true;
}

} // namespace Sysnote
