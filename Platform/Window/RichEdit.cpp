#include "Wnd/RichEdit.h"

#include "Wnd/SystemMetrics.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace Wnd {

namespace {

// The space between the client area and the text when nobody placed it.
constexpr int kDefaultInset = 2;

} // namespace

QString ToCrLf(QString text)
{
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

QString FromCrLf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

RichEdit::RichEdit(QWidget* parent, bool multiLine) : QTextEdit(parent), m_multiLine(!multiLine)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    // The formatting rectangle alone places the text.
    document()->setDocumentMargin(0);
    setViewportMargins(kDefaultInset, kDefaultInset, kDefaultInset, kDefaultInset);
    SetMultiLine(multiLine);
}

void RichEdit::SetMultiLine(bool multiLine)
{
    if (multiLine == m_multiLine)
        return;
    m_multiLine = multiLine;
    setLineWrapMode(multiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(multiLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QString RichEdit::Text() const
{
    // The raw text keeps what the plain text would turn into blanks; blocks
    // end in paragraph separators and Shift+Enter leaves line separators.
    QString text = document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    text.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
    return text;
}

void RichEdit::SetText(const QString& text)
{
    setPlainText(FromCrLf(text));
}

int RichEdit::Length() const
{
    return document()->characterCount() - 1;
}

int RichEdit::LineCount() const
{
    QTextDocument* doc = document();
    // The size asks the layout for every block.
    doc->documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::max(lines, 1);
}

QRect RichEdit::ClientRect() const
{
    return QRect(QPoint(0, 0), contentsRect().size());
}

QRect RichEdit::FormattingRect() const
{
    return viewport()->geometry().translated(-contentsRect().topLeft());
}

QRect RichEdit::SetFormattingRect(const QRect& rect)
{
    const QRect client = ClientRect();
    setViewportMargins(rect.left() - client.left(), rect.top() - client.top(), client.right() - rect.right(),
                       client.bottom() - rect.bottom());
    return FormattingRect();
}

void RichEdit::SetBackground(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour.isValid() ? colour : GetSysColor(COLOR_WINDOW));
    setPalette(p);
    viewport()->update();
}

QColor RichEdit::Background() const
{
    return palette().color(QPalette::Base);
}

int RichEdit::Room() const
{
    if (m_limit == 0)
        return -1;
    const QTextCursor cursor = textCursor();
    return std::max(0, m_limit - (Length() - (cursor.selectionEnd() - cursor.selectionStart())));
}

QString RichEdit::Fitted(QString text) const
{
    text = FromCrLf(text);
    if (!m_multiLine) {
        const qsizetype end = text.indexOf(u'\n');
        if (end >= 0)
            text.truncate(end);
    }
    const int room = Room();
    if (room >= 0 && text.size() > room)
        text.truncate(room);
    return text;
}

void RichEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_multiLine) {
        event->ignore();
        return;
    }
    // Keys that add characters: a printable text or a line break.
    const QString typed = enter ? QStringLiteral("\n") : event->text();
    const bool adds = !isReadOnly() && !typed.isEmpty() && (enter || typed.front().isPrint());
    const int room = Room();
    if (adds && room >= 0 && typed.size() > room) {
        QApplication::beep();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString fitted = Fitted(event->commitString());
    if (fitted.size() == event->commitString().size()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fitted, event->replacementStart(), event->replacementLength());
    QTextEdit::inputMethodEvent(&cut);
    QApplication::beep();
}

bool RichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void RichEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    const QString text = source->text();
    const QString fitted = Fitted(text);
    if (fitted.size() < FromCrLf(text).size() && Room() >= 0)
        QApplication::beep();
    if (!fitted.isEmpty())
        insertPlainText(fitted);
}

void RichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

} // namespace Wnd
