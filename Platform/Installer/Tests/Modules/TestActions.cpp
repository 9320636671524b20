// Custom actions for the runner's tests. Each notes what it did, one line
// each, in the file PAPERLY_TEST_ACTIONS_LOG names.
#include "Installer/Installer.h"
#include "Installer/UserInterface.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

void Note(const std::string& line)
{
    if (const char* file = std::getenv("PAPERLY_TEST_ACTIONS_LOG"))
        std::ofstream(file, std::ios::app) << line << "\n";
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::string Property(Installer::Handle install, std::u16string_view name)
{
    std::u16string buffer(1024, u'\0');
    std::uint32_t size = 1024;
    if (Installer::GetProperty(install, name, buffer.data(), &size) != Installer::Success)
        return "(failed)";
    return Narrow(buffer.substr(0, size));
}

std::string Mode(Installer::Handle install)
{
    if (Installer::GetMode(install, Installer::ModeRollback))
        return "rollback";
    if (Installer::GetMode(install, Installer::ModeCommit))
        return "commit";
    return Installer::GetMode(install, Installer::ModeScheduled) ? "deferred" : "immediate";
}

// Its destructor runs when the runner unloads the module.
struct CUnloadNote {
    ~CUnloadNote() { Note("unloaded"); }
} unloadNote;

} // namespace

extern "C" {

#ifdef REFUSE_TO_START
int CustomActionModuleStarted()
{
    return 0;
}
#endif

std::uint32_t AnswerUserExit(Installer::Handle)
{
    Note("user exit");
    return Installer::UserExit;
}

std::uint32_t AnswerFailure(Installer::Handle install)
{
    Note("failure " + Mode(install));
    return Installer::InstallFailure;
}

// Notes its mode and its data: CustomActionData when deferred, NOTE_WHAT else;
// and whether it could set a property.
// Notes what the run's user interface shows: the screen's width and the
// visible windows of the runner, by title.
std::uint32_t NoteScreen(Installer::Handle)
{
    auto port = Installer::UserInterface();
    std::string windows;
    for (const Installer::CTopWindow& window : port->TopLevelWindows())
        if (window.visible && window.processId == int(getpid()))
            windows += " [" + Narrow(window.title) + "]";
    Note("screen " + std::string(port->ScreenWidth() > 0 ? "wide" : "none") + " windows" + windows);
    return Installer::Success;
}

std::uint32_t NoteData(Installer::Handle install)
{
    bool deferred = Mode(install) != "immediate";
    std::string data = Property(install, deferred ? u"CustomActionData" : u"NOTE_WHAT");
    std::uint32_t set = Installer::SetProperty(install, u"SET_BY_ACTION", u"yes");
    Note(Mode(install) + " data=" + data + " set=" + std::to_string(set));
    return Installer::Success;
}

}
