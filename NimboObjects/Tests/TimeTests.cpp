// Points in time: local calendar parts, UTC values and formatting, in a
// fixed time zone with summer time (the rule of Vilnius, given as a POSIX
// rule so that no zone database is needed).

#include "Time.h"

#include "FileTestSupport.h"
#include "SystemSeam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace NObj {
namespace {

using Testing::Caught;
using Testing::Text;

constexpr const char* kVilnius = "EET-2EEST,M3.5.0/3,M10.5.0/4";

class LocalTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        m_savedTz = tz ? tz : "";
        setenv("TZ", kVilnius, 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        SystemSeam::SetClock(nullptr);
    }

    static CTime Utc(int year, int month, int day, int hour, int minute)
    {
        struct tm parts {};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        return CTime::FromUnixTime(timegm(&parts), 0);
    }

private:
    bool m_hadTz = false;
    std::string m_savedTz;
};

struct CLocalCase {
    const char* title;
    SYSTEMTIME local;
    int utcHour; // the same instant in UTC, on the same day
};

class LocalRoundTrip : public LocalTime, public ::testing::WithParamInterface<CLocalCase> {};

TEST_P(LocalRoundTrip, GivesBackTheSameParts)
{
    const CLocalCase& c = GetParam();
    const CTime t(c.local);
    SYSTEMTIME back{};
    t.GetAsSystemTime(back);
    EXPECT_EQ(back.wYear, c.local.wYear);
    EXPECT_EQ(back.wMonth, c.local.wMonth);
    EXPECT_EQ(back.wDay, c.local.wDay);
    EXPECT_EQ(back.wHour, c.local.wHour);
    EXPECT_EQ(back.wMinute, c.local.wMinute);
    EXPECT_EQ(back.wSecond, c.local.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.local.wMilliseconds);
    EXPECT_EQ(t.Value() - Utc(c.local.wYear, c.local.wMonth, c.local.wDay, c.utcHour, c.local.wMinute).Value(),
              (c.local.wSecond * 1000LL + c.local.wMilliseconds) * 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Time, LocalRoundTrip,
    ::testing::Values(CLocalCase{"Winter", {2005, 3, 2, 1, 12, 0, 0, 0}, 10},
                      CLocalCase{"Summer", {2005, 7, 5, 1, 12, 0, 0, 0}, 9},
                      CLocalCase{"BeforeTheSpringChange", {2005, 3, 0, 27, 2, 59, 59, 0}, 0},
                      CLocalCase{"AfterTheSpringChange", {2005, 3, 0, 27, 4, 0, 0, 0}, 1},
                      CLocalCase{"WithMilliseconds", {1999, 12, 0, 31, 23, 59, 59, 999}, 21},
                      CLocalCase{"BeforeUnixTime", {1601, 1, 0, 2, 12, 0, 0, 0}, 10}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(LocalTime, UtcInstantsSurviveTheDaylightSavingChanges)
{
    for (const CTime start : {Utc(2005, 3, 26, 23, 0), Utc(2005, 10, 29, 23, 0)}) {
        for (int step = 0; step < 12; ++step) {
            const CTime t = CTime::FromValue(start.Value() + step * 15 * 60 * CTime::kPerSecond);
            SYSTEMTIME local{};
            t.GetAsSystemTime(local);
            const CTime back(local);
            SYSTEMTIME again{};
            back.GetAsSystemTime(again);
            // The hour that autumn repeats reads the same either way.
            EXPECT_EQ(again.wHour, local.wHour) << step;
            EXPECT_EQ(again.wMinute, local.wMinute) << step;
            if (!(local.wMonth == 10 && local.wHour == 3)) {
                EXPECT_EQ(back, t) << step;
            }
        }
    }
}

TEST_F(LocalTime, LocalFileTimeCarriesTheOffsetOfItsDate)
{
    const CTime summer(2005, 7, 1, 12, 0, 0, 0, 0);
    const CTime winter(2005, 1, 1, 12, 0, 0, 0, 0);
    EXPECT_EQ(CTime(summer.GetLocalFileTime()).Value() - summer.Value(), 3 * 3600 * CTime::kPerSecond);
    EXPECT_EQ(CTime(winter.GetLocalFileTime()).Value() - winter.Value(), 2 * 3600 * CTime::kPerSecond);
    const FILETIME halves = summer.GetFileTime();
    EXPECT_EQ(CTime(halves), summer);
    EXPECT_EQ(static_cast<uint32_t>(summer.Value()), halves.dwLowDateTime);
}

TEST_F(LocalTime, Formats)
{
    const CTime t(2005, 3, 1, 12, 0, 0, 0, 0);
    EXPECT_EQ(Text(t.Format(u"%d-%m-%Y, %H:%M:%S")), u"01-03-2005, 12:00:00");
    EXPECT_EQ(Text(CTime(2005, 7, 3, 8, 5, 0, 0, 0).Format(u"%w %H:%M")), u"0 08:05");
    EXPECT_NE(Caught<CInternalError>([&] { t.Format(u""); }), nullptr);
    EXPECT_NE(Caught<CInternalError>([&] { t.Format(std::u16string(130, u'x').c_str()); }), nullptr);
}

TEST_F(LocalTime, BadValuesAreInternalErrors)
{
    EXPECT_NE(Caught<CInternalError>([] { CTime::FromValue(-1); }), nullptr);
    EXPECT_NE(Caught<CInternalError>([] { CTime(2005, 2, 29, 0, 0, 0, 0, 0); }), nullptr);
    EXPECT_NE(Caught<CInternalError>([] { CTime(2005, 13, 1, 0, 0, 0, 0, 0); }), nullptr);
    EXPECT_NE(Caught<CInternalError>([] { CTime(SYSTEMTIME{}); }), nullptr);
    EXPECT_FALSE(CTime().IsSet());
}

TEST_F(LocalTime, NowComesThroughTheSeam)
{
    SystemSeam::SetClock([] { return CTime(2010, 5, 6, 7, 8, 9, 0, 0).Value(); });
    SYSTEMTIME now{};
    CTime::GetTickCount().GetAsSystemTime(now);
    EXPECT_EQ(now.wYear, 2010);
    EXPECT_EQ(now.wSecond, 9);
    SystemSeam::SetClock(nullptr);
    EXPECT_GT(CTime::GetTickCount(), CTime(2020, 1, 1, 0, 0, 0, 0, 0));
}

TEST(SystemSeam, UserNameAndLocaleCanBeSet)
{
    EXPECT_FALSE(SystemSeam::UserName().IsEmpty());
    SystemSeam::SetUserName(u"tester");
    EXPECT_EQ(Text(SystemSeam::UserName()), u"tester");
    SystemSeam::SetUserName(nullptr);
    EXPECT_NE(Text(SystemSeam::UserName()), u"tester");
    SystemSeam::CLocaleDefaults lt;
    lt.decimalSeparator = u',';
    lt.dateSeparator = u'-';
    lt.monthNames[0] = u"sausis";
    SystemSeam::SetLocaleDefaults(&lt);
    EXPECT_EQ(SystemSeam::LocaleDefaults().decimalSeparator, u',');
    EXPECT_EQ(Text(SystemSeam::LocaleDefaults().monthNames[0]), u"sausis");
    SystemSeam::SetLocaleDefaults(nullptr);
    EXPECT_FALSE(SystemSeam::LocaleDefaults().monthNames[11].IsEmpty());
}

TEST(SystemSeam, PhysicalMemoryCanBeSet)
{
    const SystemSeam::CPhysicalMemory system = SystemSeam::PhysicalMemory();
    EXPECT_GT(system.available, 0u);
    EXPECT_GE(system.total, system.available);
    const SystemSeam::CPhysicalMemory small{1000, 4000};
    SystemSeam::SetPhysicalMemory(&small);
    EXPECT_EQ(SystemSeam::PhysicalMemory().available, 1000u);
    EXPECT_EQ(SystemSeam::PhysicalMemory().total, 4000u);
    SystemSeam::SetPhysicalMemory(nullptr);
    EXPECT_EQ(SystemSeam::PhysicalMemory().total, system.total);
}

// The two interface languages have their names whether or not the system
// has their locale data.
TEST(SystemSeam, LanguageOfTheLocaleChoosesTheNames)
{
    const char* saved = std::getenv("LC_ALL");
    const std::string old = saved ? saved : "";
    setenv("LC_ALL", "lt_LT.UTF-8", 1);
    const SystemSeam::CLocaleDefaults lt = SystemSeam::LocaleDefaults();
    setenv("LC_ALL", "C", 1);
    const SystemSeam::CLocaleDefaults c = SystemSeam::LocaleDefaults();
    if (saved)
        setenv("LC_ALL", old.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(lt.decimalSeparator, u',');
    EXPECT_EQ(lt.dateSeparator, u'-');
    EXPECT_EQ(Text(lt.monthNames[0]), u"sausio");
    EXPECT_EQ(Text(lt.nominativeMonthNames[0]), u"sausis");
    EXPECT_EQ(Text(lt.dayNames[6]), u"šeštadienis");
    EXPECT_EQ(Text(c.shortMonthNames[8]), u"Sep");
    EXPECT_EQ(Text(c.shortDayNames[0]), u"Sun");
    EXPECT_EQ(c.decimalSeparator, u'.');
}

} // namespace
} // namespace NObj
