#include "PDFPageRender.h"

#include "PDFGeometry.h"
#include "PDFMessages.h"
#include "PDFTextExtractor.h"

#include "Exceptions.h"

using NObj::CUnicodeString;

std::unique_ptr<CPDFImage> RenderPage(const CUnicodeString& pdfPath, int page, bool grey, int resolution)
{
    auto image = std::make_unique<CPDFImage>();
    const std::string dpi = std::to_string(resolution);
    const std::vector<std::string> arguments = {"/c:print",
                                                "/s:" + ConverterArgument(pdfPath),
                                                "/d:" + ConverterArgument(image->GetFileName()),
                                                "/p:" + std::to_string(page),
                                                std::string("/f:") + (grey ? "bmpgray" : "bmp16m"),
                                                "/rx:" + dpi,
                                                "/ry:" + dpi};
    const CConverterPaths& paths = GetConverterPaths();
    CheckConverterResult(RunConverter(paths.program, arguments, pdfPath), paths.library, pdfPath);
    return image;
}

IPDFImage* CPDFTextExtractor::GetPageImage(int page, bool grey)
{
    PDF_REQUIRE(page >= 0 && page < m_pageCount && page < m_pageInfos.Size());
    const int resolution = RoundHalfAwayFromZero(m_pageInfos[page]->resolution);
    if (!IsEncrypted() && page < m_imagePages.Size() && m_imagePages[page].isImagePage) {
        const CPDFImagePage& record = m_imagePages[page];
        // A picture that cannot be written directly is rendered instead.
        try {
            auto image = std::make_unique<CPDFFileImage>(this, record.imageObject, record.placedWidth,
                                                         record.placedHeight);
            if (image->SaveToFile(resolution))
                return image.release();
        } catch (NObj::CException* e) {
            e->Delete();
        }
    }
    return RenderPage(GetFilePath(), page, grey, resolution).release();
}
