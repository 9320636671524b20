#pragma once
// What the document asks of the two views it works with: the form view that
// shows the current page, and the container view around it with the error
// list and the page tree. The views implement these; the document finds the
// container as the first view of its list.

#include "RenderView.h"

class CPageTreeModel;

class IFormView : public IRenderView {
public:
    // The page shown is gone or about to change.
    virtual void OnPageReset() = 0;
    // Zoom and layout recomputed for the page shown.
    virtual void UpdateZoom() = 0;
    virtual bool HasActiveEditor() const = 0;
    // 0 no signature, 1 valid, 2 failed.
    virtual void SetSignatureState(int state) = 0;
    // The field properties sheet refilled when it is open.
    virtual void UpdateFieldPropertiesSheet() = 0;
    // A form was opened: the field properties sheet goes, the find dialog
    // stays in filling mode alone and searches the new form.
    virtual void AfterFormOpen() = 0;
};

class IContainerView {
public:
    virtual ~IContainerView() = default;
    // None while the container has no form view.
    virtual IFormView* GetFormView() = 0;
    virtual void RefreshErrorList() = 0;
    virtual void ShowErrorList(bool show) = 0;
    // The document pane shown again from the page tree.
    virtual void RebuildDocumentPane() = 0;
    // The model behind the document pane's page tree.
    virtual CPageTreeModel& GetPageTree() = 0;
    // 57607 prints through the print dialog, 57608 on the default printer,
    // 57609 opens the print preview.
    virtual void RunPrintCommand(int command) = 0;
};
