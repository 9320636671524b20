#pragma once
// The search for a value in the fields of a form, page by page from the
// selected field, with one offer to go on from the other end; the kept
// search texts; and where the find dialog moves so as not to cover the
// field found. None of it needs a window.

#include "FormDialogs.h"

#include "Geometry.h"
#include "Messages.h"
#include "PointerArray.h"
#include "Time.h"
#include "UnicodeString.h"

class IBlocks;

extern NObj::CMessage MSG_F_AT_BEGIN;
extern NObj::CMessage MSG_F_AT_END;
extern NObj::CMessage MSG_F_CANNOT_FIND;
extern NObj::CMessage MSG_F_INCORRECT_VAL;
extern NObj::CMessage MSG_F_NO_VAL;

// What is looked for, read from the search text.
struct CSearchValue {
    NObj::CUnicodeString text;
    double number = 0;
    NObj::SYSTEMTIME date{};
};

class CFieldSearch {
public:
    enum TKind : int { kindText = 0, kindNumber = 1, kindDate = 2 };
    enum TComparison : int { cmpEqual = 0, cmpGreater = 1, cmpLess = 2, cmpGreaterEqual = 3, cmpLessEqual = 4, cmpNotEqual = 5 };

    explicit CFieldSearch(IFieldSearchHost& host) : m_host(host) {}

    // A null target is an internal error.
    void SetTarget(CFormFile* target);
    CFormFile* GetTarget() const { return m_target; }
    // Everything but the target back to its first value.
    void Reset();

    bool down = true;
    bool matchCase = false;
    bool wholeField = false;
    int kind = kindText;
    int comparison = cmpEqual;

    // Reads the text as the kind asks; false when it does not read.
    bool ReadValue(const NObj::CUnicodeString& text, CSearchValue& value) const;
    // Whether the field holds the value; fields the kind does not look at
    // never do. A comparison outside 0 to 5 is an internal error.
    bool Matches(const IBlock& field, const CSearchValue& value) const;
    // The next field that matches, made the only selection of its page and
    // shown; none when nothing matched, after the messages.
    IBlock* FindNext(const NObj::CUnicodeString& text);

private:
    int pageCount() const;
    ILayout* pageLayout(int page) const;
    // The field index the search starts at on the current page.
    int startIndex(IBlocks& blocks) const;
    bool compare(double difference, double tolerance) const;
    bool compareDates(const NObj::SYSTEMTIME& field, const NObj::SYSTEMTIME& search) const;

    IFieldSearchHost& m_host;
    CFormFile* m_target = nullptr;
};

// The last search texts, newest first, each once.
class CSearchHistory {
public:
    static constexpr int kMaxCount = 10;

    // False when the text is listed already; the oldest goes when the list
    // is full.
    bool Add(const NObj::CUnicodeString& text);
    const NObj::CArray<NObj::CUnicodeString>& Texts() const { return m_texts; }

private:
    NObj::CArray<NObj::CUnicodeString> m_texts;
};

// Where the dialog goes so as not to cover the field: beside it on the
// side with more room, within the work area's right edge; its rectangle as
// it is when it does not cover the field. field is the field's box on the
// screen, frame its presentation's frame thickness.
NObj::CRect MoveAwayFromField(const NObj::CRect& field, int frame, const NObj::CRect& dialog,
                              const NObj::CRect& workArea);
