// The modules whose strings and message tables the library searches, in the
// order they were added. A module's resources are the data it exports (see
// NimboObjects/Inc/ModuleData.h); the program itself is one when it exports them.
#pragma once

#include "Array.h"
#include "StringExt.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace NimboObjects {

enum : unsigned int { RT_STRING = 6 };

// The program file as a module.
HINSTANCE ProgramModule();
// Appends a module that holds its own resources; one already listed stays
// where it is. A null module is an internal error.
void AddResourceModule(HINSTANCE module);
void RemoveResourceModule(HINSTANCE module);
// The first listed module that has the resource (for strings: a non-empty one).
HINSTANCE FindResourceHandle(unsigned int id, unsigned int type);
// The last listed module whose message table knows the name.
bool FindMessageResource(const char* name, HINSTANCE& module, int& id);
// Every name of every listed module's message table.
void ListResourceMessageNames(CArray<CStringExt>& names);
// Registers language modules named <dir>/<prefix><code>.so; a prefix already
// listed, in any case, adds nothing (false then).
bool AddResourcePrefix(const char* dir, const char* prefix);
int NumberOfResourcePrefixes();
// A language module is loaded only when its version block says "Resource DLL".
HINSTANCE LoadLanguageModule(const char* dir, const char* prefix, int code);
// The languages whose modules lie in the folder, each with its
// "CURRENT_LANGUAGE_NAME" text (empty when it has none).
void ScanLanguageModules(const char* dir, const char* prefix, std::vector<std::pair<int, CStringExt>>& found);
// Every prefixed entry gets the module of the code (none for -1).
void SwitchLanguageModules(int code);
bool AnyLanguageModuleLoaded();
void ForEachResourcePrefix(const std::function<void(const char* dir, const char* prefix)>& visit);
// A message's text in another language, from the last listed module that
// knows the name; the current modules stay as they are.
bool LoadMessageForLanguage(const char* name, int code, CStringExt& text);
// The text of a message of the module's table; empty when it has none.
CStringExt ModuleMessageText(HINSTANCE module, const char* name);
// A numbered string of a module, whole; false when it has none.
bool ModuleString(HINSTANCE module, unsigned int id, std::u16string_view& text);

} // namespace NimboObjects
