#include "Unicode/CLocale.h"

#include "NumberLocales.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Unicode;

namespace {

std::string Printed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

TEST(CLocale, NumbersInsideTheScopeAreTheCLocalesAndTheUsersComeBackAfter)
{
    for (const char* name : LocaleTesting::kCommaLocales) {
        SCOPED_TRACE(name);
        LocaleTesting::CProcessLocale user(name);
        ASSERT_EQ(Printed(1.5), "1,50");
        {
            CCLocaleScope cLocale;
            EXPECT_EQ(Printed(1.5), "1.50");
            EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
            {
                CCLocaleScope nested;
                EXPECT_EQ(Printed(-0.5), "-0.50");
            }
            EXPECT_EQ(Printed(0.75), "0.75");
        }
        EXPECT_EQ(Printed(1.5), "1,50");
        EXPECT_EQ(std::strtod("2,25", nullptr), 2.25);
    }
}
