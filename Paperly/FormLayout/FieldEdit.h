#pragma once
// What the in-place field editors share. The form view opens an editor over
// a field's box (a rectangle in its client coordinates, itself as parent, id
// -1) in filling mode, gives it the edit background and its zoom, and closes
// it by destroying its widget: the editor object is its widget (or, for the
// text editor, is freed with it). Every change goes to the field at once as a
// whole value; the field's notices bring a change made elsewhere into the
// open editor. What an editor asks of the view goes through IFieldEditorHost.

#include "FormBlockBase.h"
#include "FormatInfo.h"

#include "Geometry.h"
#include "Object.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

// What an editor asks of the form view. Each request is a queued call, made
// once the editor's own event is over, so the view may destroy the editor
// in it; a request whose parent widget is gone is dropped.
class IFieldEditorHost {
public:
    virtual ~IFieldEditorHost() = default;
    // The field refused what the user typed; the editor put the field's
    // value back. One call per refusal.
    virtual void PlayRefusalSound() = 0;
    // The field refused what the user typed, for the reason the message
    // gives; the editor put the field's value back. The view shows it.
    virtual void ShowRefusal(const NObj::CUnicodeString& message) = 0;
    // Tab (previous false) or Shift+Tab in the editor: the view goes to the
    // next or previous field in its order and opens that field's editor.
    virtual void SelectNextField(bool previous) = 0;
};

// Sets the flag for its lifetime: the editor's own change must not come back
// to it through the field's notice.
class CBusyGuard {
public:
    explicit CBusyGuard(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~CBusyGuard() { m_flag = m_was; }
    CBusyGuard(const CBusyGuard&) = delete;
    CBusyGuard& operator=(const CBusyGuard&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

// The rectangle less the window edges on every side, never inverted.
NObj::CRect ShrinkByEdges(const NObj::CRect& r);

// The field, the host, the scale and the busy flag of an editor, and its
// place among the field's sinks (priority 0) from Advise until it goes.
class CFieldEdit : public IBlockNotification {
public:
    CFieldEdit(const CFieldEdit&) = delete;
    CFieldEdit& operator=(const CFieldEdit&) = delete;

    IBlock* GetBlock() const { return m_block; }
    int GetScaleNumerator() const { return m_num; }
    int GetScaleDenominator() const { return m_den; }

    // IBlockNotification: a change of the field's value or flags reaches
    // OnFieldChanged, a refresh of its definition OnFieldRefreshed, each
    // after the check that the notice is about the edited field.
    void OnRegionsChanged(IBlock*, const CRegions&) override {}
    void OnBeforeDefinitionChange(IBlock*) override {}
    void OnAfterDefinitionChange(IBlock* block) override;
    void OnBeforeChange(IBlock*) override {}
    void OnAfterChange(IBlock* block) override;

protected:
    // context: the widget whose life bounds the host's requests (the parent).
    CFieldEdit(IBlock* block, QWidget* context, IFieldEditorHost* host);
    ~CFieldEdit() override;

    // Joins the field's sinks; once the editor's window is ready.
    void Advise();
    void Unadvise();
    // False, and nothing stored, when num / den is the ratio in use.
    bool ChangeScale(int num, int den);
    void CheckBlock(IBlock* block) const;
    IFormatInfo* Format() const;

    virtual void OnFieldChanged() = 0;
    virtual void OnFieldRefreshed() { OnFieldChanged(); }

    // The host's requests, queued.
    void AskForSound();
    void AskToRefuse(const NObj::CUnicodeString& message);
    void AskForNextField(bool previous);

    bool m_busy = false;

private:
    template <class Request>
    void ask(Request request);

    NObj::CPtr<IBlock> m_block;
    QPointer<QWidget> m_context;
    IFieldEditorHost* m_host;
    int m_num = 1;
    int m_den = 1;
    bool m_advised = false;
};
