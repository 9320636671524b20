#pragma once
// The print preview over QPrintPreviewWidget: the pages of a prepared job
// drawn by the job's page loop, under a bar of buttons made from a dialog
// template (the class library's preview command ids).

#include "Wnd/DialogTemplate.h"
#include "Wnd/Printing.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPrintPreviewWidget;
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

class PreviewWindow : public QWidget {
public:
    // info has been prepared (its printer chosen, its range set); the
    // window only draws it.
    PreviewWindow(std::unique_ptr<PrintClient> client, std::unique_ptr<PrintInfo> info, const DialogTemplate& bar,
                  QWidget* parent = nullptr);
    ~PreviewWindow() override;

    QPrintPreviewWidget& Preview() const { return *m_preview; }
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
    void paint(QPrinter* printer);

    std::unique_ptr<PrintClient> m_client;
    std::unique_ptr<PrintInfo> m_info;
    QWidget* m_bar = nullptr;
    QPrintPreviewWidget* m_preview = nullptr;
    int m_zoom = 0;
    int m_pages = 1;
    int m_zoomOutPages = 1;
};

} // namespace Wnd
