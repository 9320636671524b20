#include "CompressedFile.h"

#include "LittleEndian.h"

#include "FileExt.h"
#include "FileSystem.h"
#include "Library.h"

#include <cstring>
#include <optional>

namespace Sysnote {

using Mfc::CArchive;
using Mfc::CException;
using Mfc::CFile;
using Mfc::CFileException;
using NimboObjects::CFileExt;

namespace {

void WriteTail(CFile& file, std::uint16_t crc, std::int64_t length)
{
    std::uint8_t tail[8];
    PutLittle32(tail, crc);
    PutLittle32(tail + 4, static_cast<std::uint32_t>(length));
    file.Write(tail, sizeof tail);
}

// A file exception of disk full or end of file is 6; anything else is shown and is 8.
int CodingFailure(CException* e)
{
    auto* file = dynamic_cast<CFileException*>(e);
    const bool expected =
        file && (file->m_cause == CFileException::diskFull || file->m_cause == CFileException::endOfFile);
    if (!expected)
        NimboObjects::Warning(e);
    e->Delete();
    return expected ? czDiskFullOrEnd : czOtherError;
}

// The destination takes the source's times and read-only flag.
void CopyStatus(const CStringExt& source, const CStringExt& destination)
{
    if (NimboObjects::FileSystem::IsMemoryFile(source) || NimboObjects::FileSystem::IsMemoryFile(destination))
        return;
    Mfc::CFileStatus status;
    if (!CFile::GetStatus(source.View(), status))
        return;
    status.m_ctime = 0;
    CFile::SetStatus(destination.View(), status);
}

// Opens, or answers why not.
std::optional<int> OpenFile(CFileExt& file, const CStringExt& path, unsigned int mode, int failure)
{
    try {
        file.Open(path, mode);
    } catch (CException* e) {
        e->Delete();
        return failure;
    }
    return std::nullopt;
}

// Both names given and the source open, or the code that says why not.
std::optional<int> OpenSource(const CStringExt& source, const CStringExt& destination, CFileExt& in)
{
    if (source.IsEmpty())
        return czBadSource;
    if (destination.IsEmpty())
        return czBadDestination;
    return OpenFile(in, source, CFile::modeRead | CFile::shareDenyNone, czBadSource);
}

} // namespace

int CompressFile(const CStringExt& source, const CStringExt& destination, std::int64_t& uncompressedLength,
                 std::int64_t& codeSize, const TProgress& progress)
{
    CFileExt in;
    if (auto failed = OpenSource(source, destination, in))
        return *failed;
    uncompressedLength = static_cast<std::int64_t>(in.GetLength());
    codeSize = 0;
    CFileExt out;
    if (auto failed = OpenFile(out, destination, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive,
                               czBadDestination))
        return *failed;
    try {
        out.Write(kCompressedMagic, sizeof kCompressedMagic);
        WriteTail(out, 0, uncompressedLength);
        if (uncompressedLength == 0) {
            out.Close();
            return czDone;
        }
        std::int64_t read = uncompressedLength;
        std::int64_t written = 0;
        std::uint16_t crc = 0;
        {
            CArchive load(&in, CArchive::load, Lzhuf::kBufferSize);
            CArchive store(&out, CArchive::store, Lzhuf::kBufferSize);
            CLzhufCoder coder(&load, &store, progress);
            coder.EncodeStream(read, written, crc);
            store.Close();
            load.Close();
        }
        // The header tells what the stream holds: a file that grew while it
        // was read has more bytes than were measured.
        out.Seek(9, CFile::begin);
        WriteTail(out, crc, read);
        out.Close();
        in.Close();
        CopyStatus(source, destination);
        uncompressedLength = read;
        codeSize = written;
        return czDone;
    } catch (CException* e) {
        return CodingFailure(e);
    }
}

int DecompressFile(const CStringExt& source, const CStringExt& destination, const TProgress& progress)
{
    CFileExt in;
    if (auto failed = OpenSource(source, destination, in))
        return *failed;
    try {
        std::uint8_t header[kCompressedHeaderSize];
        const unsigned int got = in.Read(header, sizeof header);
        if (got < sizeof kCompressedMagic)
            return czShortHeader;
        if (std::memcmp(header, kCompressedMagic, sizeof kCompressedMagic) != 0)
            return czNotCompressed;
        if (got < sizeof header)
            return czShortHeader;
        const auto storedCrc = static_cast<std::uint16_t>(GetLittle32(header + 9));
        const auto length = static_cast<std::int32_t>(GetLittle32(header + 13));
        if (length < 0)
            return czBadCrc; // no length a file can have
        CFileExt out;
        if (auto failed =
                OpenFile(out, destination, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive,
                         czBadDestination))
            return *failed;
        if (length == 0) {
            out.Close();
            return czDone;
        }
        std::uint16_t crc = 0;
        bool whole = false;
        {
            CArchive load(&in, CArchive::load, Lzhuf::kBufferSize);
            CArchive store(&out, CArchive::store, Lzhuf::kBufferSize);
            CLzhufCoder coder(&load, &store, progress);
            whole = coder.DecodeStream(length, crc);
            store.Close();
            load.Close();
        }
        // A damaged stream's bytes are no file of the user's: the file is
        // written beside its place until it closes, so nothing takes that place.
        if (!whole || crc != storedCrc) {
            out.Abort();
            return czBadCrc;
        }
        out.Close();
        in.Close();
        CopyStatus(source, destination);
        return czDone;
    } catch (CException* e) {
        return CodingFailure(e);
    }
}

int IsCompressedFile(const CStringExt& path)
{
    if (path.IsEmpty())
        return czBadSource;
    try {
        CFileExt file(path, CFile::modeRead | CFile::shareDenyWrite);
        std::uint8_t magic[sizeof kCompressedMagic];
        if (file.Read(magic, sizeof magic) < sizeof magic)
            return czNotCompressed;
        return std::memcmp(magic, kCompressedMagic, sizeof magic) == 0 ? czDone : czNotCompressed;
    } catch (CException* e) {
        e->Delete();
        return czBadSource;
    }
}

} // namespace Sysnote
