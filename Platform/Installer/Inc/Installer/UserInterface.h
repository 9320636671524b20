// The one way the engine, the runner and the custom-action modules reach the
// user. The engine holds one port per process: the silent one, or the
// scripted one when PAPERLY_INSTALL_ANSWERS names an answers file; a window
// layer sets its own with SetUserInterface.
#pragma once

#include "ModuleData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Installer {

using WindowId = std::uint64_t; // 0: no window

struct CTopWindow {
    WindowId id = 0;
    int processId = 0;
    bool visible = false;
    std::u16string title;
    std::u16string className;
};

struct CListItem {
    std::u16string text;
    std::int64_t data = 0;
};

// What a module's dialog shows and what the user left in it, by control id.
struct CDialogContent {
    std::map<std::int32_t, std::u16string> texts;
    std::map<std::int32_t, std::vector<CListItem>> lists;
    std::map<std::int32_t, int> selection; // index into the list, -1 for none
    // Told when the user selects another entry of a list (its id and the
    // entry); it may change the texts, which the dialog then shows.
    std::function<void(CDialogContent& content, std::int32_t list, int entry)> onSelect;
};

using SessionHandle = std::uint32_t; // an installation session's handle, 0 for none

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    virtual std::vector<CTopWindow> TopLevelWindows() = 0;
    // flags as a message box takes them; answers IDOK (1), IDCANCEL (2) ... IDNO (7).
    virtual int MessageBox(WindowId owner, std::u16string_view text, std::u16string_view caption,
                           std::uint32_t flags) = 0;
    // Nothing when the user chose no folder.
    virtual std::optional<std::u16string> ChooseFolder(WindowId owner, std::u16string_view prompt,
                                                       std::u16string_view startFolder, std::uint32_t flags) = 0;
    // The id of the button that closed the dialog; -1 when it cannot be shown.
    virtual int ModuleDialog(WindowId owner, const NObjDialog& dialog, CDialogContent& content) = 0;
    // An image file's bytes ("png", "bmp", ...) shown over the owner for the given time;
    // returns when it is over.
    virtual void ShowPicture(WindowId owner, std::span<const unsigned char> image, std::string_view format,
                             std::uint32_t milliseconds) = 0;
    virtual int ScreenWidth() = 0; // pixels; 0 without a screen
    virtual int ScreenHeight() { return 0; } // pixels; 0 without a screen
    // A dialog of the package by its name, over the session that runs it;
    // answers a status (0, 1602 for cancel).
    virtual std::uint32_t PackageDialog(SessionHandle install, std::u16string_view name) = 0;
    virtual void BringToFront(WindowId window) = 0;
    // An action of the session begins.
    virtual void ActionStarted(SessionHandle, std::u16string_view) {}
};

// Shows nothing. A message box gets its default button by the button type
// and the default-button flags; folder choices and module dialogs are
// cancelled; package dialogs are passed over with 0.
class CSilentUserInterface : public IUserInterface {
public:
    std::vector<CTopWindow> TopLevelWindows() override;
    int MessageBox(WindowId owner, std::u16string_view text, std::u16string_view caption, std::uint32_t flags) override;
    std::optional<std::u16string> ChooseFolder(WindowId owner, std::u16string_view prompt,
                                               std::u16string_view startFolder, std::uint32_t flags) override;
    int ModuleDialog(WindowId owner, const NObjDialog& dialog, CDialogContent& content) override;
    void ShowPicture(WindowId owner, std::span<const unsigned char> image, std::string_view format,
                     std::uint32_t milliseconds) override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    std::uint32_t PackageDialog(SessionHandle install, std::u16string_view name) override;
    void BringToFront(WindowId window) override;
};

// The answer a silent box gives: IDOK, IDYES, ... by flags & 0x0F and flags & 0x0F00.
int DefaultButton(std::uint32_t flags);

// One expected prompt of a scripted run.
struct CExpectedPrompt {
    enum EKind { Message, Folder, Dialog, PackageDialog } kind = Message;
    std::u16string text;   // the prompt must hold it (its text, caption, dialog texts or name)
    std::u16string answer; // a button name or number, a folder ("" for none), a button id and
                           // optionally ":" and the list index to select, a status
};

// Thrown when a scripted run meets a prompt it does not expect; the runner
// ends with 1603. what() names the prompt.
class CUnexpectedPrompt : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Answers the expected prompts in order. Anything else, or a prompt whose
// text does not hold the expected text, is written to stderr and thrown as
// CUnexpectedPrompt. Pictures are not prompts; windows are none; the screen
// is 1280 by 1024 pixels unless set.
class CScriptedUserInterface : public CSilentUserInterface {
public:
    explicit CScriptedUserInterface(std::vector<CExpectedPrompt> prompts, int screenWidth = 1280, int screenHeight = 1024);
    int MessageBox(WindowId owner, std::u16string_view text, std::u16string_view caption, std::uint32_t flags) override;
    std::optional<std::u16string> ChooseFolder(WindowId owner, std::u16string_view prompt,
                                               std::u16string_view startFolder, std::uint32_t flags) override;
    int ModuleDialog(WindowId owner, const NObjDialog& dialog, CDialogContent& content) override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    std::uint32_t PackageDialog(SessionHandle install, std::u16string_view name) override;
    // Prompts expected but not yet met.
    std::size_t Remaining() const;

private:
    const CExpectedPrompt& Next(CExpectedPrompt::EKind kind, std::u16string_view shown);
    std::vector<CExpectedPrompt> m_prompts;
    std::size_t m_next = 0;
    int m_screenWidth;
    int m_screenHeight;
};

// An answers file: UTF-8 lines "kind | text | answer", kinds "message",
// "folder", "dialog", "package-dialog"; "screen-width | | 1024" and "screen-height | | 768" set
// the screen; "#" begins a comment line. Throws std::runtime_error naming the
// file and line of a line it cannot read.
std::vector<CExpectedPrompt> LoadAnswers(const std::string& path, int* screenWidth = nullptr, int* screenHeight = nullptr);

std::shared_ptr<IUserInterface> UserInterface();
// Replaces the process's port; null goes back to the one the environment names.
void SetUserInterface(std::shared_ptr<IUserInterface> port);

} // namespace Installer
