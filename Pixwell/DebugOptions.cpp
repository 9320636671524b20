/*
 * Defines the switch objects, each tied to one value name in a shared section, with false as its
 * default and the per-user scope. They are namespace-scope objects, constructed during start-up in
 * the order written here, so a static object of another source file cannot count on finding them
 * ready.
 */
#include "DebugOptions.h"

const char16_t* const kPixwellSettingsKey = u"Pixwell";

namespace DebugOptions {

namespace {
// A compile-time constant, like the scope below, so both are in place before the constructors that
// take them run.
constexpr const char16_t* kSection = u"Pixwell\\DebugOptions";
constexpr NObj::TSetupType kPerUser = NObj::stUserApplication;
} // namespace

NObj::CCacheSetup<bool> AlwaysRecalculateParameters{kSection, u"Final_AlwaysRecalculateParameters", false, kPerUser};
NObj::CCacheSetup<bool> NeverPutTempFilesInMemory{kSection, u"Final_NeverPutTempFilesInMemory", false, kPerUser};
NObj::CCacheSetup<bool> DontDetectTextBackgroundColors{kSection, u"Final_DontDetectTextBackgroundColors", false,
                                                       kPerUser};
NObj::CCacheSetup<bool> ShowFullColorBitmap{kSection, u"Final_ShowFullColorBitmap", false, kPerUser};
NObj::CCacheSetup<bool> DontUsePreprocessFilter{kSection, u"Final_DontUsePreprocessFilter", false, kPerUser};
NObj::CCacheSetup<bool> DontAdjustColoristic{kSection, u"Final_DontAdjustColoristic", false, kPerUser};
NObj::CCacheSetup<bool> AlwaysDivideMultipleRequest{kSection, u"Final_AlwaysDivideMultipleRequest", false, kPerUser};
NObj::CCacheSetup<bool> UseJpeg6Compression{kSection, u"Final_UseJpeg6Compression", false, kPerUser};
NObj::CCacheSetup<bool> DontSavePdfText{kSection, u"Final_DontSavePdfText", false, kPerUser};

} // namespace DebugOptions
