#include "SystemImageCreator.h"

#include "CheckColorRestrictPump.h"
#include "ImageTools.h"
#include "ImageToolsMessages.h"
#include "ImageTransformation.h"
#include "PageAccess.h"
#include "PixelFormats.h"
#include "PreprocessingFilter.h"
#include "PumpBuilders.h"
#include "SkewBuilders.h"

#include "BinarPump.h"
#include "FormatConvertPump.h"
#include "ImageMessages.h"
#include "PipeLineHelpers.h"
#include "RLEPumps.h"
#include "StandardPumps.h"
#include "TiffFile.h"
#include "TiffLossless.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using NObj::CPtr;
using NObj::rational;

namespace {

// The operations of the preparation parameters.
enum : int32_t {
    opCorrectSkew = PIA_CorrectSkew,
    opBlackSquares = PIA_SkewByBlackSquares,
    opInvert = PIA_Invert,
    opMirror = PIA_Mirror,
    opRemoveGarbage = PIA_RemoveGarbage,
    opDiscardColours = PIA_DiscardColors,
    opThumbnail = PPF_MakeThumbnail,
    opPreprocess = PPF_PreprocessFilter,
    opAdjustColours = PPF_AdjustColors,
};

// What travels through a pipe, and its size and resolution.
struct CStream {
    int format;
    int width;
    int height;
    CImageResolution resolution;
};

// A pipeline with the pages its writers write; the pipeline goes first.
struct CRun {
    std::vector<std::unique_ptr<CImageFile>> writers;
    std::unique_ptr<CPipeLine> line = CreatePipeLine(false);

    CPipe* Pipe() { return AddPipe(*line); }
    // The writing pump of a new TIFF page of the file in the stream's layout.
    CPump* Writer(CFileObject* file, int compression, const CStream& s)
    {
        int bits = 0, samples = 0;
        GetPixelFormatSampleLayout(s.format, bits, samples);
        writers.emplace_back(CreateImageFileForWriting(file, s.format, IFF_TIFF, compression, s.width, s.height,
                                                       s.resolution, bits, samples));
        return writers.back()->CreateWritePump();
    }
    CTiffFile* LastWriter() const { return dynamic_cast<CTiffFile*>(writers.back().get()); }
    // The source may be damaged: an unfinished run is the user's error.
    void RunSource() { RunPipeLineToCompletion(*line, ERR_IMGTL_CANT_PREPARE_IMAGE); }
    void RunOwn() { RunPipeLineToCompletion(*line); }
};

CPump* Converter(int from, int to, const CStream& s)
{
    return new CFormatConvertPump(static_cast<TPixelFormat>(from), static_cast<TPixelFormat>(to), s.width,
                                  s.resolution, false);
}

// A source the creator can work on: a workable resolution, and a page that
// squaring its resolution does not grow beyond any page. Checked before
// anything is made; name is the source file's, where there is one.
void CheckSource(int width, int height, const CImageResolution& resolution, const NObj::CUnicodeString& name)
{
    CheckWorkableResolution(resolution, name);
    const rational larger = std::max(resolution.x, resolution.y);
    const auto grows = [&](int side, const rational& dpi) {
        return side != kUnknownHeight && rational(side) * larger / dpi > rational(kMaxPageSide);
    };
    if (grows(width, resolution.x) || grows(height, resolution.y))
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, name.Ptr());
}

std::unique_ptr<CImageFile> Open(CFileObject* file)
{
    return std::unique_ptr<CImageFile>(OpenImageFileForReading(file, 0, false));
}

class CCreator {
public:
    CCreator(CFileObject* output, const CPreparationParameters& parameters, const CSourceImageRecord* record,
             NObj::IObject* object, bool memoryIntermediates)
        : m_output(output), m_parameters(parameters), m_record(record), m_object(object),
          m_memory(memoryIntermediates), m_pending(parameters.flags),
          m_transformation(parameters.rotation, (parameters.flags & opMirror) != 0,
                           (parameters.flags & opInvert) != 0)
    {
        NOBJ_ASSERT(output != nullptr);
    }

    void FromPump(CPump* pump, const CStream& stream);
    void FromPage(CImageFile& page, const CImageResolution& resolution);
    void FromPair(CImageFile& blackWhitePage, CImageFile& colorPage, const CImageResolution& resolution);
    const CSystemImageReport& Report() const { return m_report; }

private:
    bool Pending(int32_t flags) const { return (m_pending & flags) != 0; }
    void Done(int32_t flags) { m_pending &= ~flags; }
    CPtr<CFileObject> NewIntermediate() const
    {
        return m_memory ? CreateMemoryFileObject() : CreateTempFileObject(GetImageToolsFilePrefix());
    }

    void Normalize(CCompoundPump& stream, CStream& s) const;
    void AddTransformations(CCompoundPump& stream, CStream& s) const;
    void Prepare(CPump* reading, CStream s, bool colourStream);
    void AttachBlackWhiteProcessing(CRun& run, CPipe* pipe, CStream s);
    void MeasureSkew();
    void FinishBlackWhite();
    void RemoveGarbage();
    void WriteOutput();
    void WriteColourPage(CImageFile& blackWhite);
    void BranchThumbnail(CRun& run, CPipe* pipe, const CStream& s);
    void PutBlackWhiteFirst();
    int SkewOperations() const
    {
        return Pending(opCorrectSkew) ? CNimboImageParams::kSkewMeasured |
                                            (Pending(opBlackSquares) ? CNimboImageParams::kBlackSquares : 0)
                                      : 0;
    }

    CPtr<CFileObject> m_output;
    CPreparationParameters m_parameters;
    const CSourceImageRecord* m_record;
    CPtr<NObj::IObject> m_object;
    bool m_memory;
    int32_t m_pending;
    CImageTransformation m_transformation;
    CImageResolution m_resolution;

    // A source pump whose whole image had to be held first.
    CPtr<CFileObject> m_spooled;
    std::unique_ptr<CImageFile> m_spooledPage;
    // The colour page used as it is, and the black-and-white page its
    // decoder may need.
    CImageFile* m_sourcePage = nullptr;
    CImageFile* m_pairBlackWhite = nullptr;
    // Intermediate pages: the black-and-white page, the colour stream, the thumbnail.
    CPtr<CFileObject> m_blackWhite;
    CPtr<CFileObject> m_colour;
    CPtr<CFileObject> m_thumbnail;
    // The black-and-white page before its skew correction.
    CStream m_square{PF_RLE, 0, 0, CImageResolution()};
    CCalculateSkewPump* m_skewPump = nullptr;
    std::optional<CNimboImageParams> m_params;
    bool m_markedGrey = false;
    CSystemImageReport m_report;
};

void CCreator::FromPump(CPump* pump, const CStream& stream)
{
    std::unique_ptr<CPump> owned(pump);
    if (!NOBJ_ASSERT(pump) || !NOBJ_ASSERT(stream.format >= kFirstPixelFormat && stream.format <= kLastPixelFormat) ||
        !NOBJ_ASSERT(stream.width >= 1 && stream.width <= kMaxPageSide) ||
        !NOBJ_ASSERT((stream.height >= 1 && stream.height <= kMaxPageSide) || stream.height == kUnknownHeight))
        return;
    CheckSource(stream.width, stream.height, stream.resolution, {});
    m_resolution = stream.resolution;
    CStream s = stream;
    if (m_transformation.Rotation != irNone && s.height == kUnknownHeight) {
        // A turn needs the whole image: the stream is held in a file first.
        auto normalized = std::make_unique<CCompoundPump>();
        normalized->AddPump(owned.release());
        Normalize(*normalized, s);
        m_spooled = NewIntermediate();
        {
            CRun run;
            run.Pipe()->Attach(normalized.release())->Attach(
                run.Writer(m_spooled, GetDefaultCompression(s.format), s));
            run.RunSource();
        }
        m_spooledPage = Open(m_spooled);
        s = CStream{m_spooledPage->pixelFormat, m_spooledPage->width, m_spooledPage->height, stream.resolution};
        owned.reset(m_spooledPage->CreateReadPump(0, 0));
    }
    Prepare(owned.release(), s, !IsBlackWhitePixelFormat(s.format) && !Pending(opDiscardColours));
}

void CCreator::FromPage(CImageFile& page, const CImageResolution& resolution)
{
    CheckSource(page.width, page.height, resolution, page.GetFileName());
    m_resolution = resolution;
    m_transformation = GetTiffOrientationTransformation(page).Inverse();
    m_transformation.Rotate(m_parameters.rotation);
    if (Pending(opMirror))
        m_transformation.Mirror();
    if (Pending(opInvert))
        m_transformation.Invert();
    if (page.compression == IC_Lossless)
        NObj::GenerateCheck(ERR_IMGTL_CANT_PREPARE_IMAGE);
    const bool colour = GetImageColorClass(page) != ccBlackWhite && !Pending(opDiscardColours);
    // Without any change the colour page is taken as it is, not through the stream.
    const bool transformed = !m_transformation.IsIdentity();
    if (colour && !transformed)
        m_sourcePage = &page;
    Prepare(page.CreateReadPump(0, 0), CStream{page.pixelFormat, page.width, page.height, resolution},
            colour && transformed);
}

void CCreator::FromPair(CImageFile& blackWhitePage, CImageFile& colorPage, const CImageResolution& resolution)
{
    if (!NOBJ_ASSERT(blackWhitePage.pixelFormat == PF_RLE))
        return;
    CheckSource(blackWhitePage.width, blackWhitePage.height, resolution, blackWhitePage.GetFileName());
    if (Pending(opDiscardColours) || GetImageColorClass(colorPage) == ccBlackWhite)
        return FromPage(blackWhitePage, resolution);
    m_resolution = resolution;
    m_sourcePage = &colorPage;
    m_pairBlackWhite = &blackWhitePage;
    Prepare(blackWhitePage.CreateReadPump(0, 0),
            CStream{blackWhitePage.pixelFormat, blackWhitePage.width, blackWhitePage.height, resolution}, false);
}

void CCreator::Normalize(CCompoundPump& stream, CStream& s) const
{
    const int colorClass = GetPixelFormatColorClass(s.format);
    const int normal = colorClass == ccBlackWhite ? PF_RLE : colorClass == ccGrey ? PF_Gray8 : s.format;
    if (normal != s.format) {
        stream.AddPump(Converter(s.format, normal, s));
        s.format = normal;
    }
}

void CCreator::AddTransformations(CCompoundPump& stream, CStream& s) const
{
    if (m_transformation.Rotation != irNone) {
        stream.AddPump(CreateRotatePump(s.format, m_transformation.Rotation, s.width, s.height));
        // The resolution turns with the image.
        if (m_transformation.Rotation != irUpsideDown)
            std::swap(s.resolution.x, s.resolution.y);
    }
    if (m_transformation.IsMirrored)
        stream.AddPump(CreateFlipHorizontalPump(s.format, s.width, s.height));
    if (m_transformation.IsInverted)
        stream.AddPump(CreateInvertPump(s.format, s.width, s.height));
}

void CCreator::Prepare(CPump* reading, CStream s, bool colourStream)
{
    auto stream = std::make_unique<CCompoundPump>();
    stream->AddPump(reading);
    Normalize(*stream, s);
    AddTransformations(*stream, s);
    Done(opInvert | opMirror | opDiscardColours);

    if (colourStream)
        m_colour = NewIntermediate();
    {
        CRun run;
        CPipe* main = run.Pipe();
        main->Attach(stream.release());
        CCheckColorRestrictPump* check = nullptr;
        if (IsBlackWhitePixelFormat(s.format)) {
            AttachBlackWhiteProcessing(run, main, s);
        } else {
            if (Pending(opAdjustColours))
                main->Attach(check = new CCheckColorRestrictPump(s.format));
            int binarized = s.format;
            if (!colourStream && s.format != PF_Gray8) {
                main->Attach(Converter(s.format, PF_Gray8, s));
                binarized = PF_Gray8;
            }
            auto* binarizer = new CBinarPump(s.width, s.resolution, binarized, true, 1);
            main->Attach(binarizer);
            main->Attach(colourStream ? run.Writer(m_colour, IC_None, s) : new CNullPump);
            CPipe* lines = run.Pipe();
            lines->Attach(binarizer, 1);
            AttachBlackWhiteProcessing(run, lines, CStream{PF_RLE, s.width, s.height, s.resolution});
        }
        run.RunSource();
        m_report.restriction = check ? check->GetRestrictionResult() : -1;
        if (m_skewPump)
            m_params = *CreateImageParamsFromSkew(*m_skewPump, SkewOperations());
        m_skewPump = nullptr;
    }
    const std::unique_ptr<CImageFile> square = Open(m_blackWhite);
    m_square = CStream{PF_RLE, square->width, square->height, square->resolution};
    if (!m_params && Pending(opCorrectSkew))
        MeasureSkew();
    if (!m_params)
        m_params = CNimboImageParams();
    m_report.params = *m_params;

    // A page that needs no colour loses its colour page or becomes grey.
    if (m_report.restriction == CCheckColorRestrictPump::crBlackWhite) {
        m_colour = nullptr;
        m_sourcePage = nullptr;
    }
    m_markedGrey = m_report.restriction == CCheckColorRestrictPump::crGrey && (m_colour || m_sourcePage);
    Done(opAdjustColours);

    FinishBlackWhite();
    WriteOutput();
    NOBJ_ASSERT(m_pending == 0);
}

void CCreator::AttachBlackWhiteProcessing(CRun& run, CPipe* pipe, CStream s)
{
    if (!NOBJ_ASSERT(s.format == PF_RLE))
        return;
    pipe->Attach(new CRLECheckPump(s.width, NObj::CString("CreateSystemImage")));
    if (s.resolution.x != s.resolution.y) {
        const rational larger = std::max(s.resolution.x, s.resolution.y);
        pipe->Attach(CreateScalePumpXY(PF_RLE, PF_RLE, s.width, s.height, s.resolution, larger / s.resolution.x,
                                       larger / s.resolution.y));
        NOBJ_ASSERT(s.resolution.x == s.resolution.y);
    }
    if (Pending(opCorrectSkew) && s.height != kUnknownHeight) {
        auto* branch = new CBranchPump;
        pipe->Attach(branch);
        m_skewPump = CreateCalculateSkewPump(PF_RLE, s.width, s.height, s.resolution,
                                             Pending(opBlackSquares) ? csDispersion | csSeparators | csBlackSquares
                                                                     : csDispersion | csSeparators);
        run.Pipe()->Attach(branch, 1)->Attach(m_skewPump);
    }
    m_blackWhite = NewIntermediate();
    pipe->Attach(run.Writer(m_blackWhite, IC_CCITTFax4, s));
}

void CCreator::MeasureSkew()
{
    const std::unique_ptr<CImageFile> page = Open(m_blackWhite);
    if (!NOBJ_ASSERT(page->height != kUnknownHeight))
        return;
    CRun run;
    CCalculateSkewPump* pump =
        CreateCalculateSkewPump(PF_RLE, page->width, page->height, page->resolution,
                                Pending(opBlackSquares) ? csDispersion | csSeparators | csBlackSquares
                                                        : csDispersion | csSeparators);
    run.Pipe()->Attach(page->CreateReadPump(0, 0))->Attach(pump);
    run.RunOwn();
    m_params = *CreateImageParamsFromSkew(*pump, SkewOperations());
}

void CCreator::FinishBlackWhite()
{
    const CSkewFraction skew = m_params->skew;
    if (skew.num != 0) {
        const std::unique_ptr<CImageFile> page = Open(m_blackWhite);
        if (!NOBJ_ASSERT(page->compression != IC_Lossless))
            return;
        CStream s{page->pixelFormat, page->width, page->height, page->resolution};
        CPtr<CFileObject> corrected = NewIntermediate();
        {
            CRun run;
            CPipe* pipe = run.Pipe();
            pipe->Attach(page->CreateReadPump(0, 0));
            pipe->Attach(CreateSkewCorrectionPump(s.format, skew.num, skew.den, s.width, s.height, true));
            pipe->Attach(run.Writer(corrected, page->compression, s));
            run.RunOwn();
        }
        m_blackWhite = corrected;
    }
    Done(opCorrectSkew | opBlackSquares);
    if (Pending(opRemoveGarbage))
        RemoveGarbage();
    Done(opRemoveGarbage);
}

void CCreator::RemoveGarbage()
{
    const std::unique_ptr<CImageFile> page = Open(m_blackWhite);
    const CStream s{page->pixelFormat, page->width, page->height, page->resolution};
    {
        CRun run;
        CCalcDustAreaPump* dust = CreateCalcDustPump(PF_RLE, s.width, s.resolution);
        run.Pipe()
            ->Attach(page->CreateReadPump(0, 0))
            ->Attach(CreateDustFilterPumpForImage(PF_RLE, 1, s.width, s.height))
            ->Attach(dust)
            ->Attach(new CNullPump);
        run.RunOwn();
        m_report.garbageLevel = CalculateDustGarbage(*dust);
    }
    CPump* filter = CreateDustFilterPumpForImage(PF_RLE, m_report.garbageLevel, s.width, s.height);
    if (!filter)
        return;
    CPtr<CFileObject> cleaned = NewIntermediate();
    {
        CRun run;
        run.Pipe()->Attach(page->CreateReadPump(0, 0))->Attach(filter)->Attach(
            run.Writer(cleaned, page->compression, s));
        run.RunOwn();
    }
    m_blackWhite = cleaned;
}

void CCreator::WriteOutput()
{
    const std::unique_ptr<CImageFile> blackWhite = Open(m_blackWhite);
    m_report.colourPage = m_colour || m_sourcePage;
    m_report.colourFromStream = m_colour != nullptr;
    if (!m_report.colourPage) {
        NOBJ_ASSERT(!m_markedGrey);
        const CStream s{PF_RLE, blackWhite->width, blackWhite->height, blackWhite->resolution};
        CRun run;
        CPipe* pipe = run.Pipe();
        pipe->Attach(blackWhite->CreateReadPump(0, 0));
        if (Pending(opThumbnail))
            BranchThumbnail(run, pipe, s);
        pipe->Attach(run.Writer(m_output, IC_CCITTFax4, s));
        run.RunOwn();
        Done(opPreprocess);
    } else {
        WriteColourPage(*blackWhite);
        AppendPageCopy(*blackWhite, m_output);
    }
    if (m_thumbnail) {
        const std::unique_ptr<CImageFile> thumbnail = Open(m_thumbnail);
        AppendPageCopy(*thumbnail, m_output);
        MarkLastPageAsReducedImage(m_output);
    }
    PutBlackWhiteFirst();
    WritePrivateTags(m_output, *m_params, m_record, m_object);
}

void CCreator::WriteColourPage(CImageFile& blackWhite)
{
    std::unique_ptr<CImageFile> intermediate;
    CImageFile* source = m_sourcePage;
    if (m_colour) {
        intermediate = Open(m_colour);
        source = intermediate.get();
    }
    CStream s{source->pixelFormat, source->width, source->height, m_colour ? source->resolution : m_resolution};
    auto stream = std::make_unique<CCompoundPump>();
    CPump* reading = source->CreateReadPump(0, 0);
    stream->AddPump(reading);
    // A page of the own lossless coding decodes with its black-and-white page.
    CRLEImage sourceLines;
    if (source->compression == IC_Lossless) {
        if (!NOBJ_ASSERT(m_pairBlackWhite) ||
            !NOBJ_ASSERT(m_pairBlackWhite->width == s.width && m_pairBlackWhite->height == s.height))
            return;
        sourceLines = ReadRLEImage(*m_pairBlackWhite);
        auto* decoder = FindPump<CTiffColorLosslessReadPump>(reading);
        if (!NOBJ_ASSERT(decoder))
            return;
        decoder->SetRLEInputBuffer(sourceLines->Data(), sourceLines.GetDataLength());
    }
    if (m_markedGrey && !IsGrayPixelFormat(s.format)) {
        stream->AddPump(Converter(s.format, PF_Gray8, s));
        s.format = PF_Gray8;
    }
    Normalize(*stream, s);
    if (!m_colour)
        AddTransformations(*stream, s);
    // To the black-and-white page's size and resolution before its skew correction.
    const rational xFactor(m_square.width, s.width), yFactor(m_square.height, s.height);
    s.resolution = CImageResolution(m_square.resolution.x / xFactor, m_square.resolution.y / yFactor);
    stream->AddPump(CreateScalePumpXY(s.format, s.format, s.width, s.height, s.resolution, xFactor, yFactor));
    const CSkewFraction skew = m_params->skew;
    stream->AddPump(CreateSkewCorrectionPump(s.format, skew.num, skew.den, s.width, s.height, true));
    if (!NOBJ_ASSERT(s.width == blackWhite.width && s.height == blackWhite.height))
        return;

    CRun run;
    CPipe* pipe = run.Pipe();
    pipe->Attach(stream.release());
    if (Pending(opThumbnail))
        BranchThumbnail(run, pipe, s);
    const int mode = m_parameters.colorCompression;
    CRLEImage lines;
    if (mode == 1) {
        lines = ReadRLEImage(blackWhite);
        if (!NOBJ_ASSERT(lines->width == s.width && lines->height == s.height))
            return;
    }
    if (mode == 1 && Pending(opPreprocess)) {
        // The filter works on grey or Y, Cb, Cr.
        if (s.format == PF_RGB)
            pipe->Attach(Converter(PF_RGB, PF_YCC, s));
        auto* filter = new CPreprocessFilterPump(s.width, GetPixelFormatSamples(s.format));
        filter->SetMaskImage(lines->Data(), lines.GetDataLength());
        pipe->Attach(filter);
        if (s.format == PF_RGB)
            pipe->Attach(Converter(PF_YCC, PF_RGB, s));
    }
    Done(opPreprocess);
    CPump* writing = run.Writer(m_output, GetCompressionOfMode(mode), s);
    if (mode == 0) {
        run.LastWriter()->SetJpegQuality(m_parameters.grayJpegQuality);
        run.LastWriter()->SetJpegQuality2(m_parameters.colorJpegQuality);
    } else if (mode == 1) {
        auto* encoder = FindPump<CTiffColorLosslessWritePump>(writing);
        if (!NOBJ_ASSERT(encoder))
            return;
        encoder->SetRLEInputBuffer(lines->Data(), lines.GetDataLength());
    }
    pipe->Attach(writing);
    if (m_colour)
        run.RunOwn();
    else
        run.RunSource();
}

void CCreator::BranchThumbnail(CRun& run, CPipe* pipe, const CStream& s)
{
    rational factor(m_parameters.thumbnailWidth, s.width);
    if (s.height != kUnknownHeight)
        factor = std::min(factor, rational(m_parameters.thumbnailHeight, s.height));
    auto* branch = new CBranchPump;
    pipe->Attach(branch);
    CStream t = s;
    CPipe* thumbnail = run.Pipe();
    thumbnail->Attach(branch, 1)->Attach(CreateScalePump(s.format, PF_Gray8, t.width, t.height, t.resolution, factor));
    t.format = PF_Gray8;
    m_thumbnail = NewIntermediate();
    thumbnail->Attach(run.Writer(m_thumbnail, IC_None, t));
    m_report.thumbnailFactor = factor;
    Done(opThumbnail);
}

void CCreator::PutBlackWhiteFirst()
{
    const std::unique_ptr<CImageFile> first = Open(m_output);
    if (!first->HasNextPage())
        return;
    bool secondIsMain;
    {
        const std::unique_ptr<CImageFile> second(first->OpenNextPage(0, false));
        secondIsMain = second && !second->IsSubsidiaryPage();
    }
    if (!secondIsMain)
        return;
    auto* tiff = dynamic_cast<CTiffFile*>(first.get());
    if (!tiff || !tiff->MovePageToFront(1))
        NObj::GenerateCheck(ERR_IMGTL_CANT_PREPARE_IMAGE);
}

} // namespace

CSystemImageReport CreateSystemImageFromPump(CPump* pump, int pixelFormat, int width, int height,
                                             const CImageResolution& resolution, CFileObject* output,
                                             const CPreparationParameters& parameters,
                                             const CSourceImageRecord* record, NObj::IObject* object,
                                             bool memoryIntermediates)
{
    CCreator creator(output, parameters, record, object, memoryIntermediates);
    creator.FromPump(pump, CStream{pixelFormat, width, height, resolution});
    return creator.Report();
}

CSystemImageReport CreateSystemImageFromPage(CImageFile& page, const CImageResolution& resolution, CFileObject* output,
                                             const CPreparationParameters& parameters,
                                             const CSourceImageRecord* record, NObj::IObject* object,
                                             bool memoryIntermediates)
{
    CCreator creator(output, parameters, record, object, memoryIntermediates);
    creator.FromPage(page, resolution);
    return creator.Report();
}

CSystemImageReport CreateSystemImageFromPagePair(CImageFile& blackWhitePage, CImageFile& colorPage,
                                                 const CImageResolution& resolution, CFileObject* output,
                                                 const CPreparationParameters& parameters,
                                                 const CSourceImageRecord* record, NObj::IObject* object,
                                                 bool memoryIntermediates)
{
    CCreator creator(output, parameters, record, object, memoryIntermediates);
    creator.FromPair(blackWhitePage, colorPage, resolution);
    return creator.Report();
}
