/*
 * Reads DCX files: a magic number, a zero-terminated table of 32-bit page offsets, then PCX pages.
 * ReadFirstPage loads the table and selects page 0; ReadNextPage copies the table from the
 * previous page's object and selects the page after it. Reading the page itself is left to
 * CPcxFile::ReadFirstPage.
 */
#include "DcxFile.h"

#include "ImageMessages.h"
#include "LittleEndian.h"

#include "Exceptions.h"

using NObj::CBaseFile;

namespace {

constexpr uint32_t kDcxMagic = 987654321;
constexpr size_t kMaxPages = 1023;

} // namespace

void CDcxFile::readPageTable()
{
    NOBJ_ASSERT(pageTable.empty());
    const NObj::CUnicodeString name = GetFileName();
    auto read32 = [&](uint32_t& value) {
        uint8_t b[4];
        if (stream->Read(b, 4) != 4)
            NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
        value = GetLE32(b);
    };
    if (stream->GetLength() <= 8)
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
    stream->Seek(0, CBaseFile::begin);
    uint32_t value = 0;
    read32(value);
    if (value != kDcxMagic)
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
    for (read32(value); value != 0; read32(value)) {
        // Tested before the push, so a table of 1023 offsets passes with its closing zero while
        // one more offset is refused.
        if (pageTable.size() == kMaxPages)
            NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
        pageTable.push_back(value);
    }
    if (pageTable.empty())
        NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE, name.Ptr());
}

void CDcxFile::selectPage(int index)
{
    pageIndex = index;
    // An offset beyond what a stream addresses lies beyond the file too.
    pageOffset = int(std::min<uint32_t>(pageTable[size_t(index)], INT32_MAX));
    CPcxFile::ReadFirstPage();
    // Set after the base class has read the page, so nothing it stores there can replace these
    // values; ReadNextPage asserts the format.
    formatCode = IFF_DCX;
    compression = IC_PackBits;
}

void CDcxFile::ReadFirstPage()
{
    readPageTable();
    selectPage(0);
}

bool CDcxFile::HasNextPage()
{
    return size_t(pageIndex) + 1 < pageTable.size();
}

void CDcxFile::ReadNextPage(CImageFile* previous, CBaseFile*)
{
    auto* dcx = dynamic_cast<CDcxFile*>(previous);
    NOBJ_ASSERT(dcx != nullptr && dcx->formatCode == IFF_DCX && dcx->HasNextPage());
    pageTable = dcx->pageTable;
    selectPage(dcx->pageIndex + 1);
}

int CDcxFile::FindPageEnd()
{
    // Pages need not follow each other in table order.
    int64_t end = stream->GetLength();
    // The smallest offset above this page's own wins: with offsets 5000, 1000 and 9000, the page
    // at 1000 ends at 5000.
    for (uint32_t offset : pageTable)
        if (int64_t(offset) > pageOffset && int64_t(offset) < end)
            end = offset;
    return int(end);
}
