#pragma once
// What the shell's tests share: environment variables set for one test, a
// scratch folder that holds the registry, the XDG folders and the program's
// data folder, the library initialised with the program's keys, and the
// registry read and written as the program stores it.

#include "FileTestSupport.h"
#include "NimboObjects.h"
#include "ResourceInfo.h"
#include "Setup.h"
#include "SystemSeam.h"
#include "Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ShellTesting {

// Sets variables for its lifetime and restores what was there before.
class CScopedEnvironment {
public:
    CScopedEnvironment() = default;
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;
    ~CScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->had ? setenv(it->name.c_str(), it->value.c_str(), 1) : unsetenv(it->name.c_str());
    }
    void Set(const char* name, const std::string& value)
    {
        remember(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name)
    {
        remember(name);
        unsetenv(name);
    }

private:
    void remember(const char* name)
    {
        const char* value = std::getenv(name);
        m_saved.push_back({name, value ? value : "", value != nullptr});
    }
    struct CSaved {
        std::string name, value;
        bool had;
    };
    std::vector<CSaved> m_saved;
};

// The clock stands at a fixed local moment while a test runs.
inline int64_t& FixedClockValue()
{
    static int64_t value = 0;
    return value;
}

inline void SetLocalClock(int year, int month, int day, int hour, int minute, int second)
{
    FixedClockValue() = NObj::CTime(year, month, day, hour, minute, second, 0, 0).Value();
    NObj::SystemSeam::SetClock([] { return FixedClockValue(); });
}

inline const char16_t* kUserKey = u"Software\\Quorvel\\Paperly\\2.5";

class CShellFolder : public NObj::Testing::CScratchFolder {
protected:
    void SetUp() override
    {
        CScratchFolder::SetUp();
        for (const char* sub : {"registry", "config", "documents", "pictures", "home"})
            std::filesystem::create_directories(Path(sub));
        env.Set("PAPERLY_REGISTRY", Path("registry"));
        env.Set("XDG_CONFIG_HOME", Path("config"));
        env.Set("XDG_DOCUMENTS_DIR", Path("documents"));
        env.Set("XDG_PICTURES_DIR", Path("pictures"));
        env.Set("HOME", Path("home"));
        env.Set("LANG", "en_US.UTF-8");
        env.Unset("LC_ALL");
        env.Unset("LC_MESSAGES");
        env.Unset("PAPERLY_ANSI_CODEPAGE");
    }
    void TearDown() override
    {
        if (m_initialized)
            NObj::Clean();
        NObj::SystemSeam::SetClock(nullptr);
        CScratchFolder::TearDown();
    }

    // The library with the program's keys and, when asked, the program's
    // resource modules.
    void Initialize(bool withResources = true)
    {
        if (withResources)
            NObj::AddResourcePrefix(NObj::Testing::U(PROGRAM_DIR), u"PaperlyRes");
        ASSERT_TRUE(NObj::Initialize(kUserKey, kUserKey));
        m_initialized = true;
    }

    // A stored text, or "<absent>".
    static std::u16string Stored(const char16_t* key, const char16_t* name, NObj::TSetupType type)
    {
        return std::u16string(NObj::CSetup<NObj::CUnicodeString>(key, name, u"<absent>", type).Get().Ptr());
    }
    static void Store(const char16_t* key, const char16_t* name, const char16_t* text, NObj::TSetupType type)
    {
        NObj::CSetup<NObj::CUnicodeString>(key, name, u"", type).Set(text);
    }

    CScopedEnvironment env;
    bool m_initialized = false;
};

} // namespace ShellTesting
