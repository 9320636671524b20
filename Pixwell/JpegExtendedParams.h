#pragma once
// The JPEG quality a caller passes with a save or an export, made by the
// class name "JpegExtendedParams", and its application to an output file.

#include "Pixwell.h"

class CImageFile;

class CJpegExtendedParams : public IJpegExtendedParams {
public:
    // A loaded quality outside 1..100 is a damaged archive: it would reach a
    // writer as an internal error, far from the load.
    void Serialize(NObj::CArchive& archive) override;

    int GetQuality() const override { return m_quality; }
    void SetQuality(int quality) override;

private:
    int m_quality = 50;
};

// After an output file is created and before it is written: the qualities
// and the TIFF JPEG code of a JPEG or JPEG 2000 file. A parameter object that
// is no IJpegExtendedParams counts as none.
void ApplyJpegExtendedParams(CImageFile& file, NObj::IObject* parameters);
