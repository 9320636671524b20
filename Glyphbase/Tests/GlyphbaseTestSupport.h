#pragma once
// Helpers of the library's tests: internal errors by their source name, and
// letters by name.

#include "Glyphbase.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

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

inline short L(const char* name)
{
    return Glyphbase::GetLetter(name);
}

} // namespace GlyphbaseTesting
