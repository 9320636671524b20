// The library's start and stop, its state and the registry caches through
// which the settings of the application's keys are read and written.
#pragma once

#include "StringExt.h"

#include "MfcCore/Exceptions.h"

#include <ctime>
#include <functional>

namespace NimboObjects {

enum TLibraryState { LS_NotInitialized = 0, LS_Initializing = 1, LS_Initialized = 2, LS_Failed = 3, LS_Cleaned = 4 };

// Counted. Null keys give "Software\Quorvel\<program name>"; a language of
// -1 is the stored one. True when the library is initialised.
bool Initialize(HINSTANCE module = nullptr, const char* userKey = nullptr, const char* machineKey = nullptr,
                int language = -1);
void Clean();
// Shows an exception through the current message handler.
void Warning(Mfc::CException* e);
bool IsInitialized();
TLibraryState GetLibraryState();

// The year the start-up check reads (UTC); tests set another clock.
using TYearSource = std::function<int()>;
void SetYearSource(TYearSource source);
// Years before 1970 are refused.
bool CheckSystemTime();

CStringExt GetUserSetting(const char* section, const char* name, const char* fallback);
bool SetUserSetting(const char* section, const char* name, const char* value);
CStringExt GetMachineSetting(const char* section, const char* name, const char* fallback);
bool SetMachineSetting(const char* section, const char* name, const char* value);
CStringExt GetUserKeyPath();
CStringExt GetMachineKeyPath();
void SetUserKeyPath(const char* path);
void SetMachineKeyPath(const char* path);
void SetRegistryCaching(bool on);
void FlushRegistryCaches();
void DisableCacheFlush();

// The interface languages the resource modules provide.
int NumberOfLanguages();
int GetLanguageCode(int index);
int FindLanguageIndex(int code);
// The decimal code when the language has no name.
CStringExt GetLanguageDisplayName(int code);
// Whether the ANSI code page can show the language.
bool CanDisplayLanguage(int code);
int GetCurrentLanguageCode();
// A language the code page cannot show is refused with a message.
void SetCurrentLanguageCode(int code);
int GetDefaultLanguageCode();

} // namespace NimboObjects
