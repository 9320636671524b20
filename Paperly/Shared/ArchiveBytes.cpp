#include "ArchiveBytes.h"

#include <algorithm>

using namespace NObj;

namespace {
const int growStep = 1024;
const int bufferSize = 4096;
} // namespace

CArchiveBytes StoreToBytes(const std::function<void(CArchive&)>& write)
{
    CMemoryFile file(growStep);
    {
        CArchive archive(&file, CArchive::store, bufferSize);
        write(archive);
        archive.Close();
    }
    file.Seek(0, CBaseFile::begin);
    CArchiveBytes bytes;
    bytes.SetSize(file.GetLength());
    NOBJ_ASSERT(file.Read(bytes.Data(), bytes.Size()) == bytes.Size());
    return bytes;
}

CArchiveBytes ReadBytes(CArchive& archive, int length)
{
    if (length < 0)
        archive.ThrowBadArchive();
    const int chunk = 64 * 1024;
    CArchiveBytes bytes;
    for (int done = 0; done < length;) {
        const int n = std::min(chunk, length - done);
        bytes.SetSize(done + n);
        archive.Read(bytes.Data() + done, n);
        done += n;
    }
    return bytes;
}

int CheckedCount(CArchive& archive, int64_t count)
{
    if (count < 0 || count > archive.GetFile()->GetLength())
        archive.ThrowBadArchive();
    return int(count);
}

void LoadFromBytes(const CArchiveBytes& bytes, const std::function<void(CArchive&)>& read)
{
    CMemoryFile file(growStep);
    file.Write(bytes.Data(), bytes.Size());
    file.Seek(0, CBaseFile::begin);
    CArchive archive(&file, CArchive::load, bufferSize);
    read(archive);
}
