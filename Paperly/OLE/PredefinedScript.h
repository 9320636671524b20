#pragma once
// Resources the program carries of types of its own, found by type and name
// without case. "SCRIPTS"/"PREDEFINED_SCRIPT" is the standard script
// library (aggregates over a page template's copies and a guarded call), as
// 8-bit text with CR LF line ends, for new forms' scripts.

#include <string_view>

// Empty when the program has no such resource.
std::string_view FindProgramResource(std::u16string_view type, std::u16string_view name);
