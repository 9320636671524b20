#pragma once
// The system's toolbars and the main frame's rebar: a toolbar made once from
// the resource of its id; a rebar that saves and restores its bands' order,
// widths, visibility and rows as settings.

#include "Setup.h"
#include "UnicodeString.h"

#include "Wnd/ReBar.h"
#include "Wnd/ToolBar.h"

class CToolBarExt : public Wnd::ToolBar {
public:
    CToolBarExt() : ToolBar(0) {}
    // Creating twice or with id 0 is an internal error, and so is a missing
    // toolbar resource.
    void Create(int id, QWidget* parent);
    virtual int GetResourceId() const { return m_created; }

protected:
    // Hidden buttons are ignored; the focus leaves a control on the bar first.
    void OnButtonCommand(int command) override;

private:
    int m_created = 0;
};

// The stored state of one band.
struct CRebarBandPosition {
    int id = 0;
    int width = 0;
    int visible = 1;
    int newRow = 0;
    bool operator==(const CRebarBandPosition&) const = default;
};

namespace NObj {
// "[id, width, visible, newRow]"; a text without all four numbers does not read.
template <>
struct CSetupText<CRebarBandPosition> {
    static CUnicodeString Write(const CRebarBandPosition& value);
    static bool Read(const CUnicodeString& text, CRebarBandPosition& value);
};
} // namespace NObj

class CReBarExt : public Wnd::ReBar {
public:
    using ReBar::ReBar;
    // The band's id is the bar's id.
    void AddBar(Wnd::ToolBar* bar, int bandStyle);
    void ShowBand(int bandId, bool show);
    // An unknown band is an internal error.
    bool IsBandVisible(int bandId) const;
    int GetBandWidth(int index) const;
    bool IsBandBreak(int index) const;
    void SaveBandPositions(const NObj::CUnicodeString& section);
    void RestoreBandPositions(const NObj::CUnicodeString& section);

protected:
    bool event(QEvent* event) override;
};
