// Command-line switches and the product type for the product-family
// installer.
#pragma once

#include "Installer/Installer.h"

#include <UnicodeString.h>

namespace SetComLines {

// A double quote in front and at the end, unless the text has one there.
void Quote(NObj::CUnicodeString& text);
// " /name", and ":" with the quoted value when there is one.
void AppendSwitch(NObj::CUnicodeString& commandLine, const NObj::CUnicodeString& name, const NObj::CUnicodeString& value);
// 0 to 3 for "LOCAL", "CLIENT", "SERVER", "CLIENTSERVER" in any case; any
// other text is an internal error.
int GetProductType(Installer::Handle install);
void SetProductTypeProperty(Installer::Handle install, int type);

} // namespace SetComLines
