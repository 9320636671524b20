// The library as a module: copies of it loaded and unloaded through the
// foundation library's loader, as a caller that has not initialised the
// foundation library meets them.

#include "GlyphbaseTestSupport.h"

#include "LibraryMessages.h"
#include "NimboObjects.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

NObj::CUnicodeString CopyPath(const char* name)
{
    return NObj::CString((std::string(GLYPHBASE_COPIES_DIR) + "/" + name).c_str()).CreateUnicodeString(65001);
}

// A copy of the library loaded for the lifetime of the object.
class CLoadedCopy {
public:
    explicit CLoadedCopy(const char* name) : m_module(NObj::LoadModule(CopyPath(name).Ptr())) {}
    ~CLoadedCopy()
    {
        if (m_module)
            dlclose(m_module);
    }
    CLoadedCopy(const CLoadedCopy&) = delete;
    CLoadedCopy& operator=(const CLoadedCopy&) = delete;

    template <class F>
    F* Function(const char* name) const
    {
        return reinterpret_cast<F*>(dlsym(m_module, name));
    }

private:
    NObj::TModuleHandle m_module;
};

// The locale of the environment for the lifetime of the object.
class CMessagesLocale {
public:
    explicit CMessagesLocale(const char* locale)
    {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        setenv("LC_ALL", locale, 1);
    }
    ~CMessagesLocale()
    {
        if (m_old.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", m_old.c_str(), 1);
    }
    CMessagesLocale(const CMessagesLocale&) = delete;
    CMessagesLocale& operator=(const CMessagesLocale&) = delete;

private:
    std::string m_old;
};

TEST(LibraryModule, DerivesItsCodePageRecordsOnceForTheUserOfTheMoment)
{
    for (auto [locale, cyrillic] : {std::pair{"ru_RU.UTF-8", 59}, std::pair{"en_US.UTF-8", 12}}) {
        const CMessagesLocale user(locale);
        const CLoadedCopy copy("GlyphbaseProbe.so");
        auto nearest = copy.Function<int(int)>("GlyphbaseProbeNearestLanguage");
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(nearest(2), cyrillic) << locale;
        EXPECT_EQ(nearest(1), 1) << locale;
        // Built once: another user later changes nothing.
        const CMessagesLocale later("lt_LT.UTF-8");
        EXPECT_EQ(nearest(2), cyrillic) << locale;
        EXPECT_EQ(nearest(4), std::string(locale) == "lt_LT.UTF-8" ? 77 : 73) << locale;
    }
}

} // namespace
