// The ini file: any file read, a value changed and the file saved and read
// again, which must give the changed value.

#include "ObjectFuzzSupport.h"

#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const NObj::CUnicodeString path = Fuzzing::InputPath("input.ini", data, size);
    const NObj::CUnicodeString section(u"Fuzz"), key(u"Key"), value(u"changed value");
    bool saved = false;
    Fuzzing::Guarded([&] {
        NObj::CIniFile ini(path);
        ini.GetString(NObj::CUnicodeString(u"Settings"), NObj::CUnicodeString(u"Name"), NObj::CUnicodeString());
        ini.SetString(section, key, value);
        ini.Save();
        saved = true;
    });
    if (!saved)
        return 0;
    Fuzzing::Guarded([&] {
        NObj::CIniFile again(path);
        if (again.GetString(section, key, NObj::CUnicodeString()) != value)
            Fuzzing::Finding("a saved ini file reads another value");
    });
    return 0;
}
