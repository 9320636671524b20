#pragma once
// The print preview: the pages of a prepared job, each drawn by the job's
// page loop on a sheet of the paper its preparation chose, under a bar of
// buttons made from a dialog template (the class library's preview command
// ids).

#include "Wnd/DialogTemplate.h"
#include "Wnd/Printing.h"

#include <QScrollArea>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPicture;
class QPushButton;

namespace Wnd {

enum : int {
    ID_PREVIEW_CLOSE = 58112,
    ID_PREVIEW_NUMPAGE = 58113,
    ID_PREVIEW_NEXT = 58114,
    ID_PREVIEW_PREV = 58115,
    ID_PREVIEW_PRINT = 58116,
    ID_PREVIEW_ZOOMIN = 58117,
    ID_PREVIEW_ZOOMOUT = 58118,
};

// One page as the preview shows it: what the page loop drew, at the
// printer's resolution, on its own paper.
struct PreviewSheet {
    std::shared_ptr<QPicture> picture;
    QSize pixels;
    int dpi = 0;
    // The paper turned as the page goes on it, in points.
    QSizeF points;
};

// The page loop for a preview: each page of the range prepared and drawn
// on a sheet of its own. A page that cannot be drawn ends the loop; the
// pages drawn before it stay.
std::vector<PreviewSheet> RecordPages(PrintClient& client, PrintInfo& info, QPrinter& printer);

// The sheets on a grey ground: fitted to the window one or two at a time,
// or one page larger by two for each step of zoom, scrolled.
class PreviewPane : public QScrollArea {
public:
    using Recorder = std::function<std::vector<PreviewSheet>()>;
    explicit PreviewPane(Recorder recorder, QWidget* parent = nullptr);
    ~PreviewPane() override;

    // Draws the pages again.
    void UpdatePreview();
    int PageCount() const { return static_cast<int>(m_sheets.size()); }
    const PreviewSheet& Sheet(int page) const { return m_sheets.at(static_cast<std::size_t>(page - 1)); }
    // The first page shown, one-based; clamped to the pages there are.
    int CurrentPage() const { return m_current; }
    void SetCurrentPage(int page);
    void SetPagesShown(int pages);
    int PagesShown() const { return m_pagesShown; }
    void SetZoom(int steps);
    // Where each page shown lies on the canvas; empty for the pages not shown.
    QRect SheetRect(int page) const;
    // The ground between the sheets.
    static QColor Ground();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;
    void layoutSheets();
    double fitScale(const PreviewSheet& sheet, QSize slot) const;

    Recorder m_recorder;
    std::vector<PreviewSheet> m_sheets;
    Canvas* m_canvas;
    std::vector<QRect> m_rects;
    int m_current = 1;
    int m_pagesShown = 1;
    int m_zoom = 0;
};

class PreviewWindow : public QWidget {
public:
    // info has been prepared (its printer chosen, its range set); the
    // window only draws it.
    PreviewWindow(std::unique_ptr<PrintClient> client, std::unique_ptr<PrintInfo> info, const DialogTemplate& bar,
                  QWidget* parent = nullptr);
    ~PreviewWindow() override;

    PreviewPane& Preview() const { return *m_preview; }
    QPushButton* Button(int id) const;
    PrintInfo& Info() const { return *m_info; }
    PrintClient& Client() const { return *m_client; }

    bool IsZoomedIn() const { return m_zoom > 0; }
    // Pages shown side by side now, and when zoomed out.
    int Pages() const { return m_pages; }
    int ZoomOutPages() const { return m_zoomOutPages; }
    int PageCount() const { return m_info->toPage - m_info->fromPage + 1; }

    // Close and Print are the owner's; the one/two-page button follows the
    // owner's rule.
    std::function<void()> onClose;
    std::function<void()> onPrint;
    std::function<void(QPushButton& button)> updatePagesButton;
    void UpdateButtons();

    // The command of the bar's button.
    void RunCommand(int id);

private:
    void showPages(int pages);

    std::unique_ptr<PrintClient> m_client;
    std::unique_ptr<PrintInfo> m_info;
    QWidget* m_bar = nullptr;
    PreviewPane* m_preview = nullptr;
    int m_zoom = 0;
    int m_pages = 1;
    int m_zoomOutPages = 1;
};

} // namespace Wnd
