#include "FormPreview.h"

#include "DocumentViews.h"
#include "FormPrinting.h"
#include "PaperlyDoc.h"
#include "PrintPaper.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "MessageHandlers.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"

#include <QPushButton>

using Unsup::FromQt;
using Unsup::ToQt;

namespace {

constexpr int kPreviewBar = 106;
// The class library's "Command failed.".
constexpr int kCommandFailed = 61705;
constexpr int kPrint = 57607;

void UpdatePagesButton(const CFormPreviewView& view, QPushButton& button)
{
    CPreviewState state;
    state.zoomedIn = view.IsZoomedIn();
    state.pages = view.Pages();
    state.zoomOutPages = view.ZoomOutPages();
    state.documentPages = view.Info().maxPage;
    const CPreviewButton rule = PreviewPagesButton(state);
    button.setText(ToQt(rule.text));
    button.setEnabled(rule.enabled);
}

} // namespace

void ShowPrintPreview(CPaperlyDoc& document, QWidget& view)
{
    auto* frame = dynamic_cast<Wnd::FrameWindow*>(view.window());
    auto printer = std::make_unique<CFormPrinter>(document, psPreview, &view);
    auto info = std::make_unique<Wnd::PrintInfo>();
    // Refused by the user or by the papers: they have been told.
    if (!printer->OnPreparePrinting(*info))
        return;
    Wnd::DialogTemplate bar;
    if (!frame || !info->printer || !Unsup::LoadDialogTemplate(NObj::CResourceId(kPreviewBar), bar)) {
        NObj::MessageBoxW(FromQt(Wnd::LoadString(kCommandFailed)).Ptr(), NObj::mbOk);
        return;
    }
    auto* preview = new CFormPreviewView(std::move(printer), std::move(info), bar);
    preview->updatePagesButton = [preview](QPushButton& button) { UpdatePagesButton(*preview, button); };
    preview->onClose = [frame] {
        if (QWidget* shown = frame->RestoreViewPlace())
            shown->deleteLater();
    };
    preview->onPrint = [frame, &document] {
        if (QWidget* shown = frame->RestoreViewPlace())
            shown->deleteLater();
        if (IContainerView* container = document.GetContainerView())
            container->RunPrintCommand(kPrint);
    };
    frame->ShowInViewPlace(preview);
    preview->UpdateButtons();
}

CFormPreviewView* FindPrintPreview(const QWidget& view)
{
    auto* frame = dynamic_cast<Wnd::FrameWindow*>(view.window());
    return frame ? dynamic_cast<CFormPreviewView*>(frame->ViewPlaceWidget()) : nullptr;
}
