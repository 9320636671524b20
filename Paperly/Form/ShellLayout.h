#pragma once
// One page layout: page size in pixels, their resolution, the fields, named
// properties and an attribute word kept for the caller.

#include "Layout.h"
#include "NotifyImpl.h"
#include "PropertySetImpl.h"
#include "ShellBlocks.h"
#include "Undo.h"

#include <cstdint>

// The markers around a layout's record in the form stream.
constexpr uint32_t LAYOUT_STREAM_START = 0x47F78A43;
constexpr uint32_t LAYOUT_STREAM_END = 0xB80875BC;

class CShellLayout : public ILayout,
                     public CNotifySourceImpl<INotifySource<ILayoutNotification>>,
                     public CUndoableImpl,
                     public CPropertySetImpl {
public:
    CShellLayout();
    ~CShellLayout() override;

    IBlocks* GetBlocks() override { return m_blocks; }
    CShellBlocks* GetShellBlocks() const { return m_blocks; }
    NObj::CSize GetPageSize() const override { return NObj::CSize(m_width, m_height); }
    // A size of 0 or less is an internal error; the fields are not touched.
    void SetPageSize(NObj::CSize size) override;
    int GetResolution() const override { return m_resolution; }
    void SetResolution(int resolution) override;
    // Values scale to the nearest integer, halves up. Every field must have
    // exactly one box; nothing changes when one has not.
    void ChangeResolution(int resolution) override;
    NObj::CUnicodeString GetFieldDataDefsXml() const override;
    NObj::CUnicodeString GetFieldsXml() const override;
    void SerializeState(NObj::CArchive& archive) override;

    // Passes the stack on to the fields.
    void SetUndoStack(IUndoStack* stack) override;
    // The layout's record; loading needs a layout without undo stack and sinks.
    void Serialize(NObj::CArchive& archive) override;

    // A snapshot of the state, unless the last undo event already is one.
    void RecordUndoSnapshot();
    void NotifyLayoutChanged() { Notify(&ILayoutNotification::OnLayoutChanged, static_cast<ILayout*>(this)); }

protected:
    // The format for new fields, where the layout has one.
    virtual void SerializeNewFieldFormat(NObj::CArchive&) {}

private:
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_resolution = 300;
    NObj::CPtr<CShellBlocks> m_blocks;
};

// The page size as it was; later resizes of the same layout merge into it.
class CLayoutResizeUndoEvent : public IUndoEvent {
public:
    explicit CLayoutResizeUndoEvent(CShellLayout* layout) : m_layout(layout), m_size(layout->GetPageSize()) {}
    void Apply() override { m_layout->SetPageSize(m_size); }
    bool Merge(IUndoEvent* later, bool continuesGroup, IUndoEvent*& merged) override;

private:
    NObj::CPtr<CShellLayout> m_layout;
    NObj::CSize m_size;
};
