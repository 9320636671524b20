#include "ImageManager.h"

#include "ScanSupport.h"

#include "Exceptions.h"
#include "MessageHandlers.h"
#include "ShellSettings.h"
#include "TempFile.h"

using NObj::CUnicodeString;

NObj::CError ERR_QW_NO_TWAIN_SOURCE(u"ERR_QW_NO_TWAIN_SOURCE", 0);

namespace ImageManager {

int SelectScanSource()
{
    return GetScanSupport().SelectSource(GetShellSettings().TwainSourceName);
}

CUnicodeString ScanImage()
{
    ShellSettings& settings = GetShellSettings();
    ScanSupport& support = GetScanSupport();
    if (!support.ValidateSource(settings.TwainSourceName) && SelectScanSource() != NObj::idOk)
        return CUnicodeString();
    if (!support.ValidateSource(settings.TwainSourceName))
        NObj::GenerateCheck(ERR_QW_NO_TWAIN_SOURCE);
    return support.Scan(settings.TwainSourceName, NObj::TempFile::GetTemporaryDir(), settings.CorrectSkew != 0,
                        settings.RemoveGarbage != 0, settings.DiscardColors != 0, false);
}

} // namespace ImageManager
