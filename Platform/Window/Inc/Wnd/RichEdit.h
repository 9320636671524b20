#pragma once
// The rich edit of dialogs and in-place editors: a plain-text editor whose
// text has one character format (the widget's font), moves with CR LF line
// ends, may be limited in what the user types, and is laid out in a
// formatting rectangle inside its client area. It shows no context menu of
// its own: its owner shows one or none. A single-line editor leaves Enter
// to its dialog and takes only the first line of what is pasted.
//
// Positions and lengths count characters as a selection does: a line break
// is one character; only Text() writes it as two.

#include <QColor>
#include <QRect>
#include <QString>
#include <QTextEdit>

class QMimeData;

namespace Wnd {

class RichEdit : public QTextEdit {
public:
    explicit RichEdit(QWidget* parent = nullptr, bool multiLine = true);

    bool IsMultiLine() const { return m_multiLine; }
    void SetMultiLine(bool multiLine);

    // CR LF between lines; every character kept, no-break spaces too.
    QString Text() const;
    // CR LF, CR and LF are each one line break.
    void SetText(const QString& text);
    int Length() const;
    // The lines as laid out at the editor's width, at least 1.
    int LineCount() const;

    // The most characters that typing, pasting and input methods may leave
    // in the editor; a text the program sets is never cut. 0 is no limit.
    void SetLimit(int maxChars) { m_limit = maxChars > 0 ? maxChars : 0; }
    int Limit() const { return m_limit; }

    // The area inside the frame, with its top-left corner at (0, 0).
    QRect ClientRect() const;
    // Where the text is laid out, in client coordinates.
    QRect FormattingRect() const;
    // Lays the text out in rect (client coordinates); answers the rectangle
    // kept, which scroll bars may make smaller.
    QRect SetFormattingRect(const QRect& rect);

    // The background behind the text; an invalid colour is the palette's
    // window colour.
    void SetBackground(const QColor& colour);
    QColor Background() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What may still be inserted in place of the selection; -1 without limit.
    int Room() const;
    QString Fitted(QString text) const;

    bool m_multiLine;
    int m_limit = 0;
};

// Texts between the window system's line ends and Qt's.
QString ToCrLf(QString text);
QString FromCrLf(QString text);

} // namespace Wnd
