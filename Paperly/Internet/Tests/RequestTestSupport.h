#pragma once
// What the tests of the program's requests share: the shell's scratch folder
// with the library and the program's texts, a server on 127.0.0.1 that the
// test starts, and every message the requests show.

#include "ShellTestSupport.h"
#include "TestServer.h"

#include "MessageHandlers.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace RequestTesting {

class CRequestTest : public ShellTesting::CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.Unset(name);
        Initialize();
        m_server = std::make_unique<HttpTesting::CTestServer>(Path("server"));
        m_switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&shown);
    }
    void TearDown() override
    {
        m_switcher.reset();
        m_server.reset();
        CShellFolder::TearDown();
    }

    HttpTesting::CTestServer& Server() { return *m_server; }
    static NObj::CString Bytes(const std::string& text) { return NObj::CString(text.c_str()); }

    // Every message shown, answered with OK.
    NObj::Testing::CRecordingHandler shown;

private:
    std::unique_ptr<HttpTesting::CTestServer> m_server;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> m_switcher;
};

} // namespace RequestTesting
