#pragma once
// The choice of the scanner source: the sources in the order given, the
// current one selected when it is among them; OK only while one is
// selected, a double click chooses.

#include "DialogExt.h"

#include "PointerArray.h"
#include "UnicodeString.h"

class CTwainSourceDialog : public CDialogExt {
public:
    static constexpr int kSources = 1042;

    // sources must outlive the dialog.
    CTwainSourceDialog(const NObj::CArray<NObj::CUnicodeString>& sources, const NObj::CUnicodeString& current,
                       QWidget* parent);
    // After IDOK: the chosen source.
    const NObj::CUnicodeString& GetSelectedName() const { return m_selected; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    const NObj::CArray<NObj::CUnicodeString>& m_sources;
    NObj::CUnicodeString m_selected;
};
