#pragma once
// Tests set the locale's conventions through the seam and put the system's
// back afterwards.

#include "SystemSeam.h"
#include "Time.h"

#include <gtest/gtest.h>

#include <ostream>

namespace PaperlyTesting {

inline NObj::SystemSeam::CLocaleDefaults EnglishLocale()
{
    return NObj::SystemSeam::EnglishLocaleDefaults();
}

// Decimal comma, dates with "-", month names in two cases.
inline NObj::SystemSeam::CLocaleDefaults LithuanianLocale()
{
    return NObj::SystemSeam::LithuanianLocaleDefaults();
}

// Holds the given conventions for the test's lifetime.
class CLocaleScope {
public:
    explicit CLocaleScope(const NObj::SystemSeam::CLocaleDefaults& d) { NObj::SystemSeam::SetLocaleDefaults(&d); }
    ~CLocaleScope() { NObj::SystemSeam::SetLocaleDefaults(nullptr); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
};

inline NObj::SYSTEMTIME Date(int year, int month, int day)
{
    NObj::SYSTEMTIME d{};
    d.wYear = static_cast<uint16_t>(year);
    d.wMonth = static_cast<uint16_t>(month);
    d.wDay = static_cast<uint16_t>(day);
    return d;
}

} // namespace PaperlyTesting

namespace NObj {
inline bool operator==(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
           a.wMilliseconds == b.wMilliseconds;
}
inline void PrintTo(const SYSTEMTIME& d, std::ostream* os)
{
    *os << d.wYear << "-" << d.wMonth << "-" << d.wDay << " (dow " << d.wDayOfWeek << ", " << d.wHour << ":"
        << d.wMinute << ":" << d.wSecond << "." << d.wMilliseconds << ")";
}
} // namespace NObj
