#include "ToolbarInput.h"

#include "ScaleEntry.h"

#include "PrintStrings.h"
#include "ResourceInfo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <optional>
#include <string>

using namespace NObj;

namespace {

struct SizeCase {
    std::u16string text;
    std::optional<int> twentieths;
};

TEST(FontSizeBox, TextToTwentieths)
{
    const SizeCase cases[] = {
        {u"10.5", 210}, {u"10,5", 210}, {u"12", 240},   {u" 12 ", 240}, {u"200", 2400}, {u"1", 80},
        {u"-5", 80},    {u"10.03", 201}, {u"10.02", 200}, {u"abc", {}},  {u"", {}},      {u"12pt", {}},
        {u"nan", {}},   {u"inf", {}},    {u"1e999", {}},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(FontSizeToTwentieths(c.text.c_str()), c.twentieths) << std::string(c.text.begin(), c.text.end());
}

TEST(PageNavigator, NumbersAsPercentDReadsThem)
{
    const SizeCase cases[] = {
        {u"3", 3},     {u"3abc", 3}, {u"  -7", -7}, {u"+4", 4},  {u"\t12 of 20", 12},        {u"0", 0},
        {u"x", {}},    {u"", {}},    {u"-", {}},    {u"- 3", {}}, {u"99999999999", INT_MAX}, {u"-99999999999", INT_MIN},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(ScanDecimal(c.text.c_str()), c.twentieths) << std::string(c.text.begin(), c.text.end());
}

// The container view's answers: enabled while the form has more than one
// page; a page number within the form is gone to.
struct CForm : IPageNavigatorTarget {
    int pages = 1, current = 0;
    int goes = 0;
    void QueryPageNavigator(CPageNavigatorQuery& q) override
    {
        if (q.action == CPageNavigatorQuery::goToPage) {
            ++goes;
            if (q.pageIndex < 0 || q.pageIndex >= pages)
                return;
            current = q.pageIndex;
        }
        q.result = q.action == CPageNavigatorQuery::goToPage || pages > 1 ? 0x101 : 0x100; // only the low byte counts
        q.pageIndex = current;
        q.pageCount = pages;
    }
};

const CPageNavigatorFlow flow(u"%d of %d", u"There is no page numbered '%s' in this form. ");

std::optional<std::u16string> Text(const std::optional<CUnicodeString>& s)
{
    return s ? std::optional<std::u16string>(s->Ptr()) : std::nullopt;
}

struct FlowCase {
    const char* name;
    int pages, current;
    bool withTarget, enter, focused;
    std::u16string typed;
    bool enabled;
    std::optional<std::u16string> text, error;
    int current_after;
};

class NavigatorFlows : public ::testing::TestWithParam<FlowCase> {};

TEST_P(NavigatorFlows, OnIdle)
{
    const FlowCase& c = GetParam();
    CForm form;
    form.pages = c.pages;
    form.current = c.current;
    const CPageNavigatorFlow::CUpdate update
        = flow.IdleUpdate(c.enter, c.focused, c.typed.c_str(), c.withTarget ? &form : nullptr);
    EXPECT_EQ(update.enabled, c.enabled);
    EXPECT_EQ(Text(update.text), c.text);
    EXPECT_EQ(Text(update.error), c.error);
    EXPECT_EQ(form.current, c.current_after);
}

INSTANTIATE_TEST_SUITE_P(
    PageNavigator, NavigatorFlows,
    ::testing::Values(
        FlowCase{"one_page", 1, 0, true, false, false, u"", false, u"1 of 1", std::nullopt, 0},
        FlowCase{"shows_the_current_page", 12, 4, true, false, false, u"", true, u"5 of 12", std::nullopt, 4},
        FlowCase{"no_target", 12, 4, false, false, false, u"7", false, u"", std::nullopt, 4},
        FlowCase{"typing_is_left_alone", 12, 4, true, false, true, u"7", true, std::nullopt, std::nullopt, 4},
        FlowCase{"enter_goes_to_the_page", 12, 4, true, true, true, u"3", true, u"3 of 12", std::nullopt, 2},
        FlowCase{"enter_reads_the_leading_number", 12, 4, true, true, true, u"3abc", true, u"3 of 12", std::nullopt,
                 2},
        FlowCase{"page_0", 12, 4, true, true, true, u"0", true, std::nullopt,
                 u"There is no page numbered '0' in this form. ", 4},
        FlowCase{"beyond_the_last_page", 12, 4, true, true, true, u"13", true, std::nullopt,
                 u"There is no page numbered '13' in this form. ", 4},
        FlowCase{"not_a_number", 12, 4, true, true, true, u"x", true, std::nullopt,
                 u"There is no page numbered 'x' in this form. ", 4},
        FlowCase{"empty", 12, 4, true, true, true, u"", true, std::nullopt,
                 u"There is no page numbered '' in this form. ", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The formats and the zoom box's texts as the two resource modules give them.
TEST(ToolbarTexts, OfBothResourceModules)
{
    struct {
        const char* module;
        const char16_t* page;
        const char16_t* error;
        const char16_t* whole;
    } languages[] = {
        {"PaperlyRes0.so", u"3 of 12", u"There is no page numbered 'x' in this form. ", u"Whole Page"},
        {"PaperlyRes18.so", u"3 iš 12", u"Šioje formoje nėra puslapio numeriu „x“. ", u"Visas puslapis"},
    };
    for (const auto& language : languages) {
        void* module = dlopen((std::string(PROGRAM_DIR) + "/" + language.module).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(module) << dlerror();
        AddResourceModule(module);
        const CPageNavigatorFlow fromModule = CPageNavigatorFlow::FromResources();
        CForm form;
        form.pages = 12;
        EXPECT_EQ(Text(fromModule.IdleUpdate(true, true, u"3", &form).text), language.page);
        EXPECT_EQ(Text(fromModule.IdleUpdate(true, true, u"x", &form).error), language.error);
        EXPECT_EQ(GetScaleEntryText({skWholePage, 0}), CUnicodeString(language.whole));
        RemoveResourceModule(module);
        dlclose(module);
    }
}

} // namespace
