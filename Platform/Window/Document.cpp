#include "Wnd/Document.h"

#include "Wnd/Application.h"
#include "Wnd/FileDialog.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/MessageBox.h"
#include "Wnd/View.h"

#include <QFileInfo>

#include <algorithm>

namespace Wnd {

namespace {
// The window library's strings the base uses.
constexpr int kUntitled = 0xF003;      // "Untitled"
constexpr int kAskToSave = 0xF103;     // "Save changes to %1?"
constexpr int kSaveAsCaption = 0xF001; // "Save As"
} // namespace

Document::~Document()
{
    for (View* view : m_views)
        view->m_document = nullptr;
}

void Document::SetTitle(const QString& title)
{
    StoreTitle(title);
    if (m_template)
        if (FrameWindow* frame = m_template->GetFrame())
            frame->OnUpdateFrameTitle();
}

void Document::SetPathName(const QString& path)
{
    StorePathName(path);
    SetTitle(QFileInfo(path).fileName());
}

bool Document::OnNewDocument()
{
    DeleteContents();
    // The title stays: the template gave the new document its own.
    StorePathName(QString());
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString&)
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString&)
{
    SetModifiedFlag(false);
    return true;
}

QString Document::shownName() const
{
    const QString path = GetPathName();
    return path.isEmpty() ? GetTitle() : QFileInfo(path).fileName();
}

bool Document::SaveModified()
{
    if (!IsModified())
        return true;
    QString name = shownName();
    if (name.isEmpty())
        name = LoadString(kUntitled);
    switch (ShowMessage(LoadString(kAskToSave).replace(QLatin1String("%1"), name), mbYesNoCancel | mbIconExclamation)) {
    case idCancel:
        return false;
    case idYes:
        return DoFileSave();
    default:
        return true;
    }
}

bool Document::DoSave(const QString& path, bool replace)
{
    QString target = path;
    if (target.isEmpty()) {
        FileDialogRequest request;
        request.caption = LoadString(kSaveAsCaption);
        request.fileName = shownName();
        if (m_template) {
            const QString extension = m_template->GetDocString(SingleDocTemplate::filterExt);
            if (!extension.isEmpty()) {
                request.defaultSuffix = extension.mid(extension.startsWith('.') ? 1 : 0);
                request.nameFilters << m_template->GetDocString(SingleDocTemplate::filterName);
            }
        }
        FrameWindow* frame = m_template ? m_template->GetFrame() : nullptr;
        if (!AskSaveFile(frame, request, target))
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    if (replace)
        SetPathName(target);
    return true;
}

bool Document::DoFileSave()
{
    const QString path = GetPathName();
    const bool writable = !path.isEmpty() && (!QFileInfo::exists(path) || QFileInfo(path).isWritable());
    return DoSave(writable ? path : QString());
}

void Document::AddView(View* view)
{
    if (view->m_document == this)
        return;
    if (view->m_document)
        view->m_document->RemoveView(view);
    m_views.push_back(view);
    view->m_document = this;
}

void Document::RemoveView(View* view)
{
    if (view->m_document != this)
        return;
    std::erase(m_views, view);
    view->m_document = nullptr;
}

void Document::UpdateAllViews(View* sender, long hint, void* hintObject)
{
    // Copied: a view may be removed while the views update.
    const std::vector<View*> views = m_views;
    for (View* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
}

SingleDocTemplate::SingleDocTemplate(int resourceId, DocumentMaker makeDocument, FrameMaker makeFrame)
    : m_resourceId(resourceId), m_makeDocument(std::move(makeDocument)), m_makeFrame(std::move(makeFrame))
{
}

SingleDocTemplate::~SingleDocTemplate()
{
    CloseAll();
}

FrameWindow* SingleDocTemplate::GetFrame() const
{
    return m_frame.data();
}

void SingleDocTemplate::CloseAll()
{
    if (m_frame) {
        FrameWindow* frame = m_frame.data();
        m_frame.clear();
        frame->DestroyWindow();
        delete frame;
    }
    m_document.reset();
}

QString SingleDocTemplate::GetDocString(int index) const
{
    const QStringList fields = LoadString(m_resourceId).split('\n');
    return index >= 0 && index < fields.size() ? fields[index] : QString();
}

void SingleDocTemplate::SetDefaultTitle(Document& document) const
{
    QString title = GetDocString(docName);
    if (title.isEmpty())
        title = LoadString(kUntitled);
    document.SetTitle(title);
}

Document* SingleDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible)
{
    bool created = false;
    bool wasModified = false;
    if (m_document) {
        if (!m_document->SaveModified())
            return nullptr;
        wasModified = m_document->IsModified();
        // Not dirty while opening: a failed open that leaves it so left the document alone.
        m_document->SetModifiedFlag(false);
    } else {
        m_document = m_makeDocument();
        m_document->m_template = this;
        created = true;
    }
    if (!m_frame) {
        FrameWindow* frame = m_makeFrame(*m_document);
        m_frame = frame;
        frame->SetDocTemplate(this);
        created = true;
    }
    Document& document = *m_document;
    if (path.isEmpty()) {
        SetDefaultTitle(document);
        if (!document.OnNewDocument())
            return nullptr;
    } else {
        if (!document.OnOpenDocument(path)) {
            if (!created) {
                if (!document.IsModified()) {
                    document.SetModifiedFlag(wasModified);
                } else {
                    // The old contents are gone: start afresh rather than show a broken document.
                    SetDefaultTitle(document);
                    document.OnNewDocument();
                }
            }
            return nullptr;
        }
        document.SetPathName(path);
    }
    if (created)
        m_frame->InitialUpdateFrame(&document, makeVisible);
    else
        // Reopened in the same frame: the keys go back to the view, wherever the open left them.
        m_frame->FocusActiveView();
    return &document;
}

} // namespace Wnd
