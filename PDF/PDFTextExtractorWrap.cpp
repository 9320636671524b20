#include "PDFTextExtractorWrap.h"

#include "PDFConverterLibrary.h"
#include "PDFLibraryFolder.h"
#include "PDFMessages.h"
#include "PDFTextExtractor.h"
#include "PDFTextExtractorAPDFL.h"
#include "PDFToBmpConverter.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "IniFile.h"

using NObj::CUnicodeString;

namespace {

const NObj::CObjectClassRegistration<CPDFTextExtractorWrap> g_registerExtractor(u"PDFExtractor");

// The key's text when the file has it; a file that does not read has none.
bool ReadKey(const char16_t* file, CUnicodeString& text)
{
    try {
        NObj::CIniFile ini(NObj::FileSystem::JoinPath(GetPDFLibraryFolder(), file));
        if (!ini.HasKey(u"PDF", u"UsePdf2BmpDLL"))
            return false;
        text = ini.GetString(u"PDF", u"UsePdf2BmpDLL", CUnicodeString());
        return true;
    } catch (NObj::CException* e) {
        e->Delete();
        return false;
    }
}

bool ParseOrTrue(const CUnicodeString& text)
{
    bool value = true;
    return text.Value(value) ? value : true;
}

} // namespace

bool ReadUsePdf2BmpDLL()
{
    CUnicodeString text;
    if (ReadKey(u"RBEngine.ini", text))
        return ParseOrTrue(text);
    ReadKey(u"Nimbo.ini", text);
    return ParseOrTrue(text);
}

CPDFTextExtractorWrap::CPDFTextExtractorWrap()
{
    if (!ReadUsePdf2BmpDLL())
        m_inner = new CPDFTextExtractor;
    else if (LoadConverterLibrary())
        m_inner = new CPDFTextExtractorAPDFL;
}

CPDFTextExtractorWrap::~CPDFTextExtractorWrap()
{
    m_inner.Release();
    if (!IsConverterLibraryLoaded())
        return;
    try {
        NObj::CPtr<NObj::IObject> object = NObj::DoCreateObject(kConverterClassName);
        auto* converter = dynamic_cast<IPDFToBmpAConverter*>(object.Get());
        const bool idle = converter && converter->CanUnload() && ConverterObjectCount == 0;
        object.Release();
        if (idle)
            UnloadConverterLibrary();
    } catch (NObj::CException* e) {
        // A destructor reports nothing; the library stays loaded.
        e->Delete();
    }
}

IPDFExtractor& CPDFTextExtractorWrap::inner()
{
    PDF_REQUIRE(m_inner);
    return *m_inner;
}

bool CPDFTextExtractorWrap::IsPDFFile(const CUnicodeString& path)
{
    return m_inner && m_inner->IsPDFFile(path);
}

void CPDFTextExtractorWrap::Open(const CUnicodeString& path, IPDFPasswordCallback* callback)
{
    inner().Open(path, callback);
}

void CPDFTextExtractorWrap::Close()
{
    inner().Close();
}

int CPDFTextExtractorWrap::GetPageCount()
{
    return inner().GetPageCount();
}

IPDFPageInfo* CPDFTextExtractorWrap::GetPageInfo(int page, bool grey)
{
    return inner().GetPageInfo(page, grey);
}

IPDFPageText* CPDFTextExtractorWrap::GetPageText(int page, bool grey, NObj::CPtr<IPDFAuxInfo>* auxInfo)
{
    return inner().GetPageText(page, grey, auxInfo);
}

IPDFImage* CPDFTextExtractorWrap::GetPageImage(int page, bool grey)
{
    return inner().GetPageImage(page, grey);
}
