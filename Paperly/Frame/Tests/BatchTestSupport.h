#pragma once
// The shell's tests in this process: the library with the program's keys and
// resource modules, the base profile of the samples, the clock at 9:05:07 on
// 3 December, the application object, and every message recorded.

#include "PaperlyApp.h"
#include "ShellTestSupport.h"

#include "MessageHandlers.h"

#include <memory>

namespace ShellTesting {

// UTF-16LE bytes.
inline std::string Le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

class CApplicationTest : public CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        env.Set("PAPERLY_COMMON_APPDATA", std::string(PROGRAM_DIR) + "/Samples/Common");
        SetLocalClock(2024, 12, 3, 9, 5, 7);
        Initialize();
        app = std::make_unique<CPaperlyApp>();
        switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&handler);
    }
    void TearDown() override
    {
        switcher.reset();
        app.reset();
        CShellFolder::TearDown();
    }

    std::string LogBytes() const { return ReadBytes("config/Quorvel/PaperlyBrisk/LogFile.log"); }

    NObj::Testing::CRecordingHandler handler;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> switcher;
    std::unique_ptr<CPaperlyApp> app;
};

} // namespace ShellTesting
