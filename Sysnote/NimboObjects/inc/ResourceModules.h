// The modules whose strings and message tables the library searches, in the
// order they were added. A module's resources are the data it exports (see
// NimboObjects/Inc/ModuleData.h); the program itself is one when it exports them.
#pragma once

#include "Array.h"
#include "StringExt.h"

#include <string_view>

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
// A numbered string of a module, whole; false when it has none.
bool ModuleString(HINSTANCE module, unsigned int id, std::u16string_view& text);

} // namespace NimboObjects
