// The library's process-wide switches and per-thread flags that raising
// errors depends on, and its settings under the library key
// (HKEY_CURRENT_USER "Software\Quorvel\Nimbo Objects").
#pragma once

#include "StringExt.h"

#include <cstdint>

namespace NimboObjects {

// When the switch is 0, or the thread is building or destroying its static
// objects, the library shows an error instead of throwing it.
void SetThrowSwitch(int on);
int GetThrowSwitch();
bool CanThrow();
void BeginStaticPart();
void EndStaticPart();
// Set when an error had to be shown instead of thrown.
bool GetErrorFlag();
void SetErrorFlag(bool set = true);

enum TStopMode { smNever = 1, smDebug = 2, smAlways = 3 };
// Read once from the library key ("NEVER", "DEBUG", "ALWAYS", any case);
// Never for a missing or other text.
int GetAssertStopMode();
int GetErrorStopMode();
bool StopOnErrors();
// Forgets the cached modes, so that the next error reads them again.
void ResetStopModes();
// Debug breaks only under a debugger (a tracer of the process); Always
// raises the breakpoint signal in any case.
void ApplyStopMode(int mode);

// The program instance: the program file's module unless set.
void SetExeInstance(HINSTANCE instance);
HINSTANCE GetExeInstance();

// The platform tests answer the NT line, version 5.1.
struct COsVersion {
    std::uint32_t major = 5;
    std::uint32_t minor = 1;
    std::uint32_t build = 2600;
    std::uint32_t platformId = 2; // VER_PLATFORM_WIN32_NT
};
COsVersion GetVersionEx();
bool IsWindows9x();
bool IsWindowsNT();
bool IsWindows2000();
bool IsWin32s();
bool IsWindows95();
// The low byte of the version, the major number, is above 3.
bool IsNewShell();

// Copies of library settings that Initialize reads and the memory managers use.
bool GetBreakOnMemoryException();
void SetBreakOnMemoryException(bool on);
bool GetTraceSystemMemoryBlocks();
void SetTraceSystemMemoryBlocks(bool on);
int GetSystemMemoryBlockOffset();
void SetSystemMemoryBlockOffset(int offset);

// The value of the library key, read each time; a missing or unreadable
// value gives the default.
CStringExt ReadLibrarySetting(const char* name, const char* fallback);
// "true", "on", "yes" and "1", in any case, are true, every other text
// false; a missing or empty value gives the default.
bool ReadLibraryBool(const char* name, bool fallback);
// Hexadecimal.
int ReadLibraryInt(const char* name, int fallback);
int ReadLibraryStopMode(const char* name, int fallback);

// String 0xE000 of the resource modules, else "Nimbo Objects".
CStringExt GetAppTitle();
// The library's error box, through the current message handler.
int LibraryMessageBox(const CStringExt& text, unsigned int style);
// The window layer's box, task-modal with the stop icon, whatever the handler.
int ErrorMessageBox(const CStringExt& text);
// The text and a line feed on the standard output, while messages are reported.
void WriteConsoleLine(const CStringExt& text);

} // namespace NimboObjects
