// The custom action ExtractUnicowsDll: on Windows 9x it writes the Unicode
// layer from the package's Binary table to the file the custom-action
// module's load hook looks for. It stands below the foundation (of which
// it compiles in only the platform's version): its texts are its own, shown
// through the installer's port.
#include "UnicodeLayerProbe.h"

#include "Installer/Installer.h"
#include "Installer/UserInterface.h"

#include <NimboObjects.h>

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kInstallFailure = 1603;
constexpr std::uint32_t kChunk = 1024;
constexpr std::uint32_t kBoxFlags = 0x2031; // task-modal, warning, OK and Cancel
constexpr int kCancel = 2;

// Closes what it holds on every way out.
class CHandle {
public:
    ~CHandle()
    {
        if (handle)
            Installer::CloseHandle(handle);
    }
    Installer::Handle handle = 0;
};

// True when the user chose to go on.
bool GoOn(std::u16string_view text)
{
    return Installer::UserInterface()->MessageBox(0, text, u"NimboObjects", kBoxFlags) != kCancel;
}

bool WriteAll(int fd, const char* bytes, std::uint32_t count)
{
    std::uint32_t written = 0;
    while (written < count) {
        ssize_t n = write(fd, bytes + written, count - written);
        if (n <= 0)
            return false;
        written += std::uint32_t(n);
    }
    return true;
}

enum class ECopy { Done, Stopped, Cancelled };

ECopy Copy(Installer::Handle record, int fd)
{
    char buffer[kChunk];
    std::uint32_t read;
    do {
        read = kChunk;
        if (Installer::RecordReadStream(record, 2, buffer, &read) != Installer::Success) {
            // Going on would write what the failed read left in the buffer.
            return GoOn(u"Can not read data from unicows.dll from BinaryData table. Press Cancel to terminate application.")
                       ? ECopy::Stopped
                       : ECopy::Cancelled;
        }
        if (!WriteAll(fd, buffer, read)
            && !GoOn(u"Error writing from BinaryData to unicows.dll. Press Cancel to terminate application."))
            return ECopy::Cancelled;
    } while (read == kChunk);
    return ECopy::Done;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t ExtractUnicowsDll(Installer::Handle install)
{
    if (NObj::IsWindowsNT())
        return kSuccess;

    CHandle database, view, record;
    database.handle = Installer::GetActiveDatabase(install);
    if (!database.handle
        && !GoOn(u"Can not get active database for extracting unicows.dll. Press Cancel to terminate application."))
        return kInstallFailure;
    if (Installer::DatabaseOpenView(database.handle, std::string_view("SELECT Name, Data FROM Binary WHERE Name='unicows.dll'"),
                                    &view.handle)
            != Installer::Success
        && !GoOn(u"Can not find active unicows.dll in BinaryData. Press Cancel to terminate application."))
        return kInstallFailure;
    if ((Installer::ViewExecute(view.handle, 0) != Installer::Success
         || Installer::ViewFetch(view.handle, &record.handle) != Installer::Success)
        && !GoOn(u"Can not read unicows.dll from BinaryData. Press Cancel to terminate application."))
        return kInstallFailure;

    std::string path, lastTried;
    if (!Libhatch::FindTargetPath(path, lastTried)) {
        if (!GoOn(u"Can not get path for extracting unicows.dll. Press Cancel to terminate application."))
            return kInstallFailure;
        return kSuccess; // no target: nothing to write
    }
    int fd = Libhatch::CreateFresh(path);
    if (fd < 0)
        return kSuccess; // a target that cannot be made is passed over
    ECopy copied = Copy(record.handle, fd);
    close(fd);
    if (copied != ECopy::Done)
        unlink(path.c_str()); // half a library must not be loaded
    return copied == ECopy::Cancelled ? kInstallFailure : kSuccess;
}
