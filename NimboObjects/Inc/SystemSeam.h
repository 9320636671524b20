#pragma once
// The one place where the library reads the clock, the user's name and the
// locale's conventions, so that tests can set them.

#include "UnicodeString.h"

#include <cstdint>

namespace NObj::SystemSeam {

// The current time in UTC, in the scale of CTime.
int64_t CurrentTime();
using TClock = int64_t (*)();
// Null restores the system clock.
void SetClock(TClock clock);

// The login name of the user running the process.
CUnicodeString UserName();
// Null restores the system's answer.
void SetUserName(const char16_t* name);

// Physical memory in bytes: what is available now and what the machine has
// (MemAvailable and MemTotal of /proc/meminfo, else sysinfo).
struct CPhysicalMemory {
    uint64_t available = 0;
    uint64_t total = 0;
};
CPhysicalMemory PhysicalMemory();
// Null restores the system's figures.
void SetPhysicalMemory(const CPhysicalMemory* memory);

// Conventions of the user's locale (LC_ALL, LC_NUMERIC, LC_TIME of the
// environment), read without changing the process locale. English and
// Lithuanian names are built in, as the Windows program wrote them, so that
// they do not depend on the locales a system has installed.
struct CLocaleDefaults {
    char16_t decimalSeparator = u'.';
    char16_t dateSeparator = u'/';
    // As a date with a day number writes them (genitive where the language
    // has one: "sausio").
    CUnicodeString monthNames[12];
    // Standing alone ("sausis").
    CUnicodeString nominativeMonthNames[12];
    CUnicodeString shortMonthNames[12];
    // Sunday first.
    CUnicodeString dayNames[7];
    CUnicodeString shortDayNames[7];
};
CLocaleDefaults EnglishLocaleDefaults();
CLocaleDefaults LithuanianLocaleDefaults();
CLocaleDefaults LocaleDefaults();
// The two separators of LocaleDefaults, without copying its names.
struct CLocaleSeparators {
    char16_t decimalSeparator = u'.';
    char16_t dateSeparator = u'/';
};
CLocaleSeparators LocaleSeparators();
// Null restores the locale's answer.
void SetLocaleDefaults(const CLocaleDefaults* defaults);

} // namespace NObj::SystemSeam
