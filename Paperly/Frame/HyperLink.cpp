/*
 * Turns a label into a clickable link that follows the mouse, opens its target and reports
 * failures. After Attach has taken the fonts and target from the label, the first mouse move
 * starts the hover state and a timer, and Tick ends both once the mouse has left. A click passes
 * through GotoURL, which filters the address before the opener shared by all links sees it. Tick
 * and clicked derive the target again from the label's text. Results above 32 mean success
 * throughout.
 */
#include "HyperLink.h"

#include "WindowAdapters.h"

#include "MessageHandlers.h"
#include "Messages.h"
#include "Wnd/FileDialog.h"
#include "Wnd/SystemMetrics.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

using NObj::CUnicodeString;

namespace {

constexpr int kTimerMs = 100;
// "There is no application associated with the given filename extension."
constexpr int kNotOpened = 31;

bool StartsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// The target a link's text names: "www." is a web address.
CUnicodeString TargetOfText(const QString& text)
{
    // The scheme has to be added here, since GotoURL refuses an address without one.
    return Unsup::FromQt(StartsWithNoCase(text, "www.") ? QStringLiteral("http://") + text : text);
}

// The desktop answers just yes or no, so it is mapped onto the shell's scale: 42 lies above the
// limit of 32, kNotOpened below it.
int OpenWithDesktop(const CUnicodeString& target)
{
    return QDesktopServices::openUrl(QUrl(Unsup::ToQt(target))) ? 42 : kNotOpened;
}

// A static inside the function is built on first use, so SetOpener may be called early, whatever
// the order of static initialisation.
CHyperLink::TOpener& Opener()
{
    static CHyperLink::TOpener opener = OpenWithDesktop;
    return opener;
}

} // namespace

void CHyperLink::SetOpener(TOpener opener)
{
    // An empty function restores the default, so GotoURL always has something to call.
    Opener() = opener ? std::move(opener) : OpenWithDesktop;
}

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent)
{
    m_timer.setInterval(kTimerMs);
    // The timer is set up but not started; mouseMoveEvent does that. Tick takes the position as an
    // argument and does not read the cursor itself.
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(QCursor::pos()); });
}

void CHyperLink::Attach()
{
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    if (m_target.Length() == 0)
        m_target = TargetOfText(text());
    if (text().isEmpty())
        setText(Unsup::ToQt(m_target));
    // Both fonts must be stored before SetUnderline below, which installs one of them.
    m_normalFont = font();
    m_underlinedFont = font();
    m_underlinedFont.setUnderline(true);
    SetDefaultCursor();
    m_underline = 0; // so that -1 below counts as a change
    SetUnderline(-1);
    SetURL(m_target);
}

CUnicodeString CHyperLink::toolTipFor(const CUnicodeString& target) const
{
    const QString text = Unsup::ToQt(target);
    if (m_friendlyToolTip && StartsWithNoCase(text, "http://"))
        return Unsup::FromQt(QStringLiteral("Go to ") + text.mid(7));
    if (m_friendlyToolTip && StartsWithNoCase(text, "mailto:"))
        return Unsup::FromQt(QStringLiteral("E-mail ") + text.mid(7));
    return target;
}

// Keeps target and tool tip in step. The friendly setting is read here, so changing it shows at
// the next call.
void CHyperLink::SetURL(const CUnicodeString& url)
{
    m_target = url;
    m_toolTipText = toolTipFor(url);
    setToolTip(Unsup::ToQt(m_toolTipText));
}

void CHyperLink::SetVisited(bool visited)
{
    m_visited = visited;
    update();
}

void CHyperLink::SetUnderline(int mode)
{
    if (mode != m_underline) {
        // Mode -1 starts with the normal font too; mouseMoveEvent adds the underline later.
        setFont(mode == 1 ? m_underlinedFont : m_normalFont);
        update();
    }
    m_underline = mode;
}

void CHyperLink::SetLinkCursor(const QCursor* cursor)
{
    if (!cursor) {
        // The flag must be cleared first, or SetDefaultCursor would return at once and the old
        // cursor would stay.
        m_hasCursor = false;
        SetDefaultCursor();
        return;
    }
    setCursor(*cursor);
    m_hasCursor = true;
}

void CHyperLink::SetDefaultCursor()
{
    if (m_hasCursor)
        return;
    setCursor(Qt::PointingHandCursor);
    m_hasCursor = true;
}

int CHyperLink::GotoURL(const CUnicodeString& url)
{
    // The text may come from outside (the update service): only web and
    // mail addresses are handed to the desktop.
    const QUrl parsed(Unsup::ToQt(url));
    const QString scheme = parsed.scheme().toLower();
    // A "file:" address, or a text with no scheme, ends here with 31 and never reaches the opener.
    if (!parsed.isValid() || !(scheme == "http" || scheme == "https" || scheme == "mailto"))
        return kNotOpened;
    return Opener()(url);
}

void CHyperLink::ReportError(int code)
{
    // The texts of the shell's codes, in English as the shell gives them.
    const char16_t* text = nullptr;
    switch (code) {
    case 0: text = u"The operating system is out\nof memory or resources."; break;
    case 2: text = u"The specified file was not found."; break;
    case 3: text = u"The specified path was not found."; break;
    case 5: text = u"The operating system denied\naccess to the specified file."; break;
    case 8: text = u"There was not enough memory to complete the operation."; break;
    case 11: text = u"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: text = u"A sharing violation occurred. "; break;
    case 27: text = u"The filename association is\nincomplete or invalid."; break;
    case 28: text = u"The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: text = u"The DDE transaction failed."; break;
    case 30:
        text = u"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    case 31: text = u"There is no application associated\nwith the given filename extension."; break;
    case 32: text = u"The specified dynamic-link library was not found."; break;
    default: break;
    }
    // Codes without a text of their own show their number: 1 gives "Unknown Error (1) occurred."
    const CUnicodeString reason = text ? CUnicodeString(text) : CUnicodeString::Sprintf(u"Unknown Error (%d) occurred.", code);
    const CUnicodeString message = CUnicodeString(u"Unable to open hyperlink:\n\n") + reason;
    NObj::MessageBoxW(message.Ptr(), NObj::mbIconExclamation);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event)
{
    // Only the first move after entering does the work; later ones find m_over set and leave font
    // and timer alone.
    if (!m_over) {
        m_over = true;
        if (m_underline == -1)
            setFont(m_underlinedFont);
        update();
        m_timer.start();
    }
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::Tick(const QPoint& globalMouse)
{
    SetURL(TargetOfText(text()));
    // Leaving is found by polling, so the position is brought from screen to label coordinates
    // before the test.
    if (!rect().contains(mapFromGlobal(globalMouse))) {
        m_over = false;
        m_timer.stop();
        // Mode 1 keeps its underlined font after the mouse has gone.
        if (m_underline != 1)
            setFont(m_normalFont);
        update(rect().adjusted(0, 0, 0, 10));
    }
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label cancels the click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clicked();
}

void CHyperLink::clicked()
{
    // Hover is dropped first because TextColor prefers it; the repaint from SetVisited then shows
    // the visited colour at once.
    m_over = false;
    SetURL(TargetOfText(text()));
    const int result = GotoURL(m_target);
    // A result of 42 marks the link visited; 31 leaves the mark as it was, beeps and shows the
    // reason.
    if (result > 32) {
        SetVisited(true);
        return;
    }
    Wnd::Beep();
    ReportError(result);
}

QColor CHyperLink::TextColor() const
{
    return m_over ? hoverColor : (m_visited ? visitedColor : linkColor);
}

// Draws everything itself and does not call QLabel, so that the pen follows TextColor. The
// underline comes with the widget's current font, and the text is kept on a single line.
void CHyperLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Wnd::GetSysColor(Wnd::COLOR_BTNFACE));
    painter.setFont(font());
    painter.setPen(TextColor());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}
