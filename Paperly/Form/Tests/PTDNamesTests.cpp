/*
 * Checks the functions that turn names from a form definition into numeric codes, and the errors
 * they raise for a name they don't know. The first test runs a table of converters through one
 * loop; the second covers the date orders, which report a different error.
 */
#include "PTDNames.h"

#include "PTDMessages.h"
#include "XmlMessages.h"

#include "Reports.h"

#include <functional>

using namespace NObj;
using namespace NObj::Testing;

namespace {

struct CNameCase {
    const char16_t* element;
    std::function<int(const CUnicodeString&)> convert;
    std::vector<std::pair<const char16_t*, int>> known;
};

TEST(PTDNames, KnownNamesAndTheErrorForOthers)
{
    // The element name is also the expected first error parameter, so its spelling here has to
    // match the converter's, UseListPropperties included. Unknown and Checkmark share the code 0.
    const CNameCase cases[] = {
        {u"HorizontalAlignment", HorizontalAlignmentCode,
         {{u"LeftJustified", 0}, {u"RightJustified", 2}, {u"Centered", 6}}},
        {u"VerticalAlignment", VerticalAlignmentCode, {{u"Top", 0}, {u"Bottom", 8}, {u"BaseLine", 24}}},
        {u"CheckmarkSymbol", CheckmarkSymbolCode,
         {{u"Checkmark", 0}, {u"Cross", 1}, {u"FilledSquare", 5}, {u"FilledCircle", 6}, {u"Unknown", 0}}},
        {u"UseListPropperties", UseListModeCode, {{u"DontUseList", 0}, {u"UseList", 1}, {u"UseListOnly", 2}}},
    };
    for (const CNameCase& c : cases) {
        for (const auto& [name, code] : c.known)
            EXPECT_EQ(c.convert(CUnicodeString(name)), code) << Narrow(name);
        // Names compare exactly.
        for (const char16_t* other : {u"centered", u" Top", u""}) {
            auto e = Caught<CCheckException>([&] { c.convert(CUnicodeString(other)); });
            ASSERT_TRUE(e);
            EXPECT_EQ(&e->Error(), &ERR_XML_INVALID_TAG_VALUE);
            EXPECT_EQ(Text(e->Param(0)), c.element);
            EXPECT_EQ(Text(e->Param(1)), other);
        }
    }
}

// An unknown order is reported with the text itself as first parameter, where the other converters
// give the element name.
TEST(PTDNames, DateOrders)
{
    EXPECT_EQ(DateFormatCode(u"DayMonthYear"), 0);
    EXPECT_EQ(DateFormatCode(u"MonthDayYear"), 1);
    EXPECT_EQ(DateFormatCode(u"YearMonthDay"), 2);
    EXPECT_EQ(DateFormatCode(u"YearMonth"), 3);
    auto e = Caught<CCheckException>([] { DateFormatCode(u"yearmonth"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_XML_UNKNOWN_DATE_FORMAT);
    EXPECT_EQ(Text(e->Param(0)), u"yearmonth");
}

} // namespace
