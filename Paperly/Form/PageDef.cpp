/*
 * Builds and edits form pages: a template page joins a layout, an image source and one undo stack,
 * while a document page holds a layout copied from a template with its values cleared. Attach
 * expects an empty page and Release empties it, so each change of image or definition releases
 * before it attaches again. A bound page keeps the PTD text as the source of its fields and image:
 * BindToPtd stores the text, and UpdateFromPtd parses it and merges the result into the layout
 * already there. Modification is tracked in two places, a flag for the page's own properties and
 * the undo stack for layout and image. WritePageDefXml turns the joined state into package markup.
 */
#include "PageDef.h"

#include "FormBlockBase.h"
#include "FormFile.h"
#include "FormLayout.h"
#include "ImageServices.h"
#include "LayoutVersion.h"
#include "MPTDNames.h"
#include "PTDParser.h"
#include "ShellLayoutSupport.h"
#include "xmlSup.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "TempFile.h"

#include <optional>
#include <string>

using NObj::CPtr;
using NObj::CUnicodeString;

NObj::CMessage MSG_QW_FAILED_TO_REPLACE_IMAGE(
    u"MSG_QW_FAILED_TO_REPLACE_IMAGE", 0,
    u"Could not change image source. The new image file may have an incorrect format.");

namespace {

CPtr<IShellLayoutSupport> LayoutSupport()
{
    return NObj::CreateObject<IShellLayoutSupport>(u"ShellLayoutSupport");
}

CUnicodeString Decimal(int value)
{
    return NObj::UnicodeStr(value);
}

CUnicodeString HexBytes(const CImageBytes& bytes)
{
    // The high half of a byte gives the first digit: 0x3C is written as "3C", digits[3] then
    // digits[12].
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text(size_t(bytes.Size()) * 2, u'0');
    for (int i = 0; i < bytes.Size(); ++i) {
        text[2 * size_t(i)] = digits[bytes[i] >> 4];
        text[2 * size_t(i) + 1] = digits[bytes[i] & 0x0F];
    }
    return CUnicodeString(text.data(), int(text.size()));
}

// The one page of an image file whose preparation keeps its size and
// resolution (square, as prepared pages are); none for any other file.
std::optional<CFilePageInfo> PlainPageOf(const CUnicodeString& path)
{
    NObj::CArray<CFilePageInfo> pages;
    try {
        ImageManager::CreateFacade()->GetFilePages(path, pages, 0);
    } catch (NObj::CException* e) {
        // A file the facade cannot list is no error here: the exception is consumed and
        // OpenPageImage goes on to load the file itself.
        e->Delete();
        return std::nullopt;
    }
    if (pages.Size() != 1 || pages[0].pdf)
        return std::nullopt;
    const CFilePageInfo& page = pages[0];
    // Both resolutions must agree, so a page of 300 by 300 passes and one of 204 by 196 does not,
    // and is loaded in full instead.
    if (page.width <= 0 || page.height <= 0 || page.xResolution <= 0 || page.xResolution != page.yResolution)
        return std::nullopt;
    return page;
}

} // namespace

CPtr<CImageSource> OpenPageImage(const CUnicodeString& path, int kind)
{
    NOBJ_ASSERT(kind == PTD_IMAGE_TIFF || kind == PTD_IMAGE_EMF);
    CPtr<CImageSource> source(new CImageSource);
    // A raster image ends in one of three states: pending with only its size known, loaded as a
    // document, or marked unreadable. None of them raises an error here, so a form with a bad
    // raster image still opens.
    if (kind == PTD_IMAGE_TIFF) {
        // A plain page is read when it is first shown or printed: opening
        // the form reads only its size.
        if (const std::optional<CFilePageInfo> page = PlainPageOf(path)) {
            source->SetPendingImage(path, *page);
            return source;
        }
        if (const CPtr<IImageDocument> document = LoadImageDocument(path))
            source->SetImageDocument(document, path);
        else
            source->SetUnreadableImage(path);
        return source;
    }
    if (std::unique_ptr<CMetafile> metafile = CMetafile::Open(path)) {
        source->SetMetafile(std::move(metafile), path);
        return source;
    }
    // No source has taken the file over at this point, so it is deleted before the check raises
    // its error.
    NObj::TempFile::Delete(path);
    NObj::GenerateCheck(ERR_QW_CANT_SERIALIZE_IMAGE_SOURCE);
    return nullptr;
}

NObj::CSize PageSizeOf(const CImageSource& source)
{
    // 210 x 297 mm at 300 dpi.
    static_assert(FORM_RESOLUTION == 300);
    // A4 in pixels: 210 / 25.4 * 300 is 2480.3 and 297 / 25.4 * 300 is 3507.9, rounded to 2480 and
    // 3508. The assertion stops the build if FORM_RESOLUTION changes without these numbers.
    if (source.GetKind() == IImageSource::kindNone)
        return NObj::CSize(2480, 3508);
    int width = 0, height = 0;
    source.GetSize(width, height);
    return NObj::CSize(width, height);
}

int PageResolutionOf(const CImageSource& source)
{
    return source.GetKind() == IImageSource::kindNone ? FORM_RESOLUTION : source.GetResolution();
}

IUndoable* LayoutUndoable(ILayout* layout)
{
    IUndoable* undoable = dynamic_cast<IUndoable*>(layout);
    NOBJ_ASSERT(undoable != nullptr);
    return undoable;
}

CPtr<ILayout> CreatePageLayout(NObj::CSize size, int resolution)
{
    CPtr<ILayout> layout = LayoutSupport()->CreateLayout(size, resolution);
    NOBJ_ASSERT(layout != nullptr);
    SetLayoutVersion(CURRENT_LAYOUT_VERSION);
    layout->m_layoutVersion = CURRENT_LAYOUT_VERSION;
    return layout;
}

void CPageDef::Attach(ILayout* layout, CImageSource* imageSource, const CUnicodeString& imagePath)
{
    // A page that still holds a layout or image must go through Release first. Sharing one stack
    // keeps edits of the fields and of the image in a single undo order.
    NOBJ_ASSERT(!m_layout && !m_imageSource);
    NOBJ_ASSERT(layout != nullptr && imageSource != nullptr);
    m_layout = layout;
    m_imageSource = imageSource;
    m_imagePath = imagePath;
    m_undoStack = NObj::CreateObject<IUndoStack>(u"UndoStack");
    LayoutUndoable(layout)->SetUndoStack(m_undoStack);
    imageSource->SetUndoStack(m_undoStack);
}

void CPageDef::Release()
{
    // Layout, image and stack are either all present or all absent, which the assertions check.
    // Name, occurrence limits, PTD text and paths survive, so the page can be attached again.
    m_modified = 0;
    if (m_layout) {
        NOBJ_ASSERT(m_imageSource && m_undoStack);
        m_undoStack->Clear();
    } else {
        NOBJ_ASSERT(!m_imageSource && !m_undoStack);
    }
    m_imageSource = nullptr;
    m_layout = nullptr;
    m_undoStack = nullptr;
}

void CPageDef::markModified()
{
    // Without an undo stack the page is not attached yet, and setting its properties counts as
    // building it, not as changing it.
    if (m_undoStack)
        m_modified = 1;
}

void CPageDef::ClearModified()
{
    // IsModified answers true if either the flag or the stack says so, hence both are reset.
    m_modified = 0;
    if (m_undoStack)
        m_undoStack->MarkSaved();
}

void CPageDef::SetName(const CUnicodeString& name)
{
    if (m_name == name)
        return;
    markModified();
    m_name = name;
}

void CPageDef::SetMinOccur(int value)
{
    if (m_minOccur == value)
        return;
    markModified();
    m_minOccur = value;
}

void CPageDef::SetMaxOccur(int value)
{
    if (m_maxOccur == value)
        return;
    markModified();
    m_maxOccur = value;
}

void CPageDef::SetDefOccur(int value)
{
    if (m_defOccur == value)
        return;
    markModified();
    m_defOccur = value;
}

void CPageDef::BindToPtd(const CUnicodeString& ptdText)
{
    NOBJ_ASSERT(!ptdText.IsEmpty());
    // The identifiers are those of the layout as it is now; without a layout the list stays empty.
    // No field is changed here: that is left to UpdateFromPtd.
    m_fieldIds.DeleteAll();
    m_ptdText = ptdText;
    m_boundToPtd = 1;
    if (!m_layout)
        return;
    IBlocks* blocks = m_layout->GetBlocks();
    for (int i = 0; i < blocks->Size(); ++i)
        m_fieldIds.Add(int32_t(blocks->GetAt(i)->GetId()));
}

CUnicodeString CPageDef::GetPtdFormDefId() const
{
    return GetPTDAttribute(m_ptdText, CUnicodeString(u"Form"), CUnicodeString(u"FormDefId"));
}

void CPageDef::UpdateFromPtd()
{
    NOBJ_ASSERT(IsBoundToPtd() && m_layout);
    // Keeps the layout alive through Release below, which drops the page's own reference.
    const CPtr<ILayout> current = m_layout;
    // The merge must not be recorded as undoable steps; Attach at the end gives the layout a new
    // stack.
    LayoutUndoable(current)->SetUndoStack(nullptr);

    PTDParser parser;
    parser.LoadXml(m_ptdText);
    CUnicodeString imagePath;
    int kind = -1;
    parser.GetPageImage(imagePath, kind);
    const CPtr<CImageSource> source = OpenPageImage(imagePath, kind);
    // Taken before the image's resolution is changed, because the fresh layout starts at the
    // definition's resolution and is converted as a whole afterwards.
    const NObj::CSize size = PageSizeOf(*source);
    // A page image still unread is read only when its resolution changes.
    if (source->GetKind() == IImageSource::kindImageDocument && source->GetResolution() != current->GetResolution())
        if (IImageDocument* document = source->GetImageDocument())
            ChangeImageResolution(document, current->GetResolution());

    // The definition is read into a separate layout, so an error in it leaves the fields of the
    // current one as they were. Converting the fresh layout before the merge puts its boxes in the
    // current layout's units.
    const CPtr<ILayout> fresh = CreatePageLayout(size, parser.GetResolution());
    parser.ReadBlocks(fresh);
    fresh->ChangeResolution(current->GetResolution());

    const CPtr<IShellLayoutSupport> support = LayoutSupport();
    IBlocks* blocks = current->GetBlocks();
    IBlocks* freshBlocks = fresh->GetBlocks();
    // Rebuilt in the order of the definition. Example: the page has fields 5 and 7 and the
    // definition has 7 and 9. Field 7 is updated in place, 9 is appended, 5 stays with identifier
    // 0, and the list becomes 7, 9.
    m_fieldIds.DeleteAll();
    for (int i = 0; i < freshBlocks->Size(); ++i) {
        IBlock* field = freshBlocks->GetAt(i);
        IBlock* existing = nullptr;
        for (int j = 0; j < blocks->Size() && !existing; ++j)
            if (blocks->GetAt(j)->GetId() == field->GetId())
                existing = blocks->GetAt(j);
        if (existing) {
            // The definition comes from the PTD; what the user named and
            // flagged stays.
            const CPtr<IBlock> kept = support->CreateBlock(existing->GetKind(), nullptr);
            // The second copy overwrites the existing field, so its former state is saved in kept
            // first and CopyFrom then brings back the user's part. Working in place keeps the
            // field's position among the blocks.
            NObj::CopyObject(existing, kept);
            NObj::CopyObject(field, existing);
            existing->CopyFrom(kept);
        } else {
            // The name must be chosen against the current page's blocks, since the fresh layout
            // does not know the names in use there.
            field->SetName(blocks->MakeUniqueName(field->GetKind()));
            blocks->InsertCopy(field, blocks->Size());
        }
        m_fieldIds.Add(int32_t(field->GetId()));
    }
    // Fields the definition no longer has are not deleted, only unbound by identifier 0. The list
    // holds signed numbers, so each is cast back to unsigned before it is compared.
    for (int j = 0; j < blocks->Size(); ++j) {
        IBlock* field = blocks->GetAt(j);
        bool bound = false;
        for (int32_t id : m_fieldIds)
            bound = bound || uint32_t(id) == field->GetId();
        if (!bound)
            field->SetId(0);
    }

    // Attach asserts an empty page. The local references keep the layout and the new source alive
    // across the release, and resizing comes before the new stack so that it is not recorded
    // there.
    Release();
    if (current->GetPageSize() != fresh->GetPageSize())
        current->SetPageSize(fresh->GetPageSize());
    Attach(current, source, imagePath);
}

void CPageDef::RebindToPtd(const CUnicodeString& path)
{
    NOBJ_ASSERT(IsBoundToPtd());
    // A copy, because BindToPtd overwrites m_ptdText and the handler needs the old text to restore
    // the page.
    const CUnicodeString previous = m_ptdText;
    try {
        PTDParser parser;
        parser.Load(path);
        BindToPtd(parser.GetXml());
        UpdateFromPtd();
        // Set last, so after a failure the page still names the file of its previous definition.
        m_sourcePath = path;
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
        BindToPtd(previous);
        UpdateFromPtd();
    }
}

void CPageDef::ReplaceImage(const CUnicodeString& path)
{
    NOBJ_ASSERT(!IsBoundToPtd() && m_layout);
    try {
        const CPtr<IImageDocument> document = LoadImageDocument(path);
        if (!document) {
            NObj::MessageBoxW(MSG_QW_FAILED_TO_REPLACE_IMAGE, NObj::mbOk | NObj::mbIconExclamation);
            return;
        }
        // Loading and converting come before Release, so an image that fails here leaves the page
        // attached as it was. The page size is read from the converted image, and thus is in the
        // layout's resolution.
        ChangeImageResolution(document, m_layout->GetResolution());
        const CPtr<ILayout> layout = m_layout;
        Release();
        const CPtr<IImage> image = document->GetImage();
        const NObj::CSize size(image->GetWidth(), image->GetHeight());
        if (layout->GetPageSize() != size)
            layout->SetPageSize(size);
        const CPtr<CImageSource> source(new CImageSource);
        source->SetImageDocument(document, path);
        LayoutUndoable(layout)->SetUndoStack(nullptr);
        Attach(layout, source, path);
        m_sourcePath = path;
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
    }
}

void CPageDef::ClearFieldValues()
{
    if (!m_layout)
        return;
    IBlocks* blocks = m_layout->GetBlocks();
    for (int i = 0; i < blocks->Size(); ++i)
        blocks->GetAt(i)->ClearValue();
}

CUnicodeString CPageDef::WritePageDefXml() const
{
    NOBJ_ASSERT(m_layout && m_imageSource);
    CXmlAttributes occurrences;
    occurrences.Add(CXmlAttribute{Mptd::DefOccur, Decimal(m_defOccur)});
    occurrences.Add(CXmlAttribute{Mptd::MinOccur, Decimal(m_minOccur)});
    occurrences.Add(CXmlAttribute{Mptd::MaxOccur, Decimal(m_maxOccur)});
    CUnicodeString xml = XmlOpenTagWithAttributes(Mptd::PageDef, occurrences, true);

    const bool bound = IsBoundToPtd();
    xml += XmlOpenTagWithAttribute(
        Mptd::PageLayoutDef, CXmlAttribute{Mptd::LayoutType, bound ? Mptd::LayoutTypePtd : Mptd::LayoutTypeImage},
        true);
    if (bound) {
        // The definition is XML itself: it goes in as it is.
        xml += XmlOpenTag(Mptd::PTDDef, true) + m_ptdText + XmlCloseTag(Mptd::PTDDef, true);
    } else {
        // An unreadable image is written too, from the content of its file. TiffSize counts bytes,
        // not digits: 3 bytes give a size of 3 and a text of 6 digits.
        NOBJ_ASSERT(m_imageSource->GetKind() == IImageSource::kindImageDocument || m_imageSource->IsUnreadable());
        CImageBytes bytes;
        m_imageSource->GetFileContent(bytes);
        xml += XmlTextElementWithAttribute(Mptd::TiffImage, CXmlAttribute{Mptd::TiffSize, Decimal(bytes.Size())},
                                           HexBytes(bytes));
    }
    xml += XmlCloseTag(Mptd::PageLayoutDef, true);

    CXmlAttributes data;
    data.Add(CXmlAttribute{Mptd::Name, m_name});
    data.Add(CXmlAttribute{Mptd::IsBoundToPTD, NObj::UnicodeStr(bound)});
    if (bound)
        data.Add(CXmlAttribute{Mptd::ReferedPTD, GetPtdFormDefId()});
    xml += XmlOpenTagWithAttributes(Mptd::PageDataDef, data, true);
    xml += m_layout->GetFieldDataDefsXml();
    // The format for new fields belongs to CFormLayout and not to the ILayout interface, so a page
    // can be written only with that kind of layout.
    const CFormLayout* formLayout = dynamic_cast<const CFormLayout*>(m_layout.Get());
    NOBJ_ASSERT(formLayout != nullptr);
    xml += XmlOpenTag(Mptd::NewFieldsFormat, true) + XmlTextFormat(formLayout) +
           XmlTextElement(Mptd::HorizontalAlignment, HorizontalAlignmentName(formLayout)) +
           XmlTextElement(Mptd::VerticalAlignment, VerticalAlignmentName(formLayout)) +
           XmlCloseTag(Mptd::NewFieldsFormat, true);
    xml += XmlCloseTag(Mptd::PageDataDef, true);
    return xml + XmlCloseTag(Mptd::PageDef, true);
}

void CDocumentPage::SetLayout(ILayout* layout)
{
    NOBJ_ASSERT(layout != nullptr);
    // The layout passed in may be the one this page already holds; without this reference Detach
    // could destroy it before it is stored again.
    const CPtr<ILayout> keep(layout);
    Detach();
    m_layout = keep;
    m_undoStack = NObj::CreateObject<IUndoStack>(u"UndoStack");
    LayoutUndoable(layout)->SetUndoStack(m_undoStack);
}

void CDocumentPage::Detach()
{
    m_blank = false;
    if (m_layout) {
        if (m_undoStack)
            m_undoStack->Clear();
        // Copies of a page share the layout. Its link to the stack is cut only when this page
        // holds the last reference; otherwise the layout keeps it for the other holders, though
        // the stack has been emptied for them as well.
        if (m_layout->RefCount() < 2)
            LayoutUndoable(m_layout)->SetUndoStack(nullptr);
    } else {
        NOBJ_ASSERT(!m_undoStack);
    }
    m_layout = nullptr;
    m_undoStack = nullptr;
}

void CDocumentPage::ClearModified()
{
    m_modified = 0;
    if (m_undoStack)
        m_undoStack->MarkSaved();
}

bool CDocumentPage::IsBlank() const
{
    // An unmodified stack is not enough: after an edit and a save IsModified is false, but CanUndo
    // still shows that the page was worked on. CanRedo does the same for an edit that was undone.
    return m_blank && m_layout && m_undoStack && !m_modified && !m_undoStack->IsModified() &&
           !m_undoStack->CanUndo() && !m_undoStack->CanRedo();
}

CDocumentPage MakeDocumentPage(const CPageDefs& pageDefs, int index)
{
    NOBJ_ASSERT(index >= 0 && index < pageDefs.Size() && pageDefs[index].GetLayout());
    const CPtr<NObj::IObject> copy = NObj::DuplicateObject(pageDefs[index].GetLayout());
    const CPtr<ILayout> layout(dynamic_cast<ILayout*>(copy.Get()));
    NOBJ_ASSERT(layout != nullptr);
    // Values are cleared before SetLayout supplies the new stack, so the clearing is not on it and
    // the page can count as blank.
    IBlocks* blocks = layout->GetBlocks();
    for (int i = 0; i < blocks->Size(); ++i)
        blocks->GetAt(i)->ClearValue();
    CDocumentPage page;
    page.SetPageDefIndex(index);
    page.SetLayout(layout);
    // Must follow SetLayout, whose call to Detach resets the flag.
    page.m_blank = true;
    return page;
}
