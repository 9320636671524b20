#pragma once
// Straightening a skewed page by two shears, and measuring skew and dust, as
// pumps for a caller's pipeline (the conventions of PumpBuilders.h).
//
// A skew is num / den with |num| < den, the shift in pixels per pixel. A
// frame A and an image rectangle B inside it (right and bottom exclusive)
// place the image in a larger area whose staircase the correction follows;
// B has the image's size. For a whole image both are (0, 0, W, H). The
// growing correction makes the image larger by the spreads and fills the
// corners white; the cropping one takes them away again.

#include "CalcDustAreaPump.h"
#include "CalculateSkewPump.h"
#include "ImageParams.h"
#include "SkewGeometry.h"

#include "Geometry.h"

#include <memory>

// Clips the runs to [from, to), moves them to start at 0 with the smaller of
// the end shifts as 0, negates the shifts on request; returns the spread.
int NormalizeShiftRuns(CShiftRuns& runs, int from, int to, bool negate);

// One shear over the lines or columns [from, to) of a staircase over n of
// them: growing by the spread, or cropping (Crop) by it.
CPump* CreateVerticalShearPump(int format, int num, int den, int n, int from, int to, int width, int& height);
CPump* CreateHorizontalShearPump(int format, int num, int den, int n, int from, int to, int& width, int height);
CPump* CreateVerticalShearCropPump(int format, int num, int den, int n, int from, int to, int width, int& height);
CPump* CreateHorizontalShearCropPump(int format, int num, int den, int n, int from, int to, int& width, int height);
// The same growing shears with their arguments checked: the image is the
// columns (lines) [from, to).
CPump* CreateVerticalShearCorrectionPump(int format, int num, int den, int n, int from, int to, int width,
                                         int& height);
CPump* CreateHorizontalShearCorrectionPump(int format, int num, int den, int n, int from, int to, int& width,
                                           int height);

// verticalFirst: the growing correction shears the columns first, the
// cropping one the lines first, which undoes it. Every caller passes true.
CPump* CreateSkewCorrectionPumpEx(int format, int num, int den, const NObj::CRect& frame, const NObj::CRect& image,
                                  int& width, int& height, bool verticalFirst);
CPump* CreateSkewCorrectionPump(int format, int num, int den, int& width, int& height, bool verticalFirst);
CPump* CreateSkewCorrectionPumpCropEx(int format, int num, int den, const NObj::CRect& frame,
                                      const NObj::CRect& image, int& width, int& height, bool horizontalFirst);
CPump* CreateSkewCorrectionPumpCrop(int format, int num, int den, int& width, int& height, bool horizontalFirst);

// Black-and-white only; the height may be unknown. Mode: the stages of
// CCalculateSkewPump.
CCalculateSkewPump* CreateCalculateSkewPump(int format, int width, int height, const CImageResolution& resolution,
                                            int mode);
// After the pipeline has run: the record of the measured skew, with the
// library's source text and the operations done.
std::unique_ptr<CNimboImageParams> CreateImageParamsFromSkew(CCalculateSkewPump& pump, int operations);

CCalcDustAreaPump* CreateCalcDustPump(int format, int width, const CImageResolution& resolution);
// After the pipeline has run: the largest speck, in pixels, that counts as dust.
int CalculateDustGarbage(CCalcDustAreaPump& pump);
