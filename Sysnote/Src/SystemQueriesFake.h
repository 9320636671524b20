// Queries that answer what a test put in, for the callers' tests.
#pragma once

#include "SystemQueries.h"

namespace Sysnote {

struct CFakeSystemQueries : ISystemQueries {
    CStringExt userName = "tester";
    CStringExt computerName = "TESTBOX";
    CStringExt osText = "Linux 6.1.0 Version: 6.010000";
    CStringExt biosMaker; // empty: no answer
    std::uint32_t ramMb = 1024;
    CProcessor processor;
    std::vector<CDrive> drives;
    unsigned int userLangId = 1033;
    unsigned int systemLangId = 1033;

    CStringExt UserName() const override { return userName; }
    CStringExt ComputerName() const override { return computerName; }
    CStringExt OsText() const override { return osText; }
    bool QueryWmiProperty(const CStringExt& className, const CStringExt& property, CStringExt& text) const override
    {
        if (biosMaker.IsEmpty() || className.CompareNoCase("Win32_BIOS") != 0 ||
            property.CompareNoCase("Manufacturer") != 0)
            return false;
        text = biosMaker;
        return true;
    }
    std::uint32_t TotalRamMb() const override { return ramMb; }
    CProcessor Processor() const override { return processor; }
    std::vector<CDrive> Drives() const override { return drives; }
    unsigned int UserDefaultLangId() const override { return userLangId; }
    unsigned int SystemDefaultLangId() const override { return systemLangId; }
};

} // namespace Sysnote
