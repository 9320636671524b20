#include "BinarSettings.h"

#include "Setup.h"

#include <algorithm>

CBinarSettings CBinarSettings::Read()
{
    // Fresh setting objects, so that every binarization sees the values stored now.
    using NObj::stUserApplication;
    constexpr const char16_t* kSection = u"Binarization";
    CBinarSettings s;
    s.FitToSingleCluster = NObj::CSetup<bool>(kSection, u"FitToSingleCluster", false, stUserApplication).Get();
    s.UsePredefinedThreshold =
        NObj::CCacheSetup<bool>(kSection, u"UsePredefinedThreshold", false, stUserApplication).Get();
    s.PredefinedThreshold =
        std::clamp(NObj::CCacheSetup<int>(kSection, u"PredefinedThreshold", 128, stUserApplication).Get(), 0, 255);
    s.ShouldCorrectThreshold =
        NObj::CCacheSetup<bool>(kSection, u"ShouldCorrectThreshold", false, stUserApplication).Get();
    s.ThresholdDelta = NObj::CCacheSetup<int>(kSection, u"ThresholdDelta", 0, stUserApplication).Get();
    return s;
}
