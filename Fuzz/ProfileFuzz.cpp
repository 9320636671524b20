// The user profile: any file as the base profile, and as the user's own
// profile completed from the bundled base profile.

#include "FormFuzzSupport.h"

#include "KRVParser.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpForms();
    const NObj::CUnicodeString path = Fuzzing::InputPath("KRV.xml", data, size);
    Fuzzing::Guarded([&] {
        KRVParser base;
        if (base.Load(path)) {
            KRVSetting setting = base.GetSetting(NObj::CUnicodeString(u"Name"), NObj::CUnicodeString(u"GeneralSettings"));
            NObj::CArray<KRVSetting> all;
            base.GetAllSettings(all);
        }
    });
    Fuzzing::Guarded([&] {
        KRVParser user;
        user.Load(NObj::CUnicodeString(FUZZ_SAMPLES_DIR "/Common/Quorvel/PaperlyBrisk/KRV.xml", 65001));
        user.LoadUser(path);
    });
    return 0;
}
