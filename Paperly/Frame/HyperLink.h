#pragma once
// A text in a dialog that works as a link: link colours, underlined while
// the mouse is over it, a hand cursor, a tool tip naming the target, and a
// click that opens the target. Only web and mail addresses are opened.

#include "UnicodeString.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QTimer>

#include <functional>

class CHyperLink : public QLabel {
public:
    // Opens a target; the shell's result: above 32 for success.
    using TOpener = std::function<int(const NObj::CUnicodeString& target)>;
    // The window layer's opener by default.
    static void SetOpener(TOpener opener);

    explicit CHyperLink(QWidget* parent = nullptr);

    // Takes over the label as it stands: its text as target when none was
    // set ("www." becoming "http://www."), the fonts, cursor and tool tip.
    void Attach();

    void SetURL(const NObj::CUnicodeString& url);
    const NObj::CUnicodeString& GetURL() const { return m_target; }
    void SetVisited(bool visited);
    bool IsVisited() const { return m_visited; }
    // 1 always underlined, 0 never, -1 while the mouse is over the link.
    void SetUnderline(int mode);
    void SetLinkCursor(const QCursor* cursor);
    void SetDefaultCursor();
    void SetFriendlyToolTip(bool friendly) { m_friendlyToolTip = friendly; }
    const NObj::CUnicodeString& ToolTipText() const { return m_toolTipText; }

    // Opens url: a web or mail address through the opener, anything else
    // refused with code 31.
    static int GotoURL(const NObj::CUnicodeString& url);
    // "Unable to open hyperlink:" and the text of the code.
    static void ReportError(int code);

    // One tick of the hover timer, as its 100 ms elapse.
    void Tick(const QPoint& globalMouse);
    bool IsOver() const { return m_over; }
    // Hover, else visited, else link colour.
    QColor TextColor() const;

    QColor linkColor{0, 0, 238};
    QColor visitedColor{85, 26, 139};
    QColor hoverColor{255, 0, 0};

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void clicked();
    NObj::CUnicodeString toolTipFor(const NObj::CUnicodeString& target) const;

    bool m_over = false;
    bool m_visited = false;
    int m_underline = -1;
    NObj::CUnicodeString m_target;
    NObj::CUnicodeString m_toolTipText;
    bool m_friendlyToolTip = true;
    QFont m_normalFont, m_underlinedFont;
    bool m_hasCursor = false;
    QTimer m_timer;
};
