#pragma once
// The print preview of the form in the main frame, in the container view's
// place until it is closed.

#include "Wnd/PrintPreview.h"

class CPaperlyDoc;
class QWidget;

// The preview window under the preview bar (dialog 106), its one/two-page
// button labelled by the program's rule.
class CFormPreviewView : public Wnd::PreviewWindow {
public:
    using Wnd::PreviewWindow::PreviewWindow;
};

// Starts the preview: the checks and the printer as for printing, then the
// window in the frame. "Command failed." when it cannot start.
// view: the document's container view, in the frame.
void ShowPrintPreview(CPaperlyDoc& document, QWidget& view);
// The preview shown in the view's frame, or none.
CFormPreviewView* FindPrintPreview(const QWidget& view);
