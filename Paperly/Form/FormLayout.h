#pragma once
// The layout every page has (class name "Layout"): a layout with the text
// format that new fields of the page take.

#include "FormatInfoImpl.h"
#include "ShellLayout.h"

class CFormLayout : public CShellLayout, public CFormatInfoImpl {
public:
    // A format change is recorded as a layout snapshot and announced.
    void BeginChange() override { RecordUndoSnapshot(); }
    void EndChange() override { NotifyLayoutChanged(); }

    void Serialize(NObj::CArchive& archive) override { CShellLayout::Serialize(archive); }

protected:
    void SerializeNewFieldFormat(NObj::CArchive& archive) override { SerializeFormat(archive); }
};
