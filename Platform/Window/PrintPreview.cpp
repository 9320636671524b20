#include "Wnd/PrintPreview.h"

#include "Wnd/Dc.h"

#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Wnd {

namespace {

// Zoomed in twice at most, as the class library's preview.
constexpr int kMostZoom = 2;
// The ground around and between the sheets, in pixels of the screen.
constexpr int kMargin = 8;
constexpr int kButtons[] = {ID_PREVIEW_CLOSE, ID_PREVIEW_NUMPAGE, ID_PREVIEW_NEXT,   ID_PREVIEW_PREV,
                            ID_PREVIEW_PRINT, ID_PREVIEW_ZOOMIN,  ID_PREVIEW_ZOOMOUT};

// A recording that answers for a printer's sheet: its size and resolution,
// so the page is laid out and its fonts sized as on paper.
class SheetPicture : public QPicture {
public:
    SheetPicture(QSize pixels, int dpi) : m_pixels(pixels), m_dpi(dpi) {}

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_pixels.width();
        case PdmHeight: return m_pixels.height();
        case PdmWidthMM: return qRound(m_pixels.width() * 25.4 / m_dpi);
        case PdmHeightMM: return qRound(m_pixels.height() * 25.4 / m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return qRound(devicePixelRatioFScale());
        default: return QPicture::metric(m);
        }
    }

private:
    QSize m_pixels;
    int m_dpi;
};

} // namespace

std::vector<PreviewSheet> RecordPages(PrintClient& client, PrintInfo& info, QPrinter& printer)
{
    std::vector<PreviewSheet> sheets;
    printer.setFullPage(true);
    try {
        for (int page = info.fromPage; page <= info.toPage; ++page) {
            info.currentPage = page;
            // Before the sheet exists: the paper of the page.
            client.OnPrepareDC(info);
            const QPageLayout layout = printer.pageLayout();
            PreviewSheet sheet;
            sheet.dpi = printer.resolution();
            sheet.pixels = layout.fullRectPixels(sheet.dpi).size();
            sheet.points = layout.fullRect(QPageLayout::Point).size();
            auto picture = std::make_shared<SheetPicture>(sheet.pixels, sheet.dpi);
            QPainter painter;
            if (!painter.begin(picture.get()))
                break;
            {
                Dc dc(painter);
                dc.SetPrinting(true);
                client.OnPrint(dc, info);
            }
            painter.end();
            sheet.picture = std::move(picture);
            sheets.push_back(std::move(sheet));
        }
    } catch (...) {
        // A page that cannot be drawn leaves the preview short, not the program.
    }
    return sheets;
}

// ---------------------------------------------------------------- the pane

class PreviewPane::Canvas : public QWidget {
public:
    explicit Canvas(PreviewPane& pane) : QWidget(nullptr), m_pane(pane) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Ground());
        for (int page = 1; page <= m_pane.PageCount(); ++page) {
            const QRect place = m_pane.SheetRect(page);
            if (place.isEmpty())
                continue;
            const PreviewSheet& sheet = m_pane.Sheet(page);
            painter.fillRect(place.translated(3, 3), Qt::black);
            painter.fillRect(place, Qt::white);
            painter.save();
            painter.setClipRect(place);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.translate(place.topLeft());
            painter.scale(double(place.width()) / sheet.pixels.width(), double(place.height()) / sheet.pixels.height());
            painter.drawPicture(0, 0, *sheet.picture);
            painter.restore();
        }
    }

private:
    PreviewPane& m_pane;
};

PreviewPane::PreviewPane(Recorder recorder, QWidget* parent)
    : QScrollArea(parent), m_recorder(std::move(recorder)), m_canvas(new Canvas(*this))
{
    setWidget(m_canvas);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    QPalette ground = viewport()->palette();
    ground.setColor(QPalette::Window, Ground());
    viewport()->setPalette(ground);
    viewport()->setAutoFillBackground(true);
    UpdatePreview();
}

PreviewPane::~PreviewPane() = default;

QColor PreviewPane::Ground()
{
    return QColor(0x80, 0x80, 0x80);
}

void PreviewPane::UpdatePreview()
{
    m_sheets = m_recorder ? m_recorder() : std::vector<PreviewSheet>();
    SetCurrentPage(m_current);
}

void PreviewPane::SetCurrentPage(int page)
{
    m_current = std::clamp(page, 1, std::max(1, PageCount()));
    layoutSheets();
}

void PreviewPane::SetPagesShown(int pages)
{
    m_pagesShown = std::clamp(pages, 1, 2);
    layoutSheets();
}

void PreviewPane::SetZoom(int steps)
{
    m_zoom = std::max(0, steps);
    layoutSheets();
}

QRect PreviewPane::SheetRect(int page) const
{
    const int index = page - m_current;
    return index >= 0 && index < int(m_rects.size()) ? m_rects[std::size_t(index)] : QRect();
}

void PreviewPane::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutSheets();
}

double PreviewPane::fitScale(const PreviewSheet& sheet, QSize slot) const
{
    if (sheet.pixels.isEmpty() || slot.isEmpty())
        return 0;
    return std::min(double(slot.width()) / sheet.pixels.width(), double(slot.height()) / sheet.pixels.height());
}

void PreviewPane::layoutSheets()
{
    m_rects.clear();
    const QSize view = viewport()->size();
    const int shown = m_zoom > 0 ? 1 : std::min(m_pagesShown, PageCount() - m_current + 1);
    if (shown <= 0) {
        m_canvas->resize(view);
        m_canvas->update();
        return;
    }
    // Each page fits its own slot: a sheet turned or larger keeps its shape.
    const QSize slot((view.width() - kMargin * (shown + 1)) / shown, view.height() - 2 * kMargin);
    if (m_zoom == 0) {
        for (int i = 0; i < shown; ++i) {
            const PreviewSheet& sheet = Sheet(m_current + i);
            const double scale = fitScale(sheet, slot);
            const QSize size(std::max(1, int(sheet.pixels.width() * scale)), std::max(1, int(sheet.pixels.height() * scale)));
            const QPoint corner(kMargin + i * (slot.width() + kMargin) + (slot.width() - size.width()) / 2,
                                kMargin + (slot.height() - size.height()) / 2);
            m_rects.emplace_back(corner, size);
        }
        m_canvas->resize(view);
    } else {
        const PreviewSheet& sheet = Sheet(m_current);
        const double scale = fitScale(sheet, slot) * std::pow(2.0, m_zoom);
        const QSize size(std::max(1, int(sheet.pixels.width() * scale)), std::max(1, int(sheet.pixels.height() * scale)));
        m_rects.emplace_back(QPoint(kMargin, kMargin), size);
        m_canvas->resize(size.width() + 2 * kMargin, size.height() + 2 * kMargin);
    }
    m_canvas->update();
}

// ---------------------------------------------------------------- the window

PreviewWindow::PreviewWindow(std::unique_ptr<PrintClient> client, std::unique_ptr<PrintInfo> info, const DialogTemplate& bar,
                             QWidget* parent)
    : QWidget(parent), m_client(std::move(client)), m_info(std::move(info))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QWidget(this);
    TemplateBuilder builder(bar);
    builder.Build(*m_bar, {}, {});
    m_bar->setFixedHeight(builder.ClientSize().height());
    layout->addWidget(m_bar);
    m_preview = new PreviewPane([this] { return RecordPages(*m_client, *m_info, *m_info->printer); }, this);
    layout->addWidget(m_preview, 1);
    for (int id : kButtons)
        if (QPushButton* button = Button(id))
            connect(button, &QPushButton::clicked, this, [this, id] { RunCommand(id); });
}

PreviewWindow::~PreviewWindow() = default;

QPushButton* PreviewWindow::Button(int id) const
{
    return m_bar->findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void PreviewWindow::showPages(int pages)
{
    m_pages = pages;
    m_preview->SetPagesShown(pages);
}

void PreviewWindow::RunCommand(int id)
{
    switch (id) {
    case ID_PREVIEW_CLOSE:
        if (onClose)
            onClose();
        return;
    case ID_PREVIEW_PRINT:
        if (onPrint)
            onPrint();
        return;
    case ID_PREVIEW_NUMPAGE:
        m_zoomOutPages = 3 - m_pages;
        showPages(m_zoomOutPages);
        break;
    case ID_PREVIEW_NEXT:
        m_preview->SetCurrentPage(m_preview->CurrentPage() + m_pages);
        break;
    case ID_PREVIEW_PREV:
        m_preview->SetCurrentPage(m_preview->CurrentPage() - m_pages);
        break;
    case ID_PREVIEW_ZOOMIN:
        if (m_zoom == kMostZoom)
            break;
        if (m_zoom++ == 0)
            showPages(1);
        m_preview->SetZoom(m_zoom);
        break;
    case ID_PREVIEW_ZOOMOUT:
        if (m_zoom == 0)
            break;
        if (--m_zoom == 0)
            showPages(m_zoomOutPages);
        m_preview->SetZoom(m_zoom);
        break;
    default:
        break;
    }
    UpdateButtons();
}

void PreviewWindow::UpdateButtons()
{
    const int shown = m_preview->CurrentPage();
    const int last = m_preview->PageCount();
    if (QPushButton* next = Button(ID_PREVIEW_NEXT))
        next->setEnabled(shown + m_pages <= last);
    if (QPushButton* previous = Button(ID_PREVIEW_PREV))
        previous->setEnabled(shown > 1);
    if (QPushButton* in = Button(ID_PREVIEW_ZOOMIN))
        in->setEnabled(m_zoom < kMostZoom);
    if (QPushButton* out = Button(ID_PREVIEW_ZOOMOUT))
        out->setEnabled(m_zoom > 0);
    if (QPushButton* pages = Button(ID_PREVIEW_NUMPAGE); pages && updatePagesButton)
        updatePagesButton(*pages);
}

} // namespace Wnd
