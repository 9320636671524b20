#include "ScanSupport.h"

#include "ScanWindows.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "Pixwell.h"
#include "Unicode/Utf.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using NObj::CUnicodeString;

namespace {

std::string Narrow(const CUnicodeString& text)
{
    return Unicode::Utf16ToUtf8Lenient(std::u16string_view(text.Ptr(), static_cast<size_t>(text.Length())));
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

ScanSupport& GetScanSupport()
{
    static ScanSupport object;
    return object;
}

int ScanSupport::ScanOptions(bool correctSkew, bool removeGarbage, bool discardColors)
{
    return (correctSkew ? 1 : 0) | (removeGarbage ? 0x800 : 0) | (discardColors ? 0x10000 : 0);
}

bool ScanSupport::ValidateSource(CUnicodeString& name)
{
    DedaVozizov& manager = GetDedaVozizov();
    manager.Connect();
    if (!manager.IsSourceKnown(name))
        name = CUnicodeString();
    if (name.Length() == 0)
        name = manager.GetDefaultSource();
    if (name.Length() == 0 && manager.GetSources().Size() > 0)
        name = manager.GetSources()[0];
    return manager.IsSourceKnown(name);
}

int ScanSupport::SelectSource(CUnicodeString& name)
{
    ValidateSource(name);
    CUnicodeString chosen = name;
    const int result = GetScanWindows().ChooseSource(GetDedaVozizov().GetSources(), chosen);
    if (result == NObj::idOk)
        name = chosen;
    return result;
}

void ScanSupport::waitWhileScanning(const CUnicodeString& source, bool acceptInput)
{
    const int pollMs = ScanRpcTimings().stepMs;
    m_nextPoll = 0;
    for (;;) {
        if (ScanTickCount() >= m_nextPoll) {
            NOBJ_ASSERT(m_nextPoll != -1);
            m_nextPoll = ScanTickCount() + pollMs;
            if (!GetDedaVozizov().IsScanning(source)) {
                m_nextPoll = -1;
                return;
            }
        }
        GetScanWindows().WaitForInput(static_cast<int>(std::max<int64_t>(0, m_nextPoll - ScanTickCount())), acceptInput);
    }
}

CUnicodeString ScanSupport::Scan(const CUnicodeString& source, const CUnicodeString& folder, bool correctSkew,
                                 bool removeGarbage, bool discardColors, bool acceptInput)
{
    DedaVozizov& manager = GetDedaVozizov();
    manager.Connect();
    if (!NOBJ_ASSERT(manager.IsSourceKnown(source)))
        return CUnicodeString();
    m_scanning = source;

    TScanParams params;
    params.ownerWindow = GetScanWindows().OwnerWindow();
    params.mode = ScanManager::kScanModeBase;
    if (manager.GetSourceInfo(source).hasFeeder != 0)
        params.mode |= ScanManager::kScanModeFeeder;
    params.options = ScanOptions(correctSkew, removeGarbage, discardColors);
    params.imageToolsMode = NObj::CreateObject<IPixwell>(u"Pixwell")->GetImageToolsMode();

    // The windows wait with the scan until its end, also when it fails.
    IScanWindows& windows = GetScanWindows();
    windows.BeginScan();
    struct CEnd {
        IScanWindows& windows;
        ~CEnd() { windows.EndScan(); }
    } end{windows};
    manager.StartScan(source, folder, params);
    waitWhileScanning(source, acceptInput);

    const CUnicodeString result = manager.GetNextImageFile(source);
    for (CUnicodeString next = manager.GetNextImageFile(source); next.Length() > 0;
         next = manager.GetNextImageFile(source))
        DeleteScannedFile(folder, next);
    manager.EndScan(source);
    m_scanning = CUnicodeString();
    return result;
}

bool DeleteScannedFile(const CUnicodeString& folder, const CUnicodeString& path)
{
    const std::string file = Narrow(path);
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    // The folder the file names must be the scan's folder itself, and the
    // file a regular one of its own.
    const std::string parent = RealPath(slash == 0 ? "/" : file.substr(0, slash));
    const std::string name = file.substr(slash + 1);
    if (parent.empty() || parent != RealPath(Narrow(folder)) || name.empty() || name == "." || name == "..")
        return false;
    struct stat st {};
    const std::string inside = parent + "/" + name;
    if (lstat(inside.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return unlink(inside.c_str()) == 0;
}
