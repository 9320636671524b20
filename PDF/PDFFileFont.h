#pragma once
// One font of the open document, known by the object number of its
// dictionary; the reader keeps each font from its first use until Close.

class CPDFTextExtractor;

class CPDFFileFont {
public:
    CPDFFileFont(CPDFTextExtractor* extractor, int objectNumber)
        : m_extractor(extractor), m_objectNumber(objectNumber)
    {
    }
    CPDFFileFont(const CPDFFileFont&) = delete;
    CPDFFileFont& operator=(const CPDFFileFont&) = delete;

    CPDFTextExtractor* GetExtractor() const { return m_extractor; }
    int GetObjectNumber() const { return m_objectNumber; }

private:
    CPDFTextExtractor* m_extractor;
    int m_objectNumber;
};
