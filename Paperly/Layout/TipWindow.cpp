// The tip with a field's comment.

#include "TipWindow.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

CTipWindow::CTipWindow(const QString& text, QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::BypassGraphicsProxyWidget), m_owner(owner)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setText(lines);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMargin(2);
    setMaximumWidth(kMaxWidth);
    // The text's own lines, wrapped where one is too long: all of it shows.
    const int frame = 2 * (frameWidth() + margin());
    const QRect bound = fontMetrics().boundingRect(QRect(0, 0, kMaxWidth - frame, 0x7FFF),
                                                   Qt::TextWordWrap | Qt::AlignLeft, lines);
    const int width = std::min(bound.width() + frame + 1, kMaxWidth);
    resize(width, std::max(heightForWidth(width), bound.height() + frame));
    qApp->installEventFilter(this);
}

CTipWindow::~CTipWindow()
{
    qApp->removeEventFilter(this);
}

void CTipWindow::ShowAt(const QPoint& global)
{
    QPoint at = global;
    if (const QScreen* screen = QGuiApplication::screenAt(global)) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }
    move(at);
    show();
}

bool CTipWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        if (watched == m_owner)
            hide();
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
        hide();
        break;
    default:
        break;
    }
    return false;
}
