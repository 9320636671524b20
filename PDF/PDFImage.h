#pragma once
// A picture of a page in a temporary file of its own, and the page's one
// placed image object, whose placement gives the page's resolution.

#include "PDFExtractor.h"
#include "PDFScanners.h"

class CPDFTextExtractor;

class CPDFImage : public IPDFImage {
public:
    // Makes an empty temporary file named with "PDF".
    CPDFImage();
    // Deletes the file; a failure is shown as a warning and dropped.
    ~CPDFImage() override;
    CPDFImage(const CPDFImage&) = delete;
    CPDFImage& operator=(const CPDFImage&) = delete;

    NObj::CUnicodeString GetFileName() override { return m_fileName; }
    IMemoryImageCallback* GetMemoryImage() override { return nullptr; }

private:
    NObj::CUnicodeString m_fileName;
};

class CPDFFileImage : public CPDFImage {
public:
    // The reader must stay open while the image is used; width and height
    // are the picture's placement in points.
    CPDFFileImage(CPDFTextExtractor* reader, int imageObject, double width, double height);

    // True when samples and placement agree on one resolution (the two
    // directions within 20 dots per inch): the larger of the two.
    bool GetResolution(double& dpi);
    // Writes the picture's data into the temporary file as a TIFF page of
    // dpi in both directions; false when it is not of a kind written
    // directly or does not decode, and the page is rendered instead.
    bool SaveToFile(int dpi);

private:
    // The picture's object up to its stream, and its dictionary; false
    // when either does not read.
    bool readDictionary(CPDFByteBuffer& object, CPDFDictionary& dictionary);

    CPDFTextExtractor* m_reader;
    int m_imageObject;
    double m_width;
    double m_height;
};
