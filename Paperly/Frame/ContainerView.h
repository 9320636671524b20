#pragma once
// The main frame's client: the form view with its page tabs, the document
// pane with the page tree beside them and the error list below, divided by
// two bars. It keeps the panes in step with the document and answers the
// form view's page navigation and subform queries.

#include "DocumentViews.h"
#include "FormError.h"
#include "PaneWindows.h"
#include "PaperlyView.h"
#include "SplitterBarWnd.h"
#include "ToolbarInput.h"

#include "Wnd/View.h"

#include <QTabBar>

#include <functional>
#include <vector>

class CPaperlyDoc;
class CTreeDataCtrl;

extern NObj::CMessage MSG_QW_ERROR_LIST_TITLE;

class CContainerView : public Wnd::View, public IContainerView, public IFormViewContainer, public IPageNavigatorTarget {
public:
    // The form view, made as the container's child: the program's form view
    // unless a maker is set. A view that is no form view is an internal error.
    using CFormViewMaker = std::function<Wnd::View*(QWidget* parent)>;
    static void SetFormViewMaker(CFormViewMaker maker);

    explicit CContainerView(QWidget* parent = nullptr);
    ~CContainerView() override;

    // ---- what the document asks
    IFormView* GetFormView() override { return m_formInterface; }
    void RefreshErrorList() override;
    void ShowErrorList(bool show) override;
    void RebuildDocumentPane() override;
    CPageTreeModel& GetPageTree() override;
    void RunPrintCommand(int command) override;

    void ShowDocumentPane(bool show);
    void RecalcLayout();

    // ---- what the form view asks
    bool IsGoToPageEnabled(int command);
    void GoToPage(int command) override;
    bool IsSubformCommandEnabled(int command);
    void QueryPageNavigator(CPageNavigatorQuery& query) override;
    // The document-pane flag: the pane shown or hidden by it.
    void ShowTreeCtrl();
    void ToggleDocumentPaneFlag();
    // The current page selected in the page tree.
    void SelectCurrentPageInTree() override;

    // ---- the same, as the form view asks
    bool GoToPageUpdate(int id) override { return IsGoToPageEnabled(id); }
    bool GroupUpdate(int id) override { return IsSubformCommandEnabled(id); }
    void ShowTreeCtrl(int) override { ShowTreeCtrl(); }
    void PageNavigatorQuery(int id, CPageNavigatorQuery& query) override;

    Wnd::View* FormView() const { return m_formView; }
    QTabBar& Tabs() { return m_tabs; }
    CErrorListWnd& ErrorList() { return m_errorList; }
    CTreeCtrlWnd& DocumentPane() { return m_documentPane; }
    CTreeDataCtrl& Tree();
    CSplitterBarWnd& HorizontalBar() { return m_horizontal; }
    CSplitterBarVerticalWnd& VerticalBar() { return m_vertical; }

    // ---- the window library's slots
    using Wnd::View::OnUpdate;
    void OnUpdate(Wnd::View* sender, long hint, void* hintObject) override;
    Wnd::View* ForwardView() const override { return m_formView; }

protected:
    // Pop-up 0 of the subform commands' menu, owned by the main frame.
    virtual void TrackSubformMenu(const QPoint& global);
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CPaperlyDoc* document() const;
    void layoutFromClientSize();
    void errorSelected();
    // The pane's lines are the form's errors, in order.
    bool showsFormErrors() const;
    void treeSelectionChanged();
    void treeDragEnded();
    void tabClicked(int index, bool right, const QPoint& global);
    void paneClosed(int id);
    void goToPage(int index);
    void storePaneState();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CSplitterBarWnd m_horizontal;
    CTreeCtrlWnd m_documentPane;
    CSplitterBarVerticalWnd m_vertical;
    CErrorListWnd m_errorList;
    // The errors the pane's lines stand for.
    std::vector<CFormError> m_shownErrors;
    QTabBar m_tabs;
    Wnd::View* m_formView = nullptr;
    IFormView* m_formInterface = nullptr;
    bool m_updatingTabs = false;
    bool m_stored = false;
};
