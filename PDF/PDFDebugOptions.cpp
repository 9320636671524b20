#include "PDFDebugOptions.h"

namespace PDFDebugOptions {

NObj::CCacheSetup<bool> TextDegradation{u"PDF\\DebugOptions", u"Final_TextDegradation", false,
                                        NObj::stMachineApplication};

} // namespace PDFDebugOptions
