#pragma once
// A recorded set of edits to one area of a page image. It only records: the
// image applies the edits. Made by the class name "ImageModification".

#include "Pixwell.h"
#include "Region.h"

#include <vector>

class CImageModification : public IImageModification {
public:
    struct CPaintEntry {
        Rgn::CRegion region;
        TColor color;
    };
    // Recolouring near text (black) or background (white) pixels of a mask.
    struct CPointsEntry {
        Rgn::CRegion region;
        TColor color;
        int radius;
    };
    struct CDustEntry {
        Rgn::CRegion region;
        int level;
        int flags;
    };

    CImageModification() = default;
    CImageModification(const CImageModification& other) = default;
    // A copy of another modification, the callback included; any other
    // object is an internal error.
    explicit CImageModification(const NObj::IObject* source);

    // A modification holding a callback cannot be stored or loaded: it is
    // refused before anything is written or read. Loading checks every value
    // as the setters do and every count against the archive's size, and
    // leaves the modification unchanged when it fails.
    void Serialize(NObj::CArchive& archive) override;

    void SetRegion(IRegion* region) override;
    void SetScale(const NObj::rational& scale) override;
    void AddInvertRegion(IRegion* region) override;
    void AddPaintRegion(IRegion* region, TColor color) override;
    void AddTextPointsRegion(IRegion* region, TColor color, int radius) override;
    void AddBackgroundPointsRegion(IRegion* region, TColor color, int radius) override;
    void AddDustRegion(IRegion* region, int level, int flags) override;
    void SetBitmapModificationCallback(IBitmapModificationCallback* callback) override;

    // Empty: the whole image.
    const Rgn::CRegion& Area() const { return m_area; }
    const NObj::rational& Scale() const { return m_scale; }
    const Rgn::CRegion& InvertRegion() const { return m_invert; }
    // One entry per colour, in the order of the first call.
    const std::vector<CPaintEntry>& PaintList() const { return m_paint; }
    const std::vector<CPointsEntry>& TextPointsList() const { return m_textPoints; }
    const std::vector<CPointsEntry>& BackgroundPointsList() const { return m_backgroundPoints; }
    const std::vector<CDustEntry>& DustList() const { return m_dust; }
    IBitmapModificationCallback* BitmapModificationCallback() const { return m_callback; }

    // The image's working copies change their parts in place.
    Rgn::CRegion& Area() { return m_area; }
    Rgn::CRegion& InvertRegion() { return m_invert; }
    std::vector<CPaintEntry>& PaintList() { return m_paint; }
    std::vector<CPointsEntry>& TextPointsList() { return m_textPoints; }
    std::vector<CPointsEntry>& BackgroundPointsList() { return m_backgroundPoints; }
    std::vector<CDustEntry>& DustList() { return m_dust; }
    // Into the entry of the same colour, else a new entry at the end.
    void AddPaint(const Rgn::CRegion& region, TColor color);

private:
    void serializeFields(NObj::CArchive& archive);

    Rgn::CRegion m_area;
    NObj::rational m_scale{1};
    Rgn::CRegion m_invert;
    std::vector<CPaintEntry> m_paint;
    std::vector<CPointsEntry> m_textPoints;
    std::vector<CPointsEntry> m_backgroundPoints;
    std::vector<CDustEntry> m_dust;
    IBitmapModificationCallback* m_callback = nullptr;
};
