#pragma once
// The zoom box: the scales its target view offers, and the one the user
// picks or types handed back to the view.

#include "ComboBoxExt.h"
#include "ScaleEntry.h"

// What the zoom box asks of its target view.
class IScaleTarget {
public:
    virtual ~IScaleTarget() = default;
    // The entries to list, in order.
    virtual void GetScaleList(NObj::CArray<CScaleEntry>& entries) = 0;
    virtual void ScaleChanged(const CScaleEntry& entry) = 0;
};

class CScaleComboBox : public CComboBoxExt {
public:
    // Editable, and off until its view turns it on.
    CScaleComboBox();

    // Asks the view for its list, keeping the text shown.
    void FillList() override;
    // A listed entry, or a typed percentage within 1 to 1000, goes to the view.
    void ApplyText(const NObj::CUnicodeString& text) override;

    const NObj::CArray<CScaleEntry>& Entries() const { return m_entries; }

protected:
    void OnDropDown() override { FillList(); }
    void OnFocusArriving() override { FillList(); }

private:
    NObj::CArray<CScaleEntry> m_entries;
};
