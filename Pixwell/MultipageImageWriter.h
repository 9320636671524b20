#pragma once
// Collects images page by page into one multi-page file: the first page
// makes the file, every later one is appended to it.

#include "Image.h"
#include "ImageHeap.h"
#include "Pixwell.h"

#include "FileObject.h"

class CMultipageImageWriter : public IMultipageImageWriter, public CAllocatedOnImageHeap {
public:
    // type: a multi-page image save type; the file is not touched yet.
    CMultipageImageWriter(const NObj::CUnicodeString& path, int type);

    void WritePage(IImage* image) override;

private:
    NObj::CUnicodeString m_path;
    NObj::CPtr<CFileObject> m_file;
    int m_type;
    bool m_firstPage = true;
};

NObj::CPtr<IMultipageImageWriter> CreateMultipageImageWriter(const NObj::CUnicodeString& path, int type);
