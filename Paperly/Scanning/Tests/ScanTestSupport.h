#pragma once
// What the scanning tests share: a scratch folder of their own for the
// manager's endpoints, SANE's test scanner, the real manager and a fake one
// that the test scripts call by call.

#include "ShellTestSupport.h"

#include "DedaVozizov.h"
#include "ScanRpcClient.h"

#include "MessageHandlers.h"
#include "NimboObjects.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ScanTesting {

using ScanManager::CReader;
using ScanManager::CWriter;

// Answers every message with the next answer of its list (then idNo).
class CScriptedHandler : public NObj::CMessageHandler {
public:
    using CMessageHandler::ShowMessage;
    int ShowMessage(void*, const char16_t* text, const char16_t*, int flags) override
    {
        texts.push_back(text);
        this->flags.push_back(flags);
        if (answers.empty())
            return NObj::idNo;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::u16string> texts;
    std::vector<int> flags;
    std::vector<int> answers;
};

// A manager of the test's own on an endpoint: each call goes to the
// script, which fills the answer and gives its status; calls without a
// script answer 0 with nothing.
class CFakeManager {
public:
    using TScript = std::function<uint32_t(CReader& in, CWriter& out)>;

    explicit CFakeManager(const std::string& suffix = "")
    {
        m_listening = ScanManager::Listen(ScanManager::EndpointPath(suffix));
        EXPECT_GE(m_listening, 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~CFakeManager()
    {
        m_stop = true;
        shutdown(m_listening, SHUT_RDWR);
        m_thread.join();
        close(m_listening);
    }
    void On(uint32_t procedure, TScript script)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scripts[procedure] = std::move(script);
    }
    // Answers the procedure with these raw bytes after the length field.
    void RawAnswer(uint32_t procedure, std::vector<uint8_t> bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_raw[procedure] = std::move(bytes);
    }
    std::vector<uint32_t> Calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    std::vector<std::u16string> Strings()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_strings;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd ready{m_listening, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            const int connection = accept(m_listening, nullptr, nullptr);
            if (connection < 0)
                continue;
            while (!m_stop) {
                pollfd call{connection, POLLIN, 0};
                if (poll(&call, 1, 100) == 0)
                    continue;
                uint32_t procedure = 0;
                std::vector<uint8_t> body;
                if (!ScanManager::ReceiveFrame(connection, 1000, procedure, body) || !answer(connection, procedure, body))
                    break;
            }
            close(connection);
        }
    }
    bool answer(int connection, uint32_t procedure, const std::vector<uint8_t>& body)
    {
        TScript script;
        std::vector<uint8_t> raw;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back(procedure);
            CReader peek(body);
            if (procedure == ScanManager::procSetClientName || procedure == ScanManager::procSetSettingsFile)
                m_strings.push_back(peek.String());
            if (auto found = m_raw.find(procedure); found != m_raw.end())
                raw = found->second;
            if (auto found = m_scripts.find(procedure); found != m_scripts.end())
                script = found->second;
        }
        if (!raw.empty()) {
            // A broken answer ends the connection, as a broken manager would.
            send(connection, raw.data(), raw.size(), MSG_NOSIGNAL);
            return false;
        }
        CReader in(body);
        CWriter out;
        uint32_t status = 0;
        if (script)
            status = script(in, out);
        else if (procedure == ScanManager::procOpenSession) {
            out.U32(7);
            out.I32(0);
        } else if (procedure == ScanManager::procCloseSession)
            out.U32(0);
        return ScanManager::SendFrame(connection, status, out) && procedure != ScanManager::procCloseSession;
    }

    int m_listening = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::map<uint32_t, TScript> m_scripts;
    std::map<uint32_t, std::vector<uint8_t>> m_raw;
    std::vector<uint32_t> m_calls;
    std::vector<std::u16string> m_strings;
};

// The files of a folder, by name.
inline std::vector<std::string> FilesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CScanTest : public ShellTesting::CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        std::filesystem::create_directories(Path("run"));
        chmod(Path("run").c_str(), 0700);
        std::filesystem::create_directories(Path("sane"));
        std::ofstream(Path("sane/dll.conf")) << "test\n";
        env.Set("XDG_RUNTIME_DIR", Path("run"));
        env.Set("SANE_CONFIG_DIR", Path("sane"));
        Initialize();
        m_switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&shown);
        ScanManagerSetting(SCAN_MANAGER_FILE);
        CScanRpcTimings fast;
        fast.firstWaitMs = 3000;
        fast.stepMs = 20;
        fast.stopWaitMs = 3000;
        fast.answerMs = 10000;
        SetScanRpcTimings(fast);
    }
    void TearDown() override
    {
        ScanRpcDisconnect();
        // The connection's state is the process's; the next test starts afresh.
        GetDedaVozizov() = DedaVozizov();
        ScanManager::SetPeerUidSource(nullptr);
        m_switcher.reset();
        CShellFolder::TearDown();
    }
    static void ScanManagerSetting(const std::string& path)
    {
        NObj::CSetup<NObj::CUnicodeString>(u"DedaVozizov", u"ScanModuleName", u"", NObj::stUserApplication)
            .Set(NObj::Testing::U(path));
    }
    static void IntSetting(const char16_t* name, int value)
    {
        NObj::CSetup<int>(u"DedaVozizov", name, 0, NObj::stUserApplication).Set(value);
    }
    std::vector<std::string> FilesIn(const std::string& folder) { return FilesOf(folder); }
    // The endpoints of managers this process started.
    std::vector<std::string> OwnEndpoints()
    {
        std::vector<std::string> names;
        for (const std::string& name : FilesIn(Path("run")))
            if (name.rfind("NimboDedaVozizov" + std::to_string(getpid()), 0) == 0)
                names.push_back(name);
        return names;
    }
    static std::u16string Text(const NObj::CUnicodeString& text) { return std::u16string(text.Ptr()); }

    CScriptedHandler shown;

private:
    std::unique_ptr<NObj::CMessageHandlerSwitcher> m_switcher;
};

// The error a call raised: its message name, or "" when none.
template <class F>
std::u16string RaisedError(F&& call, NObj::CUnicodeString* text = nullptr)
{
    try {
        call();
    } catch (NObj::CCheckException* e) {
        const std::u16string name = e->Error().Name();
        if (text)
            *text = e->GetMessageText();
        e->Delete();
        return name;
    } catch (NObj::CException* e) {
        e->Delete();
        return u"<other>";
    }
    return u"";
}

} // namespace ScanTesting
