// Started with a product code, the tool removes what the installer keeps of
// that product and of its siblings (the same first four groups): registry
// keys of product and user data, the uninstall entry, the cached files.
#pragma once

#include "StringExt.h"

#include "Registry.h"

#include <ctime>
#include <functional>

namespace Sysnote {

using NimboObjects::CStringExt;

// The whole run, logged to "Quorvel Sysnote RegClean.log" in the
// temporary folder.
void CleanInstallerRegistration(const CStringExt& productCode);
// The packed first four groups, or empty for a code that is not
// {8-4-4-4-12 hexadecimal digits}.
CStringExt PackProductCode(const CStringExt& productCode);

// The clock of the log's date and time; tests set their own.
using TCleanUpClock = std::function<std::time_t()>;
void SetCleanUpClock(TCleanUpClock clock); // empty: the system's

} // namespace Sysnote
