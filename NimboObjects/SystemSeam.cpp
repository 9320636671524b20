// The clock, the user's name and the locale's conventions, settable by tests.

#include "SystemSeam.h"

#include "CriticalSection.h"
#include "Lasting.h"
#include "String.h"
#include "Time.h"
#include "alloc.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace NObj::SystemSeam {

namespace {

// Used by CurrentTime only while no replacement clock is set. The seconds and nanoseconds go
// through CTime, so the result is a CTime value and not a Unix count; a TClock given to SetClock
// has to return the same kind of number.
int64_t SystemClock()
{
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return CTime::FromUnixTime(ts.tv_sec, ts.tv_nsec).Value();
}

// Constant-initialized, so static initializers in other source files can already ask for the time.
// Null means the system clock.
constinit std::atomic<TClock> g_clock{nullptr};

// One lock guards every field. Each has-flag, not the value beside it, says whether an override is
// in force, so an empty name or a zero amount can be set on purpose.
struct COverrides {
    CCriticalSection lock;
    bool hasUserName = false;
    CUnicodeString userName;
    bool hasLocale = false;
    CLocaleDefaults locale;
    bool hasMemory = false;
    CPhysicalMemory memory;
    // The locale's answer, read again only when the variables it comes from change.
    bool hasRead = false;
    // The text from LocaleVariables that read was built for; the cached answer holds only while a
    // fresh text compares equal to it.
    std::string readFor;
    CLocaleDefaults read;
};

// A function-local static is built on the first call, so the state is ready even when another
// static initializer asks for it.
COverrides& Overrides()
{
    static CLasting<COverrides> overrides;
    return overrides.object;
}

} // namespace

int64_t CurrentTime()
{
    // Loaded once, so the null test and the call use the same pointer even if SetClock runs
    // between them.
    const TClock clock = g_clock.load();
    return clock ? clock() : SystemClock();
}

void SetClock(TClock clock)
{
    g_clock.store(clock);
}

// An override wins outright. Otherwise /proc/meminfo is read, and sysinfo fills in only what that
// left at 0. The inner block releases the lock before the file is opened, so other callers don't
// wait on it.
CPhysicalMemory PhysicalMemory()
{
    {
        COverrides& o = Overrides();
        CCriticalSectionLock lock(&o.lock);
        if (o.hasMemory)
            return o.memory;
    }
    // The code below takes 0 as "not found", so both fields must start at 0.
    CPhysicalMemory memory;
    if (FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, meminfo)) {
            unsigned long long kilobytes = 0;
            // sscanf returns 1 only when the label matched and a number followed. The figure is in
            // units of 1024 bytes: "MemTotal: 2048 kB" gives 2097152.
            if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1)
                memory.available = kilobytes * 1024;
            else if (std::sscanf(line, "MemTotal: %llu kB", &kilobytes) == 1)
                memory.total = kilobytes * 1024;
        }
        std::fclose(meminfo);
    }
    struct sysinfo info {};
    // sysinfo counts in blocks of mem_unit bytes, hence the multiplication, widened to 64 bits
    // first. Free plus buffer memory leaves out the page cache, so it usually comes out lower than
    // MemAvailable.
    if ((memory.available == 0 || memory.total == 0) && sysinfo(&info) == 0) {
        if (memory.available == 0)
            memory.available = static_cast<uint64_t>(info.freeram + info.bufferram) * info.mem_unit;
        if (memory.total == 0)
            memory.total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    }
    return memory;
}

// Null lifts the override. The old figures stay in o.memory but are not read again until hasMemory
// is set.
void SetPhysicalMemory(const CPhysicalMemory* memory)
{
    COverrides& o = Overrides();
    CCriticalSectionLock lock(&o.lock);
    o.hasMemory = memory != nullptr;
    if (memory)
        o.memory = *memory;
}

// Tries the override, then the password entry of the effective user, then USER, and ends with an
// empty string.
CUnicodeString UserName()
{
    {
        COverrides& o = Overrides();
        CCriticalSectionLock lock(&o.lock);
        if (o.hasUserName)
            return o.userName;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r also returns 0 when the user has no entry, so found must be tested too. pw_name
    // points into buffer, which therefore has to outlive the building of the result.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return CUnicodeString(found->pw_name, 0);
    const char* user = std::getenv("USER");
    return CUnicodeString(user ? user : "", 0);
}

// Null returns to the system's answer, while an empty string is itself an override and makes
// UserName return an empty name.
void SetUserName(const char16_t* name)
{
    COverrides& o = Overrides();
    CCriticalSectionLock lock(&o.lock);
    o.hasUserName = name != nullptr;
    o.userName = name ? name : u"";
}

namespace {

// One language's built-in conventions.
struct CLocaleTable {
    char16_t decimalSeparator;
    char16_t dateSeparator;
    const char16_t* monthNames[12];
    const char16_t* nominativeMonthNames[12];
    const char16_t* shortMonthNames[12];
    const char16_t* dayNames[7];
    const char16_t* shortDayNames[7];
};

// Array positions carry the meaning: month 0 is January and day 0 is Sunday, the same order
// ReadLocaleDefaults relies on when it counts up from MON_1 and DAY_1.
CLocaleDefaults FromTable(const CLocaleTable& t)
{
    CLocaleDefaults d;
    d.decimalSeparator = t.decimalSeparator;
    d.dateSeparator = t.dateSeparator;
    for (int m = 0; m < 12; ++m) {
        d.monthNames[m] = t.monthNames[m];
        d.nominativeMonthNames[m] = t.nominativeMonthNames[m];
        d.shortMonthNames[m] = t.shortMonthNames[m];
    }
    for (int w = 0; w < 7; ++w) {
        d.dayNames[w] = t.dayNames[w];
        d.shortDayNames[w] = t.shortDayNames[w];
    }
    return d;
}

// The language of the time conventions: "lt" of "lt_LT.UTF-8".
std::string LocaleLanguage()
{
    // The first variable that is set and not empty wins, in the C library's own order of
    // precedence for LC_TIME. "C.UTF-8" gives "C", and a name with no "_", "." or "@" is kept
    // whole.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) {
            const std::string name(value);
            return name.substr(0, name.find_first_of("_.@"));
        }
    return std::string();
}

} // namespace

CLocaleDefaults EnglishLocaleDefaults()
{
    static const CLocaleTable english = {
        u'.',
        u'/',
        {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
         u"November", u"December"},
        {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
         u"November", u"December"},
        {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
        {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
        {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
    };
    return FromTable(english);
}

// monthNames holds the genitive used inside a date ("sausio") and nominativeMonthNames the form
// that stands alone ("sausis"), so the two lists differ here, unlike in English.
CLocaleDefaults LithuanianLocaleDefaults()
{
    static const CLocaleTable lithuanian = {
        u',',
        u'-',
        {u"sausio", u"vasario", u"kovo", u"balandžio", u"gegužės", u"birželio", u"liepos", u"rugpjūčio", u"rugsėjo",
         u"spalio", u"lapkričio", u"gruodžio"},
        {u"sausis", u"vasaris", u"kovas", u"balandis", u"gegužė", u"birželis", u"liepa", u"rugpjūtis", u"rugsėjis",
         u"spalis", u"lapkritis", u"gruodis"},
        {u"saus.", u"vas.", u"kov.", u"bal.", u"geg.", u"birž.", u"liep.", u"rugp.", u"rugs.", u"spal.", u"lapkr.",
         u"gruod."},
        {u"sekmadienis", u"pirmadienis", u"antradienis", u"trečiadienis", u"ketvirtadienis", u"penktadienis",
         u"šeštadienis"},
        {u"sk", u"pr", u"an", u"tr", u"kt", u"pn", u"št"},
    };
    return FromTable(lithuanian);
}

namespace {

// The variables the C library builds the user's locale from, as one text:
// each as getenv gives it (the first of its name), found in one pass over
// the environment, for this is asked for every date and number field made.
std::string LocaleVariables()
{
    static constexpr std::string_view kNames[] = {
        "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",
        "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG", "LOCPATH"};
    constexpr std::size_t kCount = std::size(kNames);
    const char* values[kCount] = {};
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // A cheap filter before the inner loop. A name added to kNames that fits none of these
        // prefixes would never be found unless it is added here too.
        if (!text.starts_with("LC_") && !text.starts_with("LANG=") && !text.starts_with("LOCPATH="))
            continue;
        // The length test comes first so that indexing the "=" stays in range. For "LC_TIME=lt_LT"
        // the "=" is at index 7 and the value starts at 8.
        for (std::size_t i = 0; i < kCount; ++i)
            if (!values[i] && text.size() > kNames[i].size() && text[kNames[i].size()] == '=' &&
                text.starts_with(kNames[i]))
                values[i] = *entry + kNames[i].size() + 1;
    }
    std::string text;
    for (const char* value : values) {
        // An unset variable is written as \x01 and an empty one as nothing, so the two differ. The
        // closing NUL keeps neighbouring values from running together.
        text += value ? value : "\x01";
        text += '\0';
    }
    return text;
}

CLocaleDefaults ReadLocaleDefaults();

} // namespace

namespace {

// The answer of now; the caller holds the lock.
const CLocaleDefaults& CurrentLocaleDefaults(COverrides& o)
{
    if (o.hasLocale)
        return o.locale;
    std::string variables = LocaleVariables();
    if (!o.hasRead || o.readFor != variables) {
        // The cached strings outlive this call, so the switcher is in scope for the read and for
        // the assignments into o. readFor and hasRead are set last: if the read throws, the next
        // call with the same variables tries again.
        CMemoryManagerSwitcher defaultManager(nullptr);
        o.read = ReadLocaleDefaults();
        o.readFor = std::move(variables);
        o.hasRead = true;
    }
    return o.read;
}

} // namespace

CLocaleDefaults LocaleDefaults()
{
    COverrides& o = Overrides();
    CCriticalSectionLock lock(&o.lock);
    return CurrentLocaleDefaults(o);
}

// Shares the cache with LocaleDefaults but copies two characters instead of the 50 name strings.
CLocaleSeparators LocaleSeparators()
{
    COverrides& o = Overrides();
    CCriticalSectionLock lock(&o.lock);
    const CLocaleDefaults& d = CurrentLocaleDefaults(o);
    return {d.decimalSeparator, d.dateSeparator};
}

namespace {

// Starts from a built-in table and overwrites what the system's locale can supply. The language
// follows the time variables while the decimal separator follows LC_NUMERIC, so Lithuanian names
// can go with a decimal point.
CLocaleDefaults ReadLocaleDefaults()
{
    const std::string language = LocaleLanguage();
    CLocaleDefaults d = language == "lt" ? LithuanianLocaleDefaults() : EnglishLocaleDefaults();
    // The empty name builds the locale from the environment without touching the process's global
    // one. If it can't be built, the table stands as it is, which is English for any language but
    // Lithuanian.
    locale_t loc = newlocale(LC_ALL_MASK, "", nullptr);
    if (!loc)
        return d;
    const CUnicodeString radix(nl_langinfo_l(RADIXCHAR, loc), 0);
    if (radix.Length() == 1)
        d.decimalSeparator = radix[0];
    const CUnicodeString dateFormat(nl_langinfo_l(D_FMT, loc), 0);
    // Takes the character after the first two-character conversion, unless another conversion
    // follows at once: "%d.%m.%Y" gives ".". A format such as "%F" has none, and the table's
    // separator stays.
    for (int i = 0; i + 2 < dateFormat.Length(); ++i)
        if (dateFormat[i] == u'%' && dateFormat[i + 2] != u'%') {
            d.dateSeparator = dateFormat[i + 2];
            break;
        }
    // Other languages take their names from the system's locale data.
    if (language != "en" && language != "lt" && language != "C" && language != "POSIX" && !language.empty()) {
        auto text = [loc](nl_item item) { return CUnicodeString(nl_langinfo_l(item, loc), 0); };
        for (int m = 0; m < 12; ++m) {
            d.monthNames[m] = text(static_cast<nl_item>(MON_1 + m));
            // ALTMON_1 begins the month names that stand alone, MON_1 those used within a date.
            d.nominativeMonthNames[m] = text(static_cast<nl_item>(ALTMON_1 + m));
            d.shortMonthNames[m] = text(static_cast<nl_item>(ABMON_1 + m));
        }
        for (int w = 0; w < 7; ++w) {
            d.dayNames[w] = text(static_cast<nl_item>(DAY_1 + w));
            d.shortDayNames[w] = text(static_cast<nl_item>(ABDAY_1 + w));
        }
    }
    // The strings from nl_langinfo_l belong to loc, so it may be freed only after the last of them
    // has been read.
    freelocale(loc);
    return d;
}

} // namespace

// Null lifts the override. The cached system answer is left alone, so it serves again at once if
// the variables haven't changed.
void SetLocaleDefaults(const CLocaleDefaults* defaults)
{
    COverrides& o = Overrides();
    CCriticalSectionLock lock(&o.lock);
    o.hasLocale = defaults != nullptr;
    if (defaults)
        o.locale = *defaults;
}

} // namespace NObj::SystemSeam
