#pragma once
// What the window layer's tests share: an application with a string table of
// their own, a frame with a document and a view whose handlers log, and the
// waits for an event of every Qt test program.

#include "Wnd/Application.h"
#include "Wnd/Document.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/StatusBar.h"
#include "Wnd/View.h"

#include "EventWaits.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace WndTest {

using QtTesting::RunUntilIdle;
using QtTesting::WaitUntil;

class LoggingDocument : public Wnd::Document {
public:
    explicit LoggingDocument(std::vector<std::string>& log) : m_log(log) {}
    bool OnOpenDocument(const QString& path) override
    {
        m_log.push_back("open " + path.toStdString());
        if (!openSucceeds)
            return false;
        return Document::OnOpenDocument(path);
    }
    bool SaveModified() override
    {
        m_log.push_back("save modified");
        return saveModifiedAnswer;
    }
    bool openSucceeds = true;
    bool saveModifiedAnswer = true;

private:
    std::vector<std::string>& m_log;
};

class LoggingView : public Wnd::View {
public:
    LoggingView(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    using View::OnUpdate;
    void OnUpdate(Wnd::View*, long hint, void*) override { m_log.push_back(m_name + " update " + std::to_string(hint)); }
    Wnd::View* ForwardView() const override { return forward; }
    Wnd::View* forward = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class TestFrame : public Wnd::FrameWindow {
public:
    std::set<int> blocked;
    std::map<int, QString> shortcutTexts; // written behind a tab by the text hook

    using FrameWindow::GetToolTipText;

protected:
    bool BlocksCommand(int id) override { return blocked.count(id) != 0; }
    void OnMenuTexts(QMenu* popup) override;
};

// The application with the strings the tests name.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Wnd::Application> app;
    std::map<int, QString> strings;
    std::vector<std::exception_ptr> reported;
};

} // namespace WndTest
