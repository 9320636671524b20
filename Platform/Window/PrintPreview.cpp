#include "Wnd/PrintPreview.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Wnd {

namespace {

// Zoomed in twice at most, as the class library's preview.
constexpr int kMostZoom = 2;
constexpr int kButtons[] = {ID_PREVIEW_CLOSE, ID_PREVIEW_NUMPAGE, ID_PREVIEW_NEXT,   ID_PREVIEW_PREV,
                            ID_PREVIEW_PRINT, ID_PREVIEW_ZOOMIN,  ID_PREVIEW_ZOOMOUT};

} // namespace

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
    m_preview = new QPrintPreviewWidget(m_info->printer.get(), this);
    layout->addWidget(m_preview, 1);
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->fitInView();
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { paint(printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdateButtons(); });
    for (int id : kButtons)
        if (QPushButton* button = Button(id))
            connect(button, &QPushButton::clicked, this, [this, id] { RunCommand(id); });
}

PreviewWindow::~PreviewWindow() = default;

QPushButton* PreviewWindow::Button(int id) const
{
    return m_bar->findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void PreviewWindow::paint(QPrinter* printer)
{
    // A page that cannot be drawn leaves the preview empty, not the program.
    try {
        PrintPages(*m_client, *m_info, *printer);
    } catch (...) {
    }
}

void PreviewWindow::showPages(int pages)
{
    m_pages = pages;
    m_preview->setViewMode(pages == 1 ? QPrintPreviewWidget::SinglePageView : QPrintPreviewWidget::FacingPagesView);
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
        m_preview->setCurrentPage(m_preview->currentPage() + m_pages);
        break;
    case ID_PREVIEW_PREV:
        m_preview->setCurrentPage(m_preview->currentPage() - m_pages);
        break;
    case ID_PREVIEW_ZOOMIN:
        if (m_zoom == kMostZoom)
            break;
        if (m_zoom++ == 0)
            showPages(1);
        m_preview->zoomIn(2);
        break;
    case ID_PREVIEW_ZOOMOUT:
        if (m_zoom == 0)
            break;
        if (--m_zoom == 0) {
            showPages(m_zoomOutPages);
            m_preview->fitInView();
        } else {
            m_preview->zoomOut(2);
        }
        break;
    default:
        break;
    }
    UpdateButtons();
}

void PreviewWindow::UpdateButtons()
{
    const int shown = m_preview->currentPage();
    const int last = m_preview->pageCount();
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
