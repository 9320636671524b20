#include "DistFile.h"

#include "CompressedFile.h"
#include "LittleEndian.h"
#include "SysnoteMessages.h"

#include "Errors.h"
#include "FileSystem.h"
#include "Library.h"

#include "MfcCore/Path.h"

#include <filesystem>
#include <vector>

namespace Sysnote {

using Mfc::CFile;
using NimboObjects::CFileExt;
namespace FileSystem = NimboObjects::FileSystem;

namespace {

constexpr unsigned int kChunk = 1 << 20;

bool IsDecimal(const CStringExt& text)
{
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

// ---- CDistLine

CDistLine::CDistLine(const CStringExt& text) : m_text(text)
{
    if (!m_text.IsEmpty() && m_text[m_text.GetLength() - 1] == '\n')
        m_text.StrDel(m_text.GetLength() - 1);
    m_equals = m_text.Find('=');
    m_colon = m_equals < 0 ? -1 : m_text.Find(':', m_equals);
    if (m_equals < 0 || m_colon < 0 || !IsDecimal(m_text.Left(m_equals)) ||
        !IsDecimal(m_text.Mid(m_equals + 1, m_colon - m_equals - 1)))
        NIMBO_INTERNAL_ERROR();
}

int CDistLine::number(int from, int to) const
{
    const CStringExt digits = m_text.Mid(from, to - from);
    int value = 0;
    if (!IsDecimal(digits) || !digits.Value(value) || value < 0)
        NIMBO_INTERNAL_ERROR();
    return value;
}

int CDistLine::GetIndex() const
{
    const int index = number(0, m_equals);
    if (index <= 0)
        NIMBO_INTERNAL_ERROR();
    return index;
}

int CDistLine::GetVolume() const
{
    return number(m_equals + 1, m_colon);
}

CStringExt CDistLine::GetPath() const
{
    const int comma = m_text.Find(',', m_colon + 1);
    if (comma < 0)
        NIMBO_INTERNAL_ERROR();
    CStringExt path = m_text.Mid(m_colon + 1, comma - m_colon - 1);
    path.Trim();
    if (path.IsEmpty())
        NIMBO_INTERNAL_ERROR();
    return path;
}

void CDistLine::items(CArray<CStringExt>& items) const
{
    items.DeleteAll();
    int from = 0;
    for (;;) {
        const int comma = m_text.Find(',', from);
        CStringExt item = comma < 0 ? m_text.Mid(from) : m_text.Mid(from, comma - from);
        item.Trim();
        items.Add(item);
        if (comma < 0)
            return;
        from = comma + 1;
    }
}

CStringExt CDistLine::GetSource() const
{
    CArray<CStringExt> all;
    items(all);
    if (all.GetSize() < 2)
        NIMBO_INTERNAL_ERROR();
    return all[1];
}

int CDistLine::GetLength() const
{
    CArray<CStringExt> all;
    items(all);
    int value = 0;
    if (all.GetSize() < 3 || !IsDecimal(all[2]) || !all[2].Value(value))
        NIMBO_INTERNAL_ERROR();
    return value;
}

CStringExt CDistLine::GetRest() const
{
    int at = -1;
    for (int k = 0; k < 3; ++k) {
        at = m_text.Find(',', at + 1);
        if (at < 0)
            return CStringExt();
    }
    return m_text.Mid(at + 1);
}

// ---- CDistFile

CDistFile::CDistFile(const CStringExt& listLine, const CStringExt& label) : m_label(label), m_line(listLine)
{
    m_path = CDistLine(listLine).GetPath();
    CFileExt file(m_path, CFile::modeRead | CFile::shareDenyWrite);
    Mfc::CFileStatus status;
    file.GetStatus(status);
    m_fileLength = static_cast<std::int32_t>(file.GetLength());
    m_modificationTime = static_cast<std::uint32_t>(status.m_mtime);
    m_uncompressedLength = m_fileLength;
    std::uint8_t header[kCompressedHeaderSize];
    const unsigned int got = file.Read(header, sizeof header);
    if (got >= sizeof kCompressedMagic && std::equal(kCompressedMagic, kCompressedMagic + 9, header)) {
        if (got < sizeof header)
            NIMBO_RAISE_WITH(ERR_ILLEGAL_COMPESSED_FILE_FORMAT, FileSystem::GetNameExt(m_path));
        m_uncompressedLength = static_cast<std::int32_t>(GetLittle32(header + 13));
    }
    m_bounds.Add(0);
}

int CDistFile::TakePiece(int volume, int room)
{
    m_placed = 1;
    if (m_firstVolume == -1)
        m_firstVolume = volume;
    const std::int32_t last = m_bounds[m_bounds.GetSize() - 1];
    const std::int32_t unplaced = m_fileLength - last;
    if (unplaced < room) {
        m_bounds.Add(m_fileLength);
        return unplaced;
    }
    m_bounds.Add(last + room);
    return room;
}

void CDistFile::PlaceWhole(int volume)
{
    if (m_bounds.GetSize() != 1 || m_bounds[0] != 0)
        NIMBO_INTERNAL_ERROR();
    m_placed = 1;
    m_firstVolume = volume;
    m_bounds.Add(m_fileLength);
}

bool CDistFile::IsSplit() const
{
    return m_bounds.GetSize() >= 2 && m_bounds[1] != m_fileLength;
}

int CDistFile::LastPieceSize() const
{
    const int n = m_bounds.GetSize();
    return n < 2 ? 0 : m_bounds[n - 1] - m_bounds[n - 2];
}

bool CDistFile::LastPieceReachesEnd() const
{
    return m_bounds.GetSize() >= 2 && m_bounds[m_bounds.GetSize() - 1] == m_fileLength;
}

void CDistFile::CopyLastPiece(Mfc::CFile& output) const
{
    const int n = m_bounds.GetSize();
    if (n < 2)
        return;
    CFileExt file(m_path, CFile::modeRead | CFile::shareDenyWrite);
    file.Seek(m_bounds[n - 2], CFile::begin);
    std::vector<std::uint8_t> buffer(kChunk);
    for (std::int64_t left = LastPieceSize(); left > 0;) {
        const auto chunk = static_cast<unsigned int>(std::min<std::int64_t>(left, kChunk));
        file.ReadExact(buffer.data(), chunk);
        output.Write(buffer.data(), chunk);
        left -= chunk;
    }
}

CStringExt CDistFile::MakeListLine() const
{
    if (m_firstVolume == -1)
        NIMBO_INTERNAL_ERROR();
    const CDistLine line(m_line);
    CStringExt text;
    text.Format("%d=%d:%s,%s,%d", line.GetIndex(), m_firstVolume + 1, m_path.Ptr(), line.GetSource().Ptr(),
                static_cast<int>(m_uncompressedLength));
    const CStringExt rest = line.GetRest();
    if (!rest.IsEmpty())
        text += "," + rest;
    if (IsSplit())
        text += ",SPLIT";
    return text;
}

// ---- CDistVolume

int CDistVolume::AddFile(const CStringExt& path, bool move)
{
    Mfc::CFileStatus status;
    if (!CFile::GetStatus(path.View(), status))
        NimboObjects::ThrowFileException(Mfc::CFileException::fileNotFound, path);
    const std::int64_t blocks = (static_cast<std::int64_t>(status.m_size) + 511) / 512 * 512;
    if (m_used + blocks > m_capacity)
        return 0;
    m_paths.Add(path);
    m_moves.Add(move ? 1 : 0);
    m_used += blocks;
    return 1;
}

CStringExt CDistVolume::GetFolderName(int volume)
{
    return CStringExt::FormatStr("DISK%d", volume + 1);
}

void CDistVolume::CopyTo(const CStringExt& folder) const
{
    if (m_paths.GetSize() != m_moves.GetSize())
        NIMBO_INTERNAL_ERROR();
    for (int i = 0; i < m_paths.GetSize(); ++i) {
        const CStringExt target = FileSystem::Merge(folder, FileSystem::GetNameExt(m_paths[i]));
        if (m_moves[i])
            FileSystem::Move(target, m_paths[i]);
        else
            FileSystem::Copy(target, m_paths[i]);
    }
}

// ---- CDistCheck

void CDistCheck::writeLine(const CStringExt& name, unsigned long value)
{
    m_line.Format("%s CRC:%lu\n", name.Ptr(), value);
    m_output.WriteString(m_line.View());
}

void CDistCheck::Run(const CStringExt& folder)
{
    m_count = 0;
    try {
        CheckFolder(folder);
        m_line.Format("%lu\n", m_count);
        m_output.WriteString(m_line.View());
    } catch (Mfc::CException* e) {
        NimboObjects::Warning(e);
        e->Delete();
    }
}

std::uint16_t CDistCheck::CheckFolder(const CStringExt& folder)
{
    CArray<FileSystem::CFileEntry> entries;
    try {
        FileSystem::FindFiles(folder, "*", entries);
    } catch (Mfc::CFileException* e) {
        e->Delete();
        writeLine(folder, 0);
        return 0;
    }
    std::uint32_t files = 0;
    std::uint32_t sum = 0;
    for (const auto& entry : entries) {
        if (entry.name == "." || entry.name == ".." || entry.name.CompareNoCase("setup.in_") == 0 ||
            entry.name.CompareNoCase("vol$log.err") == 0)
            continue;
        const CStringExt path = FileSystem::JoinPath(folder, entry.name);
        if (entry.attributes & FileSystem::faDirectory) {
            // A link to a folder is not followed: the walk stays in the tree.
            std::error_code ignored;
            if (std::filesystem::is_symlink(Mfc::NativePath(path.View()), ignored))
                continue;
            ++m_count;
            sum += CheckFolder(path);
            continue;
        }
        Mfc::CFileStatus status;
        const std::uint32_t size = CFile::GetStatus(path.View(), status) ? static_cast<std::uint32_t>(status.m_size) : 0;
        const std::uint32_t value = size & 0xFFFF;
        writeLine(entry.name, value);
        ++files;
        sum += value;
    }
    m_count += files;
    const auto value = static_cast<std::uint16_t>((files + 32 * (sum % 65536)) % 65536);
    writeLine(folder, value);
    return value;
}

} // namespace Sysnote
