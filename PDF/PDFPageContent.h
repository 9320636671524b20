#pragma once
// The content streams of one page, read as one byte buffer and scanned once:
// operands are read backwards from each operator, and operators not known
// here are passed over. For page text it follows the graphics and text state
// and hands positioned strings to the page text (and, when auxiliary
// information is wanted, character records and pictures to its builder); for
// a page image it decides whether the page only draws one picture.

#include "PDFAuxInfoCreator.h"
#include "PDFFileFont.h"
#include "PDFFileString.h"
#include "PDFGraphicsState.h"
#include "PDFScanners.h"

#include <memory>

class CPDFPageText;
class CPDFTextExtractor;

class CPDFPageContent {
public:
    // currentFontName and currentFontSize are the document's, carried from
    // one content run to the next; auxBuilder may be null.
    CPDFPageContent(CPDFTextExtractor* document, CPDFPageText* pageStrings, CPDFAuxInfoCreator* auxBuilder,
                    const NObj::CArray<int>& contentObjects, NObj::CString& currentFontName,
                    double& currentFontSize, double resolution);
    ~CPDFPageContent();
    CPDFPageContent(const CPDFPageContent&) = delete;
    CPDFPageContent& operator=(const CPDFPageContent&) = delete;

    void ExtractText();
    // True when the page only places pictures, saves and restores the
    // state and sets colours: the last picture's resource name and its
    // drawn size in points.
    bool FindSingleImage(NObj::CString& name, double& width, double& height);

private:
    void gather();
    CPDFGraphicsState& top() { return m_states[m_states.Size() - 1]; }
    void pushState();
    void popState();

    // Outside and inside text blocks; pos is left after what was read.
    void interpretOutsideText(int& pos);
    void interpretTextBlock(int& pos);
    // The operators of the text state and "cm", wherever they stand; start
    // is the operator's first byte.
    void applyStateOperator(const NObj::CString& word, int start, int& pos);
    double operand(int& before);
    void readMatrix(int start, CPDFMatrix& matrix);

    void showStrings(int& pos);
    void showHexStrings(int& pos);
    // Checks the operator after a show at pos; true for a quote operator.
    bool readShowOperator(int& pos);
    void readLiteral(int& pos, CPDFByteBuffer& bytes);
    void decodeAndAppend(const uint8_t* bytes, int count, bool fromHexString);
    void addCharRecords(const CPDFFileFont& font, const NObj::CArray<CPDFDecodedChar>& items);

    void startString();
    void closeString(bool lineMove);

    // "BI" at start: the picture registered, pos after its "EI".
    void readInlineImage(int start, int& pos);
    void readXObjectPicture(int start);
    void addPicture(const CPDFByteBuffer& bytes, bool inlineImage);

    CPDFTextExtractor* m_document;
    CPDFPageText* m_pageStrings;
    CPDFAuxInfoCreator* m_builder;
    NObj::CArray<int> m_contentObjects;
    NObj::CString& m_currentFontName;
    double& m_currentFontSize;
    double m_resolution;
    NObj::CArray<CPDFGraphicsState> m_states;
    int m_order = 0;

    CPDFByteBuffer m_content;
    CPDFFileString m_string;
    std::unique_ptr<CPDFCharList> m_chars;
    NObj::CArray<CPDFDecodedChar> m_items;
};
