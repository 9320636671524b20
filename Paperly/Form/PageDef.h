#pragma once
// The pages of a form: page definitions, the template pages with their image,
// fields, occurrence limits and, for pages made from a PTD definition, the
// definition itself; and document pages, the filled copies of a definition.
// Copies of either share the layout, the image and the undo stack.

#include "ImageSource.h"
#include "Layout.h"
#include "Undo.h"

#include "Object.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>

namespace NObj {
class CArchive;
}

class CPageDef {
public:
    // Holds both and gives them one new undo stack (the image document too).
    // The page must be empty.
    void Attach(ILayout* layout, CImageSource* imageSource, const NObj::CUnicodeString& imagePath);
    // Empties the undo stack and lets layout, image and stack go.
    void Release();
    bool HasLayout() const { return m_layout != nullptr; }

    const NObj::CUnicodeString& GetName() const { return m_name; }
    void SetName(const NObj::CUnicodeString& name);
    int GetMinOccur() const { return m_minOccur; }
    int GetMaxOccur() const { return m_maxOccur; }
    int GetDefOccur() const { return m_defOccur; }
    void SetMinOccur(int value);
    void SetMaxOccur(int value);
    void SetDefOccur(int value);

    ILayout* GetLayout() const { return m_layout; }
    CImageSource* GetImageSource() const { return m_imageSource; }
    IUndoStack* GetUndoStack() const { return m_undoStack; }
    const NObj::CUnicodeString& GetImagePath() const { return m_imagePath; }
    const NObj::CUnicodeString& GetSourcePath() const { return m_sourcePath; }
    void SetSourcePath(const NObj::CUnicodeString& path) { m_sourcePath = path; }

    bool IsModified() const { return m_modified || (m_undoStack && m_undoStack->IsModified()); }
    void ClearModified();

    bool IsBoundToPtd() const { return m_boundToPtd != 0; }
    const NObj::CUnicodeString& GetPtdText() const { return m_ptdText; }
    const NObj::CArray<int32_t>& GetFieldIds() const { return m_fieldIds; }
    // Keeps the definition's text and the identifiers its fields have now.
    void BindToPtd(const NObj::CUnicodeString& ptdText);
    // FormDefId of the bound definition's Form element.
    NObj::CUnicodeString GetPtdFormDefId() const;
    // Takes the fields' definitions and the image from the bound definition,
    // keeping the fields the page already has by identifier.
    void UpdateFromPtd();
    // Binds to the definition in the file and updates from it; on a failure,
    // shown as a warning, the page is updated from its previous definition.
    void RebindToPtd(const NObj::CUnicodeString& path);
    // A warning, and nothing changes, when the image cannot be opened.
    void ReplaceImage(const NObj::CUnicodeString& path);
    void ClearFieldValues();

    // The PageDef element of a form package.
    NObj::CUnicodeString WritePageDefXml() const;
    // The page's record in the native form file.
    void Serialize(NObj::CArchive& archive);

private:
    void markModified();

    int32_t m_boundToPtd = 0;
    NObj::CUnicodeString m_name;
    NObj::CUnicodeString m_ptdText;
    NObj::CUnicodeString m_sourcePath;
    int m_minOccur = 1;
    int m_maxOccur = 1;
    int m_defOccur = 1;
    NObj::CPtr<IUndoStack> m_undoStack;
    NObj::CPtr<ILayout> m_layout;
    NObj::CPtr<CImageSource> m_imageSource;
    NObj::CUnicodeString m_imagePath;
    NObj::CArray<int32_t> m_fieldIds;
    int m_modified = 0;
};

using CPageDefs = NObj::CArray<CPageDef>;

class CDocumentPage {
public:
    // Detaches first, then holds the layout on a new undo stack.
    void SetLayout(ILayout* layout);
    void Detach();

    int GetPageDefIndex() const { return m_pageDefIndex; }
    void SetPageDefIndex(int index) { m_pageDefIndex = index; }
    ILayout* GetLayout() const { return m_layout; }
    IUndoStack* GetUndoStack() const { return m_undoStack; }

    bool IsModified() const { return m_modified || (m_undoStack && m_undoStack->IsModified()); }
    void ClearModified();
    // Made blank from its definition (MakeDocumentPage) with nothing done on
    // its undo stack since: the page a new blank page of it would be.
    bool IsBlank() const;

    // The page's record in the native form file; its layout is read against
    // the definitions read before it.
    void Serialize(NObj::CArchive& archive, const CPageDefs& pageDefs);

private:
    friend CDocumentPage MakeDocumentPage(const CPageDefs& pageDefs, int index);

    int m_pageDefIndex = -1;
    NObj::CPtr<IUndoStack> m_undoStack;
    NObj::CPtr<ILayout> m_layout;
    int m_modified = 0;
    bool m_blank = false;
};

using CDocumentPages = NObj::CArray<CDocumentPage>;

// A new page of definition index: a copy of the definition's layout with
// every value cleared, on an undo stack of its own.
CDocumentPage MakeDocumentPage(const CPageDefs& pageDefs, int index);

// A page image file of kind PTD_IMAGE_TIFF or PTD_IMAGE_EMF, a temporary file
// of ours, held by a new source. A raster image the library cannot read leaves
// the page without an image; a metafile that cannot be opened is
// ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE, and the file deleted.
NObj::CPtr<CImageSource> OpenPageImage(const NObj::CUnicodeString& path, int kind);
// What a page is laid out at: its image's size and resolution, or, for a page
// without an image, an A4 page at the form resolution.
NObj::CSize PageSizeOf(const CImageSource& source);
int PageResolutionOf(const CImageSource& source);
// The undo side of a layout.
IUndoable* LayoutUndoable(ILayout* layout);
// A new layout from the layout support, at the layout version a page is
// written with.
NObj::CPtr<ILayout> CreatePageLayout(NObj::CSize size, int resolution);
