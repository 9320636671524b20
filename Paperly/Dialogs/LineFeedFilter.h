#pragma once
// The application's rule for the Enter key in dialogs that asked for it
// (CNimboApp::ProcessMessageFilter): dropped, or a line break into the
// dialog's text box. Installed on the window system's application.

#include <QObject>

class CLineFeedFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

void InstallLineFeedFilter();
void RemoveLineFeedFilter();
