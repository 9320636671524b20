// The custom actions' own log, "QuorvelMsiLog.txt" in the temporary folder,
// and the message handler that copies every message shown into it.
#pragma once

#include "Installer/Installer.h"

#include <MessageHandlers.h>
#include <UnicodeString.h>

#include <cstdint>
#include <string_view>

namespace Msi {

// "EnableMsiLog" under HKEY_CURRENT_USER\Software\Quorvel\Debug: a false
// word turns the log off; anything else, or no value, leaves it on.
bool IsMsiLogEnabled();

// Every write opens the file to append, writes and closes it, so that an
// installation that ends abruptly keeps all it wrote. The file is made 0600
// and never followed through a link; one of another owner turns the log off
// for the process.
class CMsiLogFile {
public:
    CMsiLogFile();
    ~CMsiLogFile();
    CMsiLogFile(const CMsiLogFile&) = delete;
    CMsiLogFile& operator=(const CMsiLogFile&) = delete;

    const NObj::CUnicodeString& Path() const { return m_path; }
    CMsiLogFile& Write(const void* bytes, std::size_t count);
    CMsiLogFile& Write(std::string_view text);
    CMsiLogFile& Write(const char* text) { return Write(std::string_view(text)); }
    CMsiLogFile& Write(const NObj::CUnicodeString& text);
    CMsiLogFile& Write(int number);
    CMsiLogFile& Write(unsigned number);
    // A handle as "0x%08x".
    CMsiLogFile& WriteHandle(Installer::Handle handle);

private:
    NObj::CUnicodeString m_path; // empty while the log is off
};

CMsiLogFile& GetMsiLogFile();

class CMsiLogMessageHandler : public NObj::CMessageHandler {
public:
    CMsiLogMessageHandler();
    using NObj::CMessageHandler::ShowMessage;
    int ShowMessage(void* owner, const char16_t* text, const char16_t* caption, int flags) override;
    void ShowException(NObj::CException* e) override;

private:
    bool m_warning = false;
    NObj::CMessageHandler* m_previous;
};

CMsiLogMessageHandler& GetMsiLogMessageHandler();

// "IDOK" ... "IDHELP", else "(Unknown)".
const char* MessageBoxResultName(int result);

} // namespace Msi
