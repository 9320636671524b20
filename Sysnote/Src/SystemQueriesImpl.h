// The machine's facts from the files Linux keeps of them, under a root
// folder that tests point at a fixture.
#pragma once

#include "SystemQueries.h"

#include <string>

namespace Sysnote {

class CSystemQueriesImpl : public ISystemQueries {
public:
    explicit CSystemQueriesImpl(std::string root = "/");

    CStringExt UserName() const override;
    CStringExt ComputerName() const override;
    CStringExt OsText() const override;
    bool QueryWmiProperty(const CStringExt& className, const CStringExt& property, CStringExt& text) const override;
    std::uint32_t TotalRamMb() const override;
    CProcessor Processor() const override;
    std::vector<CDrive> Drives() const override;
    unsigned int UserDefaultLangId() const override;
    unsigned int SystemDefaultLangId() const override;

protected:
    // uname's kernel release and machine; tests give their own.
    virtual std::string KernelRelease() const;
    virtual std::string Machine() const;
    // The environment's locale: LC_ALL, LC_MESSAGES, then LANG.
    virtual std::string Locale() const;

private:
    std::string read(const std::string& path) const;

    std::string m_root;
};

} // namespace Sysnote
