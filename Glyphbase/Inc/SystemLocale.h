#pragma once
// Where the library learns the system's languages and code pages: the
// system, user and thread locales as Windows locale identifiers, the ANSI
// and OEM code pages, a locale's default code pages, and the normalisation
// of the default and neutral locales. One source answers for the process
// (Glyphbase::SetSystemLocale); tests install their own.

#include "Glyphbase.h"

class ISystemLocale {
public:
    virtual ~ISystemLocale() = default;
    virtual unsigned long SystemDefaultLCID() = 0;
    virtual unsigned long UserDefaultLCID() = 0;
    virtual unsigned long ThreadLocale() = 0;
    // Windows code-page numbers.
    virtual unsigned AnsiCodePage() = 0;
    virtual unsigned OemCodePage() = 0;
    // The Windows number of a locale's default ANSI (CPT_Windows), OEM
    // (CPT_MSDOS) or Macintosh (CPT_Macintosh) code page; 0 when unknown.
    virtual unsigned LocaleCodePage(unsigned long lcid, CodePageType type) = 0;
    // 0, 0x0400 (the user's) and 0x0800 (the system's) become the user or
    // system locale; a neutral sublanguage becomes sublanguage 1.
    virtual unsigned long ConvertDefaultLocale(unsigned long lcid) = 0;
};

// The process's own answers: one locale for system, user and thread, the
// locale of the environment that names the language of messages (LC_ALL,
// else LC_MESSAGES, else LANG; "C", POSIX and what no Windows locale stands
// for are English, United States); the foundation library's ANSI and OEM
// code pages; a locale's default pages from the language table.
class CProcessLocale : public ISystemLocale {
public:
    unsigned long SystemDefaultLCID() override;
    unsigned long UserDefaultLCID() override;
    unsigned long ThreadLocale() override;
    unsigned AnsiCodePage() override;
    unsigned OemCodePage() override;
    unsigned LocaleCodePage(unsigned long lcid, CodePageType type) override;
    unsigned long ConvertDefaultLocale(unsigned long lcid) override;

    // The Windows locale identifier of a POSIX locale name ("lt_LT.UTF-8").
    static unsigned long LCIDFromLocaleName(const char* name);
};
