#pragma once
// Modal windows in the Qt test programs: a test answers the next one it
// expects when it shows, however long the machine takes to show it, and no
// modal window a test leaves unanswered stays open: it is closed after one
// generous bound and the test fails naming it.

#include "EventWaits.h"

#include <QWidget>

#include <functional>
#include <string>

namespace QtTesting {

// Runs answer on the next modal window for which it returns true (the
// window it expects), once the window is shown and its loop runs; the test
// fails naming what when none came within the bound (kEventBoundMs).
void AnswerModal(const std::string& what, std::function<bool(QWidget&)> answer);

// AnswerModal for the next modal window of type T.
template <class T, class F>
void AnswerModalOf(const std::string& what, F answer)
{
    AnswerModal(what, [answer](QWidget& window) {
        T* typed = qobject_cast<T*>(&window);
        if (!typed)
            return false;
        answer(*typed);
        return true;
    });
}

// Closes every modal window left unanswered for the bound, failing the test
// that left it; the Qt test main installs it.
void WatchModalWindows();

} // namespace QtTesting
