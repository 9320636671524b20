#include "PaneWindows.h"
#include "ShellMessages.h"
#include "TreeDataCtrl.h"

#include "QwMessages.h"
#include "ResourceBridge.h"
#include "SystemFonts.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Wnd/SystemMetrics.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using NObj::CUnicodeString;

namespace {

constexpr int kButtonSize = 11;
constexpr int kLevelBitmap = 122;
constexpr int kLevelMask = 123;
constexpr int kIconWidth = 16;

} // namespace

NObj::CMessage MSG_QW_CLOSE_PANE(u"MSG_QW_CLOSE_PANE", 0);
NObj::CMessage MSG_QW_CLOSE_PANE_PROMPT(u"MSG_QW_CLOSE_PANE_PROMPT", 0);

CCloseButton::CCloseButton(QWidget* pane) : QAbstractButton(pane)
{
    setFixedSize(kButtonSize, kButtonSize);
    setFocusPolicy(Qt::NoFocus);
    nameForReaders();
    // The button's own click: what an assistive tool's press gives.
    connect(this, &QAbstractButton::clicked, this, [this] { postClick(); });
}

void CCloseButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        nameForReaders();
}

void CCloseButton::nameForReaders()
{
    setAccessibleName(Unsup::ToQt(MSG_QW_CLOSE_PANE.UnicodeStr()));
    setAccessibleDescription(Unsup::ToQt(MSG_QW_CLOSE_PANE_PROMPT.UnicodeStr()));
}

void CCloseButton::postClick()
{
    if (onClicked)
        QTimer::singleShot(0, this, [this] {
            if (onClicked)
                onClicked();
        });
}

void CCloseButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_capture = true;
    m_pressed = true;
    repaint();
}

void CCloseButton::mouseMoveEvent(QMouseEvent* event)
{
    m_pressed = m_capture && rect().contains(event->position().toPoint());
    // Moving off lets go: coming back does not press again.
    if (!m_pressed)
        m_capture = false;
    repaint();
}

void CCloseButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_capture)
        return;
    m_capture = false;
    m_pressed = false;
    repaint();
    postClick();
}

void CCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, Wnd::GetSysColor(Wnd::COLOR_BTNFACE));
    const QColor light = Wnd::GetSysColor(Wnd::COLOR_BTNHIGHLIGHT);
    const QColor shadow = Wnd::GetSysColor(Wnd::COLOR_BTNSHADOW);
    const bool pressed = m_pressed || isDown();
    const QColor topLeft = pressed ? shadow : light;
    const QColor bottomRight = pressed ? light : shadow;
    painter.fillRect(QRect(0, 0, r.width(), 1), topLeft);
    painter.fillRect(QRect(0, 0, 1, r.height()), topLeft);
    painter.fillRect(QRect(0, r.height() - 1, r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.width() - 1, 0, 1, r.height()), bottomRight);
    // The cross; a line leaves out its end point.
    painter.setPen(Wnd::GetSysColor(Wnd::COLOR_BTNTEXT));
    const int right = r.width(), bottom = r.height();
    for (int i = 0; 2 + i < bottom - 2 && 2 + i < right - 2; ++i)
        painter.drawPoint(2 + i, 2 + i);
    for (int i = 0; 2 + i < bottom - 2 && right - 3 - i > 1; ++i)
        painter.drawPoint(right - 3 - i, 2 + i);
}

CCaptionedChildWnd::CCaptionedChildWnd(const CUnicodeString& caption, int id, QWidget* parent)
    : QWidget(parent), m_id(id), m_close(this)
{
    setWindowTitle(Unsup::ToQt(caption));
    setAccessibleName(windowTitle());
    m_close.onClicked = [this] {
        if (onClose)
            onClose(m_id);
    };
}

void CCaptionedChildWnd::setControl(QWidget* control)
{
    m_control = control;
    control->setAccessibleName(windowTitle());
    m_close.raise();
}

void CCaptionedChildWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect caption(0, 0, width(), captionHeight);
    painter.fillRect(caption, Wnd::GetSysColor(Wnd::COLOR_BTNFACE));
    QFont font = GetSystemFonts().message;
    font.setPixelSize(captionHeight);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Wnd::GetSysColor(Wnd::COLOR_WINDOWTEXT));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, windowTitle());
    painter.fillRect(QRect(0, captionHeight, width(), height() - captionHeight),
                     Wnd::GetSysColor(Wnd::COLOR_BTNSHADOW));
}

void CCaptionedChildWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_close.move(width() - 12, 1);
    m_close.update();
    if (m_control)
        m_control->setGeometry(0, captionHeight, width(), std::max(0, height() - captionHeight));
}

CErrorListWnd::CErrorListWnd(const CUnicodeString& caption, int id, QWidget* parent)
    : CCaptionedChildWnd(caption, id, parent), m_list(this)
{
    m_list.setFont(GetSystemFonts().status);
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setWordWrap(false);
    m_list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list.setIconSize(QSize(kIconWidth, 15));
    QPixmap cells = Unsup::LoadBitmap(kLevelBitmap);
    const QPixmap mask = Unsup::LoadBitmap(kLevelMask);
    if (!cells.isNull() && !mask.isNull())
        cells.setMask(QBitmap::fromPixmap(mask));
    for (int i = 0; i < 3; ++i)
        if (!cells.isNull())
            m_icons[i] = QIcon(cells.copy(i * kIconWidth, 0, kIconWidth, cells.height()));
    connect(&m_list, &QListWidget::itemActivated, this, [this] {
        if (onSelChange)
            onSelChange();
    });
    setControl(&m_list);
}

int CErrorListWnd::IconOfLevel(int level)
{
    return level == 0 ? 2 : (level == 1 ? 0 : 1);
}

void CErrorListWnd::AddError(const CUnicodeString& text, int level)
{
    // A message of two lines reads as one, its break a blank.
    QString line = Unsup::ToQt(text);
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    const CUnicodeString prefix = (level == 0 ? MSG_QW_WARNING : MSG_QW_ERROR).UnicodeStr();
    auto* item = new QListWidgetItem(m_icons[IconOfLevel(level)], Unsup::ToQt(prefix) + line);
    item->setData(Qt::UserRole, IconOfLevel(level));
    m_list.addItem(item);
}

CTreeCtrlWnd::CTreeCtrlWnd(const NObj::CUnicodeString& caption, int id, QWidget* parent)
    : CCaptionedChildWnd(caption, id, parent), m_tree(new CTreeDataCtrl(this))
{
    m_tree->Model().SetMode(CPageTreeModel::modeDocumentPane);
    setControl(m_tree);
}

CTreeCtrlWnd::~CTreeCtrlWnd() = default;
