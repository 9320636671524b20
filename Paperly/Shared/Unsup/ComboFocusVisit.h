#pragma once
// One visit of the keyboard focus to a toolbar combo box, without the
// window: the text the user commits with Enter or a pick from the list is
// handed on once, when the focus has left for the view that was the
// combo's target when the visit began. Escape puts the committed text back.
//
// Per visit: focus arrives (committed = current = the window text); Enter or
// a pick changes the current text and sends the focus back to the target;
// losing the focus applies a changed current text once.

#include "UnicodeString.h"

#include <optional>

class CComboFocusVisit {
public:
    // What the window does with Enter or Escape.
    struct CKeyAnswer {
        bool postFocusToTarget = false; // post the focus-to-target message
        bool closeList = false;
        bool consumed = false; // the key goes no further
        friend bool operator==(const CKeyAnswer&, const CKeyAnswer&) = default;
    };
    // What the window does when the focus leaves.
    struct CLeaveAnswer {
        std::optional<NObj::CUnicodeString> windowText; // the text to show, when it is set
        std::optional<NObj::CUnicodeString> apply;      // the text to hand to ApplyText
    };

    // target: the view that is the combo's target now (null for none).
    void FocusArrived(const void* target, const NObj::CUnicodeString& windowText);
    CKeyAnswer Enter(const NObj::CUnicodeString& windowText, bool dropped, bool hasTarget);
    CKeyAnswer Escape(bool dropped, bool hasTarget);
    // A pick from the list (selection ended with OK). Taken only while the
    // list is dropped and nothing was typed; true when the focus-to-target
    // message is to be posted.
    bool Picked(bool dropped, const NObj::CUnicodeString& itemText);
    // currentTarget: the combo's target at the moment the focus leaves.
    CLeaveAnswer FocusLeft(const void* currentTarget);

    const NObj::CUnicodeString& GetCommittedText() const { return m_committed; }
    const NObj::CUnicodeString& GetCurrentText() const { return m_current; }

private:
    CKeyAnswer keyAnswer(bool dropped, bool hasTarget) const;

    const void* m_targetAtFocus = nullptr;
    NObj::CUnicodeString m_committed;
    NObj::CUnicodeString m_current;
};
