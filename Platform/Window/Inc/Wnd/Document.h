#pragma once
// Documents and the single-document template: one document, one frame with
// its views. A document routes commands after the view that holds it.

#include "Wnd/Commands.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Wnd {

class FrameWindow;
class SingleDocTemplate;
class View;

class Document : public CommandTarget {
public:
    Document() = default;
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    virtual QString GetTitle() const { return m_title; }
    // The frame's caption follows.
    void SetTitle(const QString& title);
    virtual QString GetPathName() const { return m_path; }
    // Also makes the file name the title.
    void SetPathName(const QString& path);

    virtual bool IsModified() { return m_modified; }
    virtual void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // Contents deleted, path emptied, modified flag cleared.
    virtual bool OnNewDocument();
    // The base deletes the contents and clears the modified flag.
    virtual bool OnOpenDocument(const QString& path);
    // The base clears the modified flag.
    virtual bool OnSaveDocument(const QString& path);
    virtual void DeleteContents() {}
    // Asks whether to save a modified document; false when the user cancelled
    // or saving failed.
    virtual bool SaveModified();
    // Saves under path; an empty path asks for one. False when nothing was saved.
    virtual bool DoSave(const QString& path, bool replace = true);
    virtual bool DoFileSave();

    // Views in the order they were added.
    const std::vector<View*>& Views() const { return m_views; }
    void AddView(View* view);
    void RemoveView(View* view);
    // Every view but sender, in view order.
    void UpdateAllViews(View* sender, long hint = 0, void* hintObject = nullptr);

    SingleDocTemplate* GetDocTemplate() const { return m_template; }

protected:
    // Where the title and path are kept. A document that keeps them itself
    // overrides these with the two getters, so that every reader sees one copy.
    virtual void StoreTitle(const QString& title) { m_title = title; }
    virtual void StorePathName(const QString& path) { m_path = path; }

private:
    friend class SingleDocTemplate;
    // The file's name, or the title before the document has a file.
    QString shownName() const;

    QString m_title;
    QString m_path;
    bool m_modified = false;
    std::vector<View*> m_views;
    SingleDocTemplate* m_template = nullptr;
};

class SingleDocTemplate {
public:
    enum DocString { windowTitle = 0, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    using DocumentMaker = std::function<std::unique_ptr<Document>()>;
    // Makes the frame with its views over the document; the template shows it.
    using FrameMaker = std::function<FrameWindow*(Document& document)>;

    // resourceId names the string whose "\n"-separated fields are the doc strings.
    SingleDocTemplate(int resourceId, DocumentMaker makeDocument, FrameMaker makeFrame);
    ~SingleDocTemplate();
    SingleDocTemplate(const SingleDocTemplate&) = delete;
    SingleDocTemplate& operator=(const SingleDocTemplate&) = delete;

    QString GetDocString(int index) const;
    // The document's name string, or the untitled text without one.
    void SetDefaultTitle(Document& document) const;

    // An empty path makes a new document. The open document stays when its
    // SaveModified answers false, and also when opening fails without having
    // touched it. Null when nothing was opened.
    Document* OpenDocumentFile(const QString& path, bool makeVisible = true);

    Document* GetDocument() const { return m_document.get(); }
    FrameWindow* GetFrame() const;
    // Destroys frame and document (the program's exit).
    void CloseAll();

private:
    int m_resourceId;
    DocumentMaker m_makeDocument;
    FrameMaker m_makeFrame;
    std::unique_ptr<Document> m_document;
    QPointer<FrameWindow> m_frame;
};

} // namespace Wnd
