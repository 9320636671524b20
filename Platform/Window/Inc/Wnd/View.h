#pragma once
// Views: widgets that show a document, paint through OnDraw and route
// commands to their document. Every view is a scroll area; a plain view
// shows no scroll bars, a ScrollView scrolls a total size.

#include "Wnd/Commands.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QSize>

class QPainter;

namespace Wnd {

class Document;
class FrameWindow;

class View : public QAbstractScrollArea, public CommandTarget {
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return m_document; }
    // Adds the view to the document's views (null removes it).
    void SetDocument(Document* document);
    FrameWindow* GetParentFrame() const;

    // Once after the document was opened or made; the base calls OnUpdate.
    virtual void OnInitialUpdate();
    // The base repaints the view. A view that overrides it names
    // "using View::OnUpdate;" to keep the update-handler table's OnUpdate.
    virtual void OnUpdate(View* sender, long hint, void* hintObject);
    using CommandTarget::OnUpdate;
    // Paints the view's contents, in the view's own coordinates.
    virtual void OnDraw(QPainter& painter);

    // A view whose commands another view handles first (a container view
    // and the view inside it).
    virtual View* ForwardView() const { return nullptr; }

    // The forward view, then the own tables, then the document.
    bool OnCmdMsg(int id, int code, CmdUI* ui) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Where OnDraw's origin lies in the viewport; a ScrollView moves it.
    virtual QPoint DrawOrigin() const { return QPoint(); }

private:
    friend class Document;
    Document* m_document = nullptr;
};

class ScrollView : public View {
public:
    explicit ScrollView(QWidget* parent = nullptr);

    // page and line default to a tenth of total and of page.
    void SetScrollSizes(QSize total, QSize page = QSize(), QSize line = QSize());
    QSize GetTotalSize() const { return m_total; }
    QSize GetPageSize() const { return m_page; }
    QSize GetLineSize() const { return m_line; }

    QPoint GetScrollPosition() const;
    // Clamped to the range the total size leaves.
    void ScrollToPosition(QPoint position);
    // The client size as it would be without scroll bars.
    QSize GetTrueClientSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QPoint DrawOrigin() const override { return -GetScrollPosition(); }

private:
    void UpdateBars();

    QSize m_total;
    QSize m_page;
    QSize m_line;
};

} // namespace Wnd
