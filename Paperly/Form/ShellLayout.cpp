#include "ShellLayout.h"

#include "SerializationUndoEvent.h"
#include "xmlSup.h"

#include "Archive.h"
#include "rational.h"

using namespace NObj;

namespace {

// v * to / from, to the nearest integer with halves rounded up.
int32_t scaled(int32_t value, int32_t to, int32_t from)
{
    return rational(int64_t(value) * to, from).Round();
}

CRect scaled(const CRect& rect, int32_t to, int32_t from)
{
    return CRect(scaled(rect.left, to, from), scaled(rect.top, to, from), scaled(rect.right, to, from),
                 scaled(rect.bottom, to, from));
}

CUnicodeString countedOpenTag(const char16_t* name, int count)
{
    return XmlOpenTagWithAttribute(CUnicodeString(name), CXmlAttribute{CUnicodeString(u"Count"), UnicodeStr(count)},
                                   true);
}

} // namespace

CShellLayout::CShellLayout() : m_blocks(new CShellBlocks(this)) {}

CShellLayout::~CShellLayout()
{
    // Undo events may keep the collection and its fields beyond the layout:
    // none of them may refer to it afterwards.
    m_blocks->DetachOwner();
}

void CShellLayout::SetPageSize(CSize size)
{
    if (size == GetPageSize())
        return;
    if (!NOBJ_ASSERT(size.cx > 0 && size.cy > 0))
        return;
    IUndoStack* stack = GetUndoStack();
    if (stack)
        stack->BeginGroup();
    CUndoGroupGuard group(stack);
    if (stack)
        stack->AddEvent(new CLayoutResizeUndoEvent(this));
    m_width = size.cx;
    m_height = size.cy;
    NotifyLayoutChanged();
}

void CShellLayout::SetResolution(int resolution)
{
    if (resolution == m_resolution)
        return;
    if (!NOBJ_ASSERT(resolution > 0))
        return;
    RecordUndoSnapshot();
    m_resolution = resolution;
    NotifyLayoutChanged();
}

void CShellLayout::ChangeResolution(int resolution)
{
    if (resolution == m_resolution)
        return;
    if (!NOBJ_ASSERT(resolution >= 1))
        return;
    // Everything is worked out first, so that a field without its one box
    // or a value out of range leaves the page as it was.
    const int n = m_blocks->Size();
    CArray<CRegions> boxes;
    CRegions regions;
    for (int i = 0; i < n; ++i) {
        m_blocks->GetAt(i)->GetRegions(regions);
        if (!NOBJ_ASSERT(regions.Size() == 1))
            return;
        boxes.Add(CRegions());
        boxes[i].Add(scaled(regions[0], resolution, m_resolution));
    }
    const int32_t width = scaled(m_width, resolution, m_resolution);
    const int32_t height = scaled(m_height, resolution, m_resolution);
    m_width = width;
    m_height = height;
    for (int i = 0; i < n; ++i)
        m_blocks->GetAt(i)->SetRegions(boxes[i]);
    m_resolution = resolution;
}

CUnicodeString CShellLayout::GetFieldDataDefsXml() const
{
    const int n = m_blocks->Size();
    CUnicodeString xml = countedOpenTag(u"FieldDataDefs", n);
    for (int i = 0; i < n; ++i)
        xml += m_blocks->GetBlock(i)->GetFieldDataDefXml();
    return xml + XmlCloseTag(CUnicodeString(u"FieldDataDefs"), true);
}

CUnicodeString CShellLayout::GetFieldsXml() const
{
    const int n = m_blocks->Size();
    CUnicodeString xml = countedOpenTag(u"Fields", n);
    for (int i = 0; i < n; ++i)
        xml += XmlTextElement(CUnicodeString(u"Field"), m_blocks->GetAt(i)->GetText());
    return xml + XmlCloseTag(CUnicodeString(u"Fields"), true);
}

void CShellLayout::RecordUndoSnapshot()
{
    CSerializationUndoEvent<CShellLayout>::Record(this);
}

void CShellLayout::SerializeState(CArchive& archive)
{
    if (archive.IsStoring()) {
        archive.Serialize(m_attributes);
        archive.Serialize(m_resolution);
        SerializeNewFieldFormat(archive);
        return;
    }
    // The state being replaced becomes the opposite event.
    RecordUndoSnapshot();
    archive.Serialize(m_attributes);
    archive.Serialize(m_resolution);
    SerializeNewFieldFormat(archive);
    NotifyLayoutChanged();
}

void CShellLayout::SetUndoStack(IUndoStack* stack)
{
    CUndoableImpl::SetUndoStack(stack);
    m_blocks->SetUndoStack(stack);
}

void CShellLayout::Serialize(CArchive& archive)
{
    if (archive.IsLoading())
        NOBJ_ASSERT(GetUndoStack() == nullptr && SinkCount() == 0);
    const int version = archive.SerializeVersion(0);
    if (archive.IsLoading() && version > 0)
        archive.ThrowBadVersion();
    // The markers, the size and the resolution come from the file when
    // loading: a wrong one is the file's damage.
    uint32_t marker = LAYOUT_STREAM_START;
    archive.Serialize(marker);
    if (marker != LAYOUT_STREAM_START)
        archive.ThrowBadArchive();
    SerializeProperties(archive);
    archive.Serialize(m_attributes);
    archive.Serialize(m_resolution);
    archive.Serialize(m_width);
    archive.Serialize(m_height);
    if (archive.IsLoading() && (m_resolution <= 0 || m_width <= 0 || m_height <= 0))
        archive.ThrowBadArchive();
    m_blocks->Serialize(archive);
    marker = LAYOUT_STREAM_END;
    archive.Serialize(marker);
    if (marker != LAYOUT_STREAM_END)
        archive.ThrowBadArchive();
    SerializeNewFieldFormat(archive);
}

bool CLayoutResizeUndoEvent::Merge(IUndoEvent* later, bool, IUndoEvent*& merged)
{
    auto* other = dynamic_cast<CLayoutResizeUndoEvent*>(later);
    if (!other || other->m_layout != m_layout)
        return false;
    merged = this;
    return true;
}
