// Keystrokes into a date field's editor, without a window: the parts the
// picture orders, what a digit and a separator do, the date the parts name.

#include "DateTyping.h"

#include "LocaleNames.h"
#include "PrintStrings.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <string>

using namespace NObj;
using namespace NObj::Testing;
using namespace PaperlyTesting;

namespace {

// The keys as the editor hands them on: characters, '<' Backspace, '^' Up,
// 'v' Down, '[' Left, ']' Right. The result of the last character typed.
CDateTyping::TTyped Press(CDateTyping& typing, const std::u16string& keys)
{
    CDateTyping::TTyped last = CDateTyping::tyTyped;
    for (char16_t key : keys) {
        switch (key) {
        case u'<': typing.Backspace(); break;
        case u'^': typing.Step(1); break;
        case u'v': typing.Step(-1); break;
        case u'[': typing.MovePart(-1); break;
        case u']': typing.MovePart(1); break;
        default: last = typing.Type(key); break;
        }
    }
    return last;
}

std::string Shown(const SYSTEMTIME& date)
{
    return std::to_string(date.wYear) + "-" + std::to_string(date.wMonth) + "-" + std::to_string(date.wDay);
}

TEST(DateTyping, DigitsFillThePartsInThePicturesOrder)
{
    for (const SystemSeam::CLocaleDefaults& language : {EnglishLocale(), LithuanianLocale()}) {
        CLocaleScope locale{language};
        const struct {
            const char16_t* picture;
            const char16_t* keys;
            const char16_t* text;
            const char* date; // "" for none
            bool complete;
        } cases[] = {
            // Without separators, with the picture's, with others, with one-digit parts.
            {u"dd.MM.yyyy", u"03121985", u"03.12.1985", "1985-12-3", true},
            {u"dd.MM.yyyy", u"03.12.1985", u"03.12.1985", "1985-12-3", true},
            {u"dd.MM.yyyy", u"3.12.1985", u"03.12.1985", "1985-12-3", true},
            {u"dd.MM.yyyy", u"03/12/1985", u"03.12.1985", "1985-12-3", true},
            {u"dd.MM.yyyy", u"5.3.2004", u"05.03.2004", "2004-3-5", true},
            // A day from 4 and a month from 2 need no second digit.
            {u"dd.MM.yyyy", u"532004", u"05.03.2004", "2004-3-5", true},
            {u"MM/dd/yy", u"120385", u"12/03/85", "1985-12-3", true},
            {u"MM/dd/yy", u"1/2/29", u"01/02/29", "2029-1-2", true},
            {u"yyyy-MM-dd", u"19851203", u"1985-12-03", "1985-12-3", true},
            {u"yyyy-MM-dd", u"1985-12-3", u"1985-12-3", "1985-12-3", false},
            {u"yyyy.MM", u"200603", u"2006.03", "2006-3-1", true},
            // Typing into a part replaces it; the others keep the date's.
            {u"dd.MM.yyyy", u"1", u"1.12.2026", "2026-12-1", false},
            {u"dd.MM.yyyy", u"]]1985", u"07.12.1985", "1985-12-7", true},
            {u"dd.MM.yyyy", u"]]19", u"07.12.19", "2019-12-7", false},
            // A separator never leaves the last part; more digits start it again.
            {u"dd.MM.yyyy", u"03.12.1985..", u"03.12.1985", "1985-12-3", false},
            {u"dd.MM.yyyy", u"031219852", u"03.12.2", "2002-12-3", false},
            // Days the calendar does not have.
            {u"dd.MM.yyyy", u"31021985", u"31.02.1985", "", true},
            {u"dd.MM.yyyy", u"00121985", u"00.12.1985", "", true},
            {u"dd.MM.yyyy", u"0313", u"03.13.2026", "", false},
            {u"dd.MM.yyyy", u"]]0198", u"07.12.0198", "", true},
            // Backspace takes a digit back; Up and Down step the part.
            {u"dd.MM.yyyy", u"]]198<<<2", u"07.12.2", "2002-12-7", false},
            {u"dd.MM.yyyy", u"vvvvvvv", u"31.12.2026", "2026-12-31", false},
            {u"dd.MM.yyyy", u"]^", u"07.01.2026", "2026-1-7", false},
            {u"dd.MM.yyyy", u"3102[[v", u"27.02.2026", "2026-2-27", false},
        };
        for (const auto& c : cases) {
            const std::string what = Narrow(c.picture) + " " + Narrow(c.keys);
            CDateTyping typing{CUnicodeString(c.picture)};
            typing.SetDate(Date(2026, 12, 7));
            const CDateTyping::TTyped last = Press(typing, c.keys);
            EXPECT_EQ(last == CDateTyping::tyLastDone, c.complete) << what;
            EXPECT_EQ(Text(typing.GetText()), c.text) << what;
            SYSTEMTIME date{};
            const bool valid = typing.GetDate(Date(2026, 12, 7), date);
            EXPECT_EQ(valid ? Shown(date) : "", c.date) << what;
            EXPECT_TRUE(typing.IsChanged()) << what;
        }
    }
}

TEST(DateTyping, LettersAreRefusedAndChangeNothing)
{
    CLocaleScope locale{EnglishLocale()};
    CDateTyping typing{CUnicodeString(u"dd.MM.yyyy")};
    typing.SetDate(Date(2026, 12, 7));
    for (char16_t key : std::u16string(u"aZ+\u0105"))
        EXPECT_EQ(typing.Type(key), CDateTyping::tyRefused) << int(key);
    EXPECT_FALSE(typing.IsChanged());
    EXPECT_EQ(Text(typing.GetText()), u"07.12.2026");
    EXPECT_EQ(typing.GetCurrentPart(), 0);
    // A picture without parts takes nothing.
    CDateTyping none{CUnicodeString(u"'no date'")};
    EXPECT_EQ(none.Type(u'1'), CDateTyping::tyRefused);
    EXPECT_EQ(Text(none.GetText()), u"no date");
}

TEST(DateTyping, PartsStandWhereTheTextShowsThem)
{
    CLocaleScope locale{LithuanianLocale()};
    CDateTyping typing{CUnicodeString(u"yyyy 'm.' MMMM d 'd.'")};
    typing.SetDate(Date(2026, 12, 7));
    EXPECT_EQ(Text(typing.GetText()), u"2026 m. gruodžio 7 d.");
    const struct {
        int part, start, length;
    } spans[] = {{0, 0, 4}, {1, 8, 8}, {2, 17, 1}};
    for (const auto& s : spans) {
        int start = -1, length = -1;
        typing.GetPartSpan(s.part, start, length);
        EXPECT_EQ(start, s.start) << s.part;
        EXPECT_EQ(length, s.length) << s.part;
    }
    // A click picks the part it falls on, or the one before the gap.
    for (const auto& [position, part] : {std::pair{0, 0}, {4, 0}, {6, 1}, {12, 1}, {17, 2}, {20, 2}}) {
        typing.SelectPartAt(position);
        EXPECT_EQ(typing.GetCurrentPart(), part) << position;
    }
    // A month typed as digits shows its name once done.
    typing.SelectPart(1);
    Press(typing, u"0");
    EXPECT_EQ(Text(typing.GetText()), u"2026 m. 0 7 d.");
    Press(typing, u"5");
    EXPECT_EQ(Text(typing.GetText()), u"2026 m. gegužės 7 d.");
    EXPECT_EQ(typing.GetCurrentPart(), 2);
}

} // namespace
