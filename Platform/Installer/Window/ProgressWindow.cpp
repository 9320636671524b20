#include "ProgressWindow.h"

#include "Texts.h"
#include "Windows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Installer::Window {

CProgressWindow::CProgressWindow()
    : QWidget(nullptr, Qt::Window), m_text(new QLabel(this)), m_action(new QLabel(this)), m_bar(new QProgressBar(this))
{
    m_text->setWordWrap(true);
    m_action->setWordWrap(true);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_action);
    layout->addWidget(m_bar);
    layout->addStretch();
    setMinimumWidth(420);
}

void CProgressWindow::Show(const QString& product, const QString& action)
{
    const QString name = product.isEmpty() ? Text(u"INSTALLER_TITLE") : product;
    setWindowTitle(name);
    m_text->setText(Text(u"INSTALLER_PROGRESS_TEXT", name));
    m_action->setText(Text(u"INSTALLER_PROGRESS_ACTION", action));
    if (!isVisible())
        show();
    if (!m_placed) {
        adjustSize();
        CentreOnScreen(*this);
        m_placed = true;
    }
    // The run keeps the thread between actions: the window is painted now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString CProgressWindow::ActionText() const
{
    return m_action->text();
}

} // namespace Installer::Window
