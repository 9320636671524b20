#include "ServiceWaitDialog.h"

#include "HttpFormRequest.h"
#include "PropertySheetExt.h"
#include "WindowAdapters.h"

#include "NimboObjects.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace {

// Shorter waits show no window.
constexpr int kQuietMs = 500;
constexpr int kPollMs = 100;

QString WaitText(int passedMs, int boundMs)
{
    return Unsup::ToQt(MSG_QW_WAITING_FOR_FORM_SERVICE.SubstParam(NObj::UnicodeStr(passedMs / 1000, 10),
                                                                  NObj::UnicodeStr(boundMs / 1000, 10)));
}

} // namespace

EServiceWait WaitForServiceWithProgress(const std::function<bool(int)>& answered, int milliseconds, QWidget* parent)
{
    QElapsedTimer clock;
    clock.start();
    if (answered(std::min(kQuietMs, milliseconds)))
        return EServiceWait::answered;
    if (clock.elapsed() >= milliseconds)
        return EServiceWait::timedOut;

    QProgressDialog window(WaitText(int(clock.elapsed()), milliseconds), Unsup::ToQt(MSG_BUTTON_CANCEL.UnicodeStr()),
                           0, milliseconds, parent);
    window.setWindowTitle(Unsup::ToQt(NObj::GetAppTitle()));
    window.setWindowModality(Qt::ApplicationModal);
    window.setMinimumDuration(0);
    window.setAutoClose(false);
    window.setAutoReset(false);
    EServiceWait result = EServiceWait::cancelled;
    QObject::connect(&window, &QProgressDialog::canceled, &window, &QDialog::reject);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        const int passed = int(clock.elapsed());
        if (answered(0)) {
            result = EServiceWait::answered;
            window.accept();
        } else if (passed >= milliseconds) {
            result = EServiceWait::timedOut;
            window.accept();
        } else {
            window.setValue(passed);
            window.setLabelText(WaitText(passed, milliseconds));
        }
    });
    poll.start(kPollMs);
    window.exec();
    return result;
}
