#include "ScaleEntry.h"

#include "PrintStrings.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace NObj;
using namespace NObj::Testing;

void PrintTo(const CScaleEntry& e, std::ostream* os)
{
    *os << "{" << e.kind << ", " << e.value << "}";
}

namespace {

// The list the form view offers, and an entry of 0% as a target might give.
CArray<CScaleEntry> FormViewList()
{
    CArray<CScaleEntry> list;
    for (int percent : {200, 150, 100, 75, 50})
        list.Add({skPercent, percent});
    for (int kind : {skImageWidth, skImageHeight, skWholePage, skPixelToPixel})
        list.Add({kind, 0});
    list.Add({skPercent, 0});
    return list;
}

TEST(ScaleEntry, Texts)
{
    EXPECT_EQ(GetScaleEntryText({skPercent, 150}), CUnicodeString(u"150%"));
    EXPECT_EQ(GetScaleEntryText({skImageWidth, 0}), MSG_SCALE_WIDTH.UnicodeStr());
    EXPECT_EQ(GetScaleEntryText({skImageHeight, 0}), MSG_SCALE_HEIGHT.UnicodeStr());
    EXPECT_EQ(GetScaleEntryText({skWholePage, 0}), MSG_SCALE_WHOLE.UnicodeStr());
    EXPECT_EQ(GetScaleEntryText({skPixelToPixel, 0}), MSG_SCALE_PIXEL.UnicodeStr());
    EXPECT_TRUE(Caught<CInternalError>([] { GetScaleEntryText({5, 0}); }));
}

struct ChoiceCase {
    std::u16string text;
    std::optional<CScaleEntry> entry;
};

class Choices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choices, OfTheListOrTyped)
{
    EXPECT_EQ(ChooseScaleEntry(GetParam().text.c_str(), FormViewList()), GetParam().entry);
}

std::u16string TextOf(CScaleEntry entry)
{
    return GetScaleEntryText(entry).Ptr();
}

INSTANTIATE_TEST_SUITE_P(
    ScaleEntry, Choices,
    ::testing::Values(ChoiceCase{u"125", CScaleEntry{skPercent, 125}}, ChoiceCase{u"125%", CScaleEntry{skPercent, 125}},
                      ChoiceCase{u"125% ", CScaleEntry{skPercent, 125}}, ChoiceCase{u" 125 % ", CScaleEntry{skPercent, 125}},
                      ChoiceCase{u"150%", CScaleEntry{skPercent, 150}}, ChoiceCase{u"1000", CScaleEntry{skPercent, 1000}},
                      ChoiceCase{u"5000", CScaleEntry{skPercent, 1000}}, ChoiceCase{u"1", CScaleEntry{skPercent, 1}},
                      ChoiceCase{u"0", std::nullopt}, ChoiceCase{u"-5", std::nullopt},
                      ChoiceCase{u"abc", std::nullopt}, ChoiceCase{u"", std::nullopt}, ChoiceCase{u"%", std::nullopt},
                      ChoiceCase{u"12.5", std::nullopt}, ChoiceCase{u"12%%", std::nullopt},
                      // A listed 0% is sent as 1%.
                      ChoiceCase{u"0%", CScaleEntry{skPercent, 1}},
                      ChoiceCase{TextOf({skWholePage, 0}), CScaleEntry{skWholePage, 0}},
                      ChoiceCase{TextOf({skImageWidth, 0}), CScaleEntry{skImageWidth, 0}}));

TEST(ScaleEntry, ItemsAreFoundWholeWhateverTheCase)
{
    CArray<CScaleEntry> list;
    list.Add({skWholePage, 0});
    CUnicodeString lower = GetScaleEntryText({skWholePage, 0});
    lower.MakeLower();
    EXPECT_EQ(ChooseScaleEntry(lower, list), (CScaleEntry{skWholePage, 0}));
    CUnicodeString part = GetScaleEntryText({skWholePage, 0}).Left(3);
    EXPECT_EQ(ChooseScaleEntry(part, list), std::nullopt);
    // Without a list only typed percentages count.
    EXPECT_EQ(ChooseScaleEntry(u"75%", CArray<CScaleEntry>()), (CScaleEntry{skPercent, 75}));
}

} // namespace
