// The installer's own window while a run goes on: what is being set up and
// the action now running. It is the owner the package's windows find.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace Installer::Window {

class CProgressWindow : public QWidget {
public:
    CProgressWindow();
    // Shown, centred the first time, naming the product and the action.
    void Show(const QString& product, const QString& action);
    QString ActionText() const;

private:
    QLabel* m_text;
    QLabel* m_action;
    QProgressBar* m_bar;
    bool m_placed = false;
};

} // namespace Installer::Window
