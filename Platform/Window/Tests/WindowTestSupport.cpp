#include "WindowTestSupport.h"

#include "Wnd/Menus.h"

#include <QAction>
#include <QMenu>

namespace WndTest {

void TestFrame::OnMenuTexts(QMenu* popup)
{
    for (QAction* action : popup->actions()) {
        const auto found = shortcutTexts.find(Wnd::CommandId(action));
        if (found != shortcutTexts.end())
            action->setText(action->text().section('\t', 0, 0) + '\t' + found->second);
    }
}

void WindowTest::SetUp()
{
    app = std::make_unique<Wnd::Application>();
    Wnd::SetStringSource([this](int id) {
        const auto found = strings.find(id);
        return found == strings.end() ? QString() : found->second;
    });
    Wnd::SetExceptionReporter([this](std::exception_ptr e) { reported.push_back(e); });
}

void WindowTest::TearDown()
{
    Wnd::SetExceptionReporter(nullptr);
    Wnd::SetStringSource(nullptr);
    app.reset();
}

} // namespace WndTest
