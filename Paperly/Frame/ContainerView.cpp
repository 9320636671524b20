#include "ContainerView.h"

#include "DocumentPageTree.h"
#include "DocumentRules.h"
#include "FormDialogs.h"
#include "FormPreview.h"
#include "FormPrinting.h"
#include "PageNavigation.h"
#include "PageTreeModel.h"
#include "PaperlyDoc.h"
#include "ShellSettings.h"
#include "SystemFonts.h"
#include "TreeDataCtrl.h"
#include "WindowAdapters.h"

#include "BoxImageView.h"
#include "BoxPresentations.h"
#include "ERRORS.h"
#include "LocalMenu.h"
#include "Wnd/Document.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/ToolBar.h"

#include <QMouseEvent>

NObj::CMessage MSG_QW_ERROR_LIST_TITLE(u"MSG_QW_ERROR_LIST_TITLE", 0);

namespace {

CContainerView::CFormViewMaker& FormViewMaker()
{
    static CContainerView::CFormViewMaker maker;
    return maker;
}

QRect Area(const NObj::CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

constexpr int kSubformMenu = 142;

// A stored split outside the area (settings never loaded) keeps the bar's own.
template <class TBar>
void ApplyFraction(TBar& bar, const NObj::rational& fraction)
{
    if (fraction > NObj::rational(0) && fraction < NObj::rational(1))
        bar.SetFraction(fraction.Numerator(), fraction.Denominator());
}

} // namespace

void CContainerView::SetFormViewMaker(CFormViewMaker maker)
{
    FormViewMaker() = std::move(maker);
}

CContainerView::CContainerView(QWidget* parent)
    : Wnd::View(parent), m_horizontal(viewport()),
      m_documentPane(NObj::CUnicodeString(), CTreeCtrlWnd::controlId, viewport()),
      m_vertical(viewport(), &m_horizontal),
      m_errorList(MSG_QW_ERROR_LIST_TITLE.UnicodeStr(), CErrorListWnd::controlId, viewport()),
      m_tabs(viewport())
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabs.setObjectName("PageTabs");
    m_tabs.setFont(GetSystemFonts().status);
    m_tabs.setFocusPolicy(Qt::NoFocus);
    m_tabs.setDrawBase(false);
    m_tabs.installEventFilter(this);
    if (FormViewMaker()) {
        m_formView = FormViewMaker()(viewport());
    } else {
        auto* view = new CPaperlyView(viewport());
        view->SetContainer(this);
        m_formView = view;
    }
    m_formInterface = dynamic_cast<IFormView*>(m_formView);
    if (!NOBJ_ASSERT(m_formInterface != nullptr))
        return;
    m_formView->setObjectName("FormView");
    // The frame and the toolbar boxes give the focus to the active view,
    // which is this one: the keys belong to the form view inside.
    setFocusProxy(m_formView);
    // Both panes start hidden: the error list until a check finds errors,
    // the document pane until a document's tree is built.
    m_horizontal.hide();
    m_errorList.hide();
    m_vertical.hide();
    m_documentPane.hide();
    SetDocumentPaneFlag(GetShellSettings().DocPaneShow != 0);

    // The document pane shows no caption: readers name it as its command.
    Wnd::NameAfterCommand(&m_documentPane, CPaperlyView::ID_DOCUMENT_PANE);
    Wnd::NameAfterCommand(&Tree(), CPaperlyView::ID_DOCUMENT_PANE);

    m_horizontal.onPositionChanged = [this] { RecalcLayout(); };
    m_vertical.onPositionChanged = [this] { RecalcLayout(); };
    m_errorList.onClose = [this](int id) { paneClosed(id); };
    m_documentPane.onClose = [this](int id) { paneClosed(id); };
    m_errorList.onSelChange = [this] { errorSelected(); };
    Tree().onSelChange = [this] { treeSelectionChanged(); };
    Tree().onEndDrag = [this] { treeDragEnded(); };
    Tree().onContextMenu = [this](const QPoint& global) { TrackSubformMenu(global); };
    connect(&m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!m_updatingTabs)
            tabClicked(index, false, QCursor::pos());
    });
}

CContainerView::~CContainerView()
{
    storePaneState();
    delete m_formView;
}

CTreeDataCtrl& CContainerView::Tree()
{
    return m_documentPane.Tree();
}

CPageTreeModel& CContainerView::GetPageTree()
{
    return Tree().Model();
}

void CContainerView::RunPrintCommand(int command)
{
    CPaperlyDoc* doc = document();
    if (!doc)
        return;
    constexpr int kPrintDirect = 57608, kPrintPreview = 57609;
    if (command == kPrintPreview) {
        ShowPrintPreview(*doc, *this);
        return;
    }
    PrintForm(*doc, command == kPrintDirect ? psDirect : psDialog, this);
    viewport()->update();
    if (m_formView)
        m_formView->viewport()->update();
}

CPaperlyDoc* CContainerView::document() const
{
    return dynamic_cast<CPaperlyDoc*>(GetDocument());
}

// ---- layout

void CContainerView::resizeEvent(QResizeEvent* event)
{
    Wnd::View::resizeEvent(event);
    layoutFromClientSize();
}

void CContainerView::layoutFromClientSize()
{
    m_horizontal.Place();
    m_vertical.Place();
    RecalcLayout();
}

void CContainerView::RecalcLayout()
{
    const NObj::CRect left = m_vertical.GetLeftRect();
    const NObj::CRect right = m_vertical.GetRightRect();
    const NObj::CRect lower = m_horizontal.GetLowerRect();
    m_errorList.setGeometry(Area(lower));
    if (left.left == 0 && left.top == 0 && left.right == 0 && left.bottom == 0)
        return;
    const QRect part = Area(left);
    const int strip = m_tabs.count() ? std::min(m_tabs.sizeHint().height(), part.height()) : 0;
    m_tabs.setGeometry(part.x(), part.y(), part.width(), strip);
    if (m_formView)
        m_formView->setGeometry(part.x(), part.y() + strip, part.width(), part.height() - strip);
    if (!m_documentPane.isHidden())
        m_documentPane.setGeometry(Area(right));
}

// ---- panes

void CContainerView::ShowDocumentPane(bool show)
{
    ShellSettings& settings = GetShellSettings();
    const bool design = document() && document()->GetFormFile().GetMode() == CFormFile::modeDefinition;
    if (show && m_vertical.isHidden()) {
        ApplyFraction(m_vertical, settings.ViewSplitRatioVert);
        if (!design)
            settings.DocPaneShow = 1;
    } else if (!show && !m_vertical.isHidden()) {
        settings.ViewSplitRatioVert = m_vertical.Bar().GetFraction();
        if (!design)
            settings.DocPaneShow = 0;
    }
    m_vertical.setVisible(show);
    m_documentPane.setVisible(show);
    layoutFromClientSize();
    m_documentPane.repaint();
    viewport()->update();
}

void CContainerView::ShowErrorList(bool show)
{
    ShellSettings& settings = GetShellSettings();
    if (show && m_horizontal.isHidden())
        ApplyFraction(m_horizontal, settings.ViewSplitRatioHorz);
    else if (!show && !m_horizontal.isHidden())
        settings.ViewSplitRatioHorz = m_horizontal.Bar().GetFraction();
    m_horizontal.setVisible(show);
    m_errorList.setVisible(show);
    layoutFromClientSize();
    if (!show)
        if (CPaperlyDoc* doc = document())
            doc->GetFormFile().SelectError(-1);
    m_errorList.repaint();
    viewport()->update();
}

void CContainerView::RefreshErrorList()
{
    m_errorList.List().clear();
    m_shownErrors.clear();
    if (CPaperlyDoc* doc = document())
        for (const CFormError& error : doc->GetFormFile().GetErrors()) {
            m_errorList.AddError(error.message, error.level);
            m_shownErrors.push_back(error);
        }
    ShowErrorList(!m_shownErrors.empty());
}

bool CContainerView::showsFormErrors() const
{
    CPaperlyDoc* doc = document();
    const NObj::CArray<CFormError> none;
    const NObj::CArray<CFormError>& errors = doc ? doc->GetFormFile().GetErrors() : none;
    if (size_t(errors.Size()) != m_shownErrors.size())
        return false;
    for (int i = 0; i < errors.Size(); ++i)
        if (!(errors[i] == m_shownErrors[size_t(i)]))
            return false;
    return true;
}

void CContainerView::errorSelected()
{
    CPaperlyDoc* doc = document();
    if (!doc)
        return;
    CFormFile& form = doc->GetFormFile();
    const int row = m_errorList.List().currentRow();
    // A row whose error the form no longer has is refused; the pane then
    // shows the form's list again.
    if (!showsFormErrors()) {
        RefreshErrorList();
        return;
    }
    if (row >= 0 && row < form.GetErrors().Size() && form.GetErrors()[row].fields.Size() > 0) {
        const CFieldRef ref = form.GetErrors()[row].fields[0];
        doc->SetCurrentPage(ref.page, true);
        if (auto* view = dynamic_cast<CBoxImageView*>(m_formView)) {
            view->ClearSelection();
            ILayout* layout = view->GetLayout();
            CBoxPresentations* boxes = view->GetPresentations();
            if (layout && boxes && ref.field >= 0 && ref.field < layout->GetBlocks()->Size())
                if (CBoxPresentation* box = boxes->FindByBlock(layout->GetBlocks()->GetAt(ref.field))) {
                    view->SelectOnly(box);
                    view->EnsureVisible(box);
                }
        }
    }
    form.SelectError(row);
    if (m_formView)
        m_formView->viewport()->update();
}

void CContainerView::paneClosed(int id)
{
    if (id == CErrorListWnd::controlId) {
        ShowErrorList(false);
    } else if (id == CTreeCtrlWnd::controlId) {
        SetDocumentPaneFlag(false);
        ShowDocumentPane(false);
    }
}

void CContainerView::ShowTreeCtrl()
{
    ShowDocumentPane(GetDocumentPaneFlag());
}

void CContainerView::ToggleDocumentPaneFlag()
{
    SetDocumentPaneFlag(!GetDocumentPaneFlag());
    ShowTreeCtrl();
}

void CContainerView::RebuildDocumentPane()
{
    CPaperlyDoc* doc = document();
    CPageTreeModel& model = GetPageTree();
    if (doc && ::RebuildDocumentPane(model, doc->GetFormFile())) {
        model.SetReadOnly(false);
        model.SelectItemByPageIndex(doc->GetFormFile().GetCurrentPage());
        Tree().Sync();
        if (GetDocumentPaneFlag())
            ShowDocumentPane(true);
        return;
    }
    model.DeleteItemTree(nullptr);
    Tree().Sync();
    ShowDocumentPane(false);
}

// ---- the page tree

void CContainerView::treeSelectionChanged()
{
    CPaperlyDoc* doc = document();
    if (!doc)
        return;
    const int page = SelectedDocumentPage(GetPageTree(), GetPageCount(doc->GetFormFile()));
    if (page >= 0)
        doc->SetCurrentPage(page, false);
}

void CContainerView::treeDragEnded()
{
    CPaperlyDoc* doc = document();
    if (!doc)
        return;
    ApplyTreeOrder(doc->GetFormFile(), GetPageTree());
    Tree().Sync();
    doc->SetCurrentPage(-1, false);
    const int page = SelectedDocumentPage(GetPageTree(), GetPageCount(doc->GetFormFile()));
    doc->SetCurrentPage(page, false);
    doc->UpdateModifiedFlag();
}

void CContainerView::SelectCurrentPageInTree()
{
    CPaperlyDoc* doc = document();
    if (!doc || doc->GetFormFile().GetCurrentPage() < 0)
        return;
    GetPageTree().SelectItemByPageIndex(doc->GetFormFile().GetCurrentPage());
    Tree().ShowSelection();
}

void CContainerView::TrackSubformMenu(const QPoint& global)
{
    Wnd::CommandTarget* owner = GetParentFrame();
    if (!owner)
        owner = this;
    CLocalMenu(kSubformMenu, 0).Track(global.x(), global.y(), owner, false);
}

// ---- tabs and navigation

void CContainerView::OnUpdate(Wnd::View*, long, void*)
{
    CPaperlyDoc* doc = document();
    if (!NOBJ_ASSERT(doc != nullptr))
        return;
    // Readers name the view and the form inside it as a document of the
    // program's kind, with the document's title.
    Wnd::SingleDocTemplate* docTemplate = doc->GetDocTemplate();
    const QString kind = docTemplate ? docTemplate->GetDocString(Wnd::SingleDocTemplate::docName) : QString();
    const QString title = doc->GetTitle();
    Wnd::SetAccessibleTexts(this, kind, title);
    Wnd::SetAccessibleTexts(m_formView, kind, title);
    const CFormFile& form = doc->GetFormFile();
    // The pane follows every change of the form's list the views are told of.
    if (!showsFormErrors())
        RefreshErrorList();
    m_updatingTabs = true;
    setUpdatesEnabled(false);
    while (m_tabs.count())
        m_tabs.removeTab(0);
    const int count = GetPageCount(form);
    for (int i = 0; i < count; ++i)
        m_tabs.addTab(Unsup::ToQt(GetPageTitle(form, i)));
    if (form.GetCurrentPage() >= 0 && form.GetCurrentPage() < count)
        m_tabs.setCurrentIndex(form.GetCurrentPage());
    RecalcLayout();
    setUpdatesEnabled(true);
    m_updatingTabs = false;
    // Page and subform commands change the tree behind the pane.
    Tree().Follow();
    if (m_formView)
        m_formView->viewport()->update();
}

bool CContainerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_tabs && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            tabClicked(m_tabs.tabAt(mouse->position().toPoint()), true, mouse->globalPosition().toPoint());
            return true;
        }
    }
    return Wnd::View::eventFilter(watched, event);
}

void CContainerView::tabClicked(int index, bool right, const QPoint& global)
{
    if (index < 0)
        return;
    goToPage(index);
    if (right)
        TrackSubformMenu(global);
}

void CContainerView::goToPage(int index)
{
    if (CPaperlyDoc* doc = document()) {
        doc->SetCurrentPage(index, true);
        SelectCurrentPageInTree();
    }
}

bool CContainerView::IsGoToPageEnabled(int command)
{
    CPaperlyDoc* doc = document();
    if (!doc)
        return false;
    return ::IsGoToPageEnabled(command, doc->GetFormFile().GetCurrentPage(), GetPageCount(doc->GetFormFile()));
}

void CContainerView::GoToPage(int command)
{
    CPaperlyDoc* doc = document();
    if (!doc)
        return;
    const CFormFile& form = doc->GetFormFile();
    const int current = form.GetCurrentPage();
    const int count = GetPageCount(form);
    const int target = GoToPageTarget(command, current, count);
    if (command != 40187) {
        goToPage(target);
        return;
    }
    NObj::CArray<NObj::CUnicodeString> titles;
    for (int i = 0; i < count; ++i)
        titles.Add(GetPageTitle(form, i));
    int chosen = current;
    if (GetPageDialogs().GotoPage(titles, current, chosen) && chosen >= 0 && chosen < count)
        goToPage(chosen);
}

void CContainerView::QueryPageNavigator(CPageNavigatorQuery& query)
{
    CPaperlyDoc* doc = document();
    const int current = doc ? doc->GetFormFile().GetCurrentPage() : -1;
    const int count = doc ? GetPageCount(doc->GetFormFile()) : 0;
    AnswerNavigatorQuery(PAGE_NAVIGATOR, query, current, count, [this](int page) { goToPage(page); });
}

void CContainerView::PageNavigatorQuery(int id, CPageNavigatorQuery& query)
{
    if (id == PAGE_NAVIGATOR)
        QueryPageNavigator(query);
}

bool CContainerView::IsSubformCommandEnabled(int command)
{
    CPaperlyDoc* doc = document();
    return doc && ::IsSubformCommandEnabled(command, GetPageTree(), doc->GetFormFile());
}

// ---- the end

void CContainerView::storePaneState()
{
    if (std::exchange(m_stored, true))
        return;
    ShellSettings& settings = GetShellSettings();
    settings.DocPaneShow = GetDocumentPaneFlag() ? 1 : 0;
    GetPageTree().DeleteItemTree(nullptr);
    settings.ViewSplitRatioHorz = m_horizontal.Bar().GetFraction();
    settings.ViewSplitRatioVert = m_vertical.Bar().GetFraction();
}

void CContainerView::closeEvent(QCloseEvent* event)
{
    storePaneState();
    Wnd::View::closeEvent(event);
}
