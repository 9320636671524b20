#include "PaperlyDoc.h"

#include "DocumentPageTree.h"
#include "DocumentRules.h"
#include "FormRenderSystem.h"
#include "PaperlyApp.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "MessageHandlers.h"

#include "Wnd/Application.h"
#include "Wnd/View.h"

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

NObj::CMessage MSG_QW_CLEAR_FORM_DATA_PROMPT(u"MSG_QW_CLEAR_FORM_DATA_PROMPT", 0);

namespace {
// The window library's "Untitled".
constexpr int kUntitled = 0xF003;
} // namespace

// The core's view steps, carried out on the document's views.
class CPaperlyDoc::CViewSteps : public IDocumentViews {
public:
    explicit CViewSteps(CPaperlyDoc& document) : m_doc(document) {}

    void UpdateAllViews() override { m_doc.Wnd::Document::UpdateAllViews(nullptr); }
    void RefreshErrorList() override
    {
        if (IContainerView* container = m_doc.GetContainerView())
            container->RefreshErrorList();
    }
    void RebuildDocumentPane() override
    {
        if (IContainerView* container = m_doc.GetContainerView())
            container->RebuildDocumentPane();
    }
    void RebuildPageTree() override
    {
        if (IContainerView* container = m_doc.GetContainerView()) {
            ::RebuildPageTree(m_doc.GetFormFile(), container->GetPageTree());
            container->RebuildDocumentPane();
        }
    }
    void BuildPageTreeFromDocumentTree() override { RebuildDocumentPane(); }
    void StorePageTree() override { m_doc.storePageTree(); }
    void UpdateRenderSystem() override { m_doc.renewRenderSystem(); }
    void ReleaseRenderSystem() override { m_doc.m_renderSystem.reset(); }
    void SetSignatureState(int state) override
    {
        if (IFormView* view = m_doc.GetFormView())
            view->SetSignatureState(state);
    }
    void DestroyActiveEditor() override { m_doc.destroyActiveEditor(); }
    void AfterOpen() override
    {
        if (IFormView* view = m_doc.GetFormView())
            view->AfterFormOpen();
    }
    CUnicodeString DefaultTitle() override
    {
        QString title;
        if (Wnd::SingleDocTemplate* docTemplate = m_doc.GetDocTemplate())
            title = docTemplate->GetDocString(Wnd::SingleDocTemplate::docName);
        return FromQt(title.isEmpty() ? Wnd::LoadString(kUntitled) : title);
    }

private:
    CPaperlyDoc& m_doc;
};

CPaperlyDoc::CPaperlyDoc() : CPaperlyDoc(GetPaperlyApp() ? &GetPaperlyApp()->GetSigningComponent() : nullptr) {}

CPaperlyDoc::CPaperlyDoc(CDSCDllWraper* signing)
    : CDocumentCore(signing), m_viewSteps(std::make_unique<CViewSteps>(*this))
{
    SetViews(m_viewSteps.get());
    On(ID_FILE_SAVE, [this] { OnFileSave(); });
}

CPaperlyDoc::~CPaperlyDoc()
{
    // The renderer refers to the document.
    m_renderSystem.reset();
    SetViews(nullptr);
}

std::unique_ptr<Wnd::SingleDocTemplate> CPaperlyDoc::MakeTemplate(Wnd::SingleDocTemplate::FrameMaker makeFrame)
{
    return std::make_unique<Wnd::SingleDocTemplate>(
        IDR_PAPERLY_DOCUMENT, [] { return std::make_unique<CPaperlyDoc>(); }, std::move(makeFrame));
}

// ---------------------------------------------------------------- the library's slots

QString CPaperlyDoc::GetTitle() const
{
    return ToQt(CDocumentCore::GetTitle());
}

QString CPaperlyDoc::GetPathName() const
{
    return ToQt(CDocumentCore::GetPathName());
}

void CPaperlyDoc::SetTitle(const CUnicodeString& title)
{
    Wnd::Document::SetTitle(ToQt(title));
}

void CPaperlyDoc::SetPathName(const CUnicodeString& path)
{
    Wnd::Document::SetPathName(ToQt(path));
}

void CPaperlyDoc::StoreTitle(const QString& title)
{
    CDocumentCore::SetTitle(FromQt(title));
}

void CPaperlyDoc::StorePathName(const QString& path)
{
    CDocumentCore::SetPathName(FromQt(path));
    UpdateModifiedFlag();
}

bool CPaperlyDoc::IsModified()
{
    UpdateModifiedFlag();
    return Wnd::Document::IsModified();
}

void CPaperlyDoc::SetModifiedFlag(bool modified)
{
    Wnd::Document::SetModifiedFlag(modified);
}

void CPaperlyDoc::UpdateModifiedFlag()
{
    Wnd::Document::SetModifiedFlag(IsDocumentModified(GetFormFile(), CDocumentCore::GetPathName()));
}

void CPaperlyDoc::DeleteContents()
{
    if (m_renderSystem) {
        m_renderSystem.reset();
        if (IFormView* view = GetFormView())
            view->OnPageReset();
    }
    CDocumentCore::DeleteContents();
}

bool CPaperlyDoc::OnOpenDocument(const QString& path)
{
    return CDocumentCore::OnOpenDocument(FromQt(path));
}

// ---------------------------------------------------------------- views and the renderer

IContainerView* CPaperlyDoc::GetContainerView() const
{
    const std::vector<Wnd::View*>& views = Wnd::Document::Views();
    if (views.empty())
        return nullptr;
    if (!NOBJ_ASSERT(views.front() != nullptr))
        return nullptr;
    return dynamic_cast<IContainerView*>(views.front());
}

IFormView* CPaperlyDoc::GetFormView() const
{
    IContainerView* container = GetContainerView();
    return container ? container->GetFormView() : nullptr;
}

bool CPaperlyDoc::currentPage(CPageDef*& pageDef, ILayout*& layout)
{
    CFormFile& form = GetFormFile();
    return FormPageOf(form, form.GetCurrentPage(), pageDef, layout);
}

CRenderSystem* CPaperlyDoc::CreateRenderSystem()
{
    CPageDef* pageDef = nullptr;
    ILayout* layout = nullptr;
    currentPage(pageDef, layout);
    return new CFormRenderSystem(this, pageDef ? pageDef->GetImageSource() : nullptr, layout, GetFormView());
}

void CPaperlyDoc::renewRenderSystem()
{
    m_renderSystem.reset();
    IFormView* view = GetFormView();
    if (view)
        view->OnPageReset();
    CPageDef* pageDef = nullptr;
    ILayout* layout = nullptr;
    if (currentPage(pageDef, layout) && pageDef->GetImageSource() && layout) {
        m_renderSystem.reset(CreateRenderSystem());
        if (NOBJ_ASSERT(m_renderSystem != nullptr))
            m_renderSystem->CreatePresentations();
    }
    if (view) {
        view->UpdateZoom();
        view->OnPageReset();
    }
}

void CPaperlyDoc::storePageTree()
{
    if (IContainerView* container = GetContainerView())
        ::StorePageTree(GetFormFile(), container->GetPageTree());
}

void CPaperlyDoc::destroyActiveEditor()
{
    if (IFormView* view = GetFormView(); view && view->HasActiveEditor())
        view->DestroyActiveEditor();
}

void CPaperlyDoc::SetCurrentPage(int index, bool selectInTree)
{
    CFormFile& form = GetFormFile();
    if (index == form.GetCurrentPage())
        return;
    form.SetCurrentPage(index);
    if (selectInTree)
        if (IContainerView* container = GetContainerView())
            container->GetPageTree().SelectItemByPageIndex(index);
    UpdateRenderSystem();
    Wnd::Document::UpdateAllViews(nullptr);
    if (IFormView* view = GetFormView())
        view->UpdateFieldPropertiesSheet();
}

void CPaperlyDoc::ClearForm()
{
    if (NObj::MessageBoxW(MSG_QW_CLEAR_FORM_DATA_PROMPT, NObj::mbYesNo | NObj::mbIconQuestion) != NObj::idYes)
        return;
    SetMode(CFormFile::modeDefinition);
    SetMode(CFormFile::modeFilling);
    UpdateRenderSystem();
    Wnd::Document::UpdateAllViews(nullptr);
}
