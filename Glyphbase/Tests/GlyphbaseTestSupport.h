#pragma once
// Helpers of the library's tests: internal errors by their source name, and
// letters by name.

#include "Glyphbase.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace GlyphbaseTesting {

// f raises an internal error whose source is the given part of the library.
template <class F>
void ExpectInternalError(const char16_t* source, F&& f)
{
    auto caught = NObj::Testing::Caught<NObj::CInternalError>(f);
    ASSERT_TRUE(caught);
    EXPECT_EQ(std::u16string(caught->File()), std::u16string(source));
}

// One row of a table of edge cases: a name and the checks.
struct CNamedCheck {
    const char* what;
    std::function<void()> run;
};

inline void PrintTo(const CNamedCheck& c, std::ostream* os)
{
    *os << c.what;
}

// The fixture of such a table; each test program names its own after it.
class NamedChecks : public ::testing::TestWithParam<CNamedCheck> {};

// Sets environment variables for its lifetime.
class CEnvironment {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

inline short L(const char* name)
{
    return Glyphbase::GetLetter(name);
}

inline short Language(const char* name)
{
    return Glyphbase::GetLanguageId(name);
}

} // namespace GlyphbaseTesting
