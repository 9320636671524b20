#include "ModalWindows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

namespace QtTesting {

namespace {

const testing::TestInfo* CurrentTest()
{
    return testing::UnitTest::GetInstance()->current_test_info();
}

std::string Describe(const QWidget& window)
{
    return std::string(window.metaObject()->className()) + " \"" + window.windowTitle().toStdString() + "\"";
}

// The modal window the event shows, if it shows one.
QWidget* ShownModal(QObject* object, QEvent* event)
{
    if (event->type() != QEvent::Show || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() && widget->isModal() ? widget : nullptr;
}

// Waits for the window, answers it and goes; a test of its own, it gives up
// when another test runs.
class CAnswer : public QObject {
public:
    CAnswer(std::string what, std::function<bool(QWidget&)> answer)
        : QObject(qApp), m_what(std::move(what)), m_answer(std::move(answer)), m_test(CurrentTest())
    {
        qApp->installEventFilter(this);
        m_bound.setSingleShot(true);
        connect(&m_bound, &QTimer::timeout, this, [this] {
            if (CurrentTest() == m_test)
                ADD_FAILURE() << "no " << m_what << " came within " << kEventBoundMs / 1000 << " s";
            Finish();
        });
        m_bound.start(kEventBoundMs);
        // One may be open already: the test runs inside its loop.
        OfferLater(QApplication::activeModalWidget());
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        OfferLater(ShownModal(object, event));
        return false;
    }

private:
    // Once the window's own loop runs.
    void OfferLater(QWidget* window)
    {
        if (!window)
            return;
        QTimer::singleShot(0, this, [this, shown = QPointer<QWidget>(window)] {
            if (m_done || !shown || !shown->isVisible())
                return;
            if (CurrentTest() != m_test || m_answer(*shown))
                Finish();
        });
    }
    void Finish()
    {
        m_done = true;
        qApp->removeEventFilter(this);
        m_bound.stop();
        deleteLater();
    }

    const std::string m_what;
    const std::function<bool(QWidget&)> m_answer;
    const testing::TestInfo* const m_test;
    QTimer m_bound;
    bool m_done = false;
};

// Each showing of a modal window starts its own bound.
class CWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        QWidget* window = ShownModal(object, event);
        if (!window)
            return false;
        const int showing = window->property(kShowing).toInt() + 1;
        window->setProperty(kShowing, showing);
        QTimer::singleShot(kEventBoundMs, this, [shown = QPointer<QWidget>(window), showing] {
            if (!shown || !shown->isVisible() || shown->property(kShowing).toInt() != showing)
                return;
            ADD_FAILURE() << "the modal window " << Describe(*shown) << " stayed unanswered for "
                          << kEventBoundMs / 1000 << " s and was closed";
            if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
                dialog->reject();
            else
                shown->close();
        });
        return false;
    }

private:
    static constexpr const char* kShowing = "modalWindowsShowing";
};

} // namespace

void AnswerModal(const std::string& what, std::function<bool(QWidget&)> answer)
{
    new CAnswer(what, std::move(answer));
}

void WatchModalWindows()
{
    qApp->installEventFilter(new CWatch(qApp));
}

} // namespace QtTesting
