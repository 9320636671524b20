#pragma once
// How a page image is to be prepared: a small value object the main program
// makes by the class name "PrepareImageMode", and its translation into the
// parameters of the system image creator.

#include "Pixwell.h"

#include <cstdint>

class CPrepareImageMode : public IPrepareImageMode {
public:
    CPrepareImageMode();

    // Loading checks every value as the setters do and leaves the mode
    // unchanged when one is out of range.
    void Serialize(NObj::CArchive& archive) override;

    int GetRotation() const override { return m_rotation; }
    void SetRotation(int rotation) override;
    int GetXResolution() const override { return m_xResolution; }
    int GetYResolution() const override { return m_yResolution; }
    void SetResolution(int x, int y) override;
    NObj::CSize GetThumbnailSize() const override { return m_thumbnailSize; }
    void SetThumbnailSize(const NObj::CSize& size) override;
    int GetColorCompression() const override { return m_colorCompression; }
    void SetColorCompression(int kind) override;
    int GetGrayJpegQuality() const override { return m_grayJpegQuality; }
    void SetGrayJpegQuality(int quality) override;
    int GetColorJpegQuality() const override { return m_colorJpegQuality; }
    void SetColorJpegQuality(int quality) override;

private:
    int m_rotation = 0;
    int m_xResolution = 300;
    int m_yResolution = 300;
    NObj::CSize m_thumbnailSize{64, 90};
    int m_colorCompression = 1;
    int m_grayJpegQuality = 25;
    int m_colorJpegQuality = 75;
};

// Operation flags of the system image creator beyond the prepare attributes.
enum TPreparationFlags : int32_t {
    PPF_MakeThumbnail = 0x20000,
    // The preprocessing filter for pages stored with the lossless compression.
    PPF_PreprocessFilter = 0x40000,
    // The check whether a colour source really needs its colours.
    PPF_AdjustColors = 0x80000,
};

// The seven integers the system image creator is given, in their order.
struct CPreparationParameters {
    int32_t rotation = 0;
    int32_t thumbnailWidth = 0;
    int32_t thumbnailHeight = 0;
    int32_t colorCompression = 1;
    int32_t grayJpegQuality = 25;
    int32_t colorJpegQuality = 75;
    int32_t flags = 0;
    friend bool operator==(const CPreparationParameters&, const CPreparationParameters&) = default;
};

// sourceFileType is 31 for a page of a PDF document. Without filters (a
// prepared pair) neither the preprocessing filter nor the colour check is
// asked for. The debug switches may turn either off.
CPreparationParameters MakePreparationParameters(const IPrepareImageMode& mode, int sourceFileType,
                                                 bool withFilters = true);
