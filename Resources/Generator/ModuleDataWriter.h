#pragma once
// Writes a module's sources as C++ data for the module's look-up functions
// (Module/ModuleTables.h declares what it defines).

#include "ResourceSource.h"

#include <ostream>

namespace ResGen {

// The earlier export form also gets the message names as 8-bit texts.
void WriteModuleData(const CModuleSource& module, std::ostream& out, bool earlierForm = false);

// A UTF-16 text as a u"..." literal.
std::string Literal(const std::u16string& text);

} // namespace ResGen
