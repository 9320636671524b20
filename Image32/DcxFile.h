#pragma once
// DCX files: a table of page offsets in front of PCX pages, read one page
// object at a time.

#include "PcxFile.h"

#include <cstdint>
#include <vector>

class CDcxFile : public CPcxFile {
public:
    void ReadFirstPage() override;
    bool HasNextPage() override;
    void ReadNextPage(CImageFile* previous, NObj::CBaseFile* stream) override;

    // File offsets of the pages' headers, 1 to 1023 of them.
    std::vector<uint32_t> pageTable;
    int pageIndex = 0;

protected:
    // The next page's header, or the end of the file after the last page.
    int FindPageEnd() override;

private:
    void readPageTable();
    void selectPage(int index);
};
