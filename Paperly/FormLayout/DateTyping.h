#pragma once
// What the user types into a date field's editor, without a window: the
// parts of the field's picture in the picture's order (day, month, year or
// year and month), the part being typed and the digits typed into it.
//
// A digit typed into a part replaces the part: the part takes as many digits
// as the picture writes (a first digit that no second one could follow, a 4
// in a day, a 2 in a month, ends it at once) and the next part follows. A
// separator ends the part being typed and goes to the next one, unless the
// part was just ended by its digits, so that 03121985 and 03.12.1985 (or
// 3.12.1985) read alike. Nothing leaves the last part. The date is what the
// parts name; a year below 100 takes its century as the date parser gives
// it (30 and above in the 1900s, below in the 2000s).

#include "Time.h"
#include "UnicodeString.h"

#include <vector>

class CDateTyping {
public:
    // What a typed character did.
    enum TTyped {
        tyRefused,  // neither a digit nor a separator: nothing changed
        tyTyped,    // a digit or a separator went into the parts
        tyLastDone, // the last part was filled by its digits: the date is complete
    };

    explicit CDateTyping(const NObj::CUnicodeString& picture);

    // Every part shows the date (an invalid one is taken as it is); nothing
    // typed, the current part kept.
    void SetDate(const NObj::SYSTEMTIME& date);

    TTyped Type(char16_t c);
    // The last digit typed into the current part taken back; false when none.
    bool Backspace();
    // Up and Down: the current part plus or minus one, the day and the month
    // round within their range, the year within the calendar's.
    void Step(int delta);
    // Left and Right, Home and End, a click on the text.
    void MovePart(int delta);
    void SelectPart(int part);
    void SelectPartAt(int textPosition);

    // The digits typed into the current part become its value.
    void Finish();

    int GetPartCount() const { return int(m_parts.size()); }
    int GetCurrentPart() const { return m_current; }
    // Digits are being typed into the current part.
    bool IsTyping() const { return !m_typed.IsEmpty(); }
    // Something was typed or stepped since the date was set.
    bool IsChanged() const { return m_changed; }

    // The date the parts name: false when it is no day of the calendar. The
    // time of day is base's.
    bool GetDate(const NObj::SYSTEMTIME& base, NObj::SYSTEMTIME& date) const;
    // The parts as shown (the digits being typed as typed) with the
    // picture's own text between them, and where a part stands in it.
    NObj::CUnicodeString GetText() const;
    void GetPartSpan(int part, int& start, int& length) const;

private:
    enum TKind { pkDay, pkMonth, pkYear };
    struct CItem {
        // A part's token, or dtLiteral with its text, or a day name (shown
        // from the date, never typed).
        int code;
        NObj::CUnicodeString literal;
    };
    struct CPart {
        int item;
        TKind kind;
        int code;
        int width;
        int value;
    };

    struct CSpan {
        int start;
        int length;
    };

    CPart& current() { return m_parts[size_t(m_current)]; }
    NObj::CUnicodeString compose(std::vector<CSpan>* spans) const;
    NObj::CUnicodeString partText(const CPart& part, bool typing) const;
    int firstDigitEnds(const CPart& part) const;

    // A month name beside a day number takes its genitive form.
    bool m_genitive;
    std::vector<CItem> m_items;
    std::vector<CPart> m_parts;
    int m_current = 0;
    NObj::CUnicodeString m_typed;
    // The current part was ended by its digits: a separator now only says so.
    bool m_justEnded = false;
    bool m_changed = false;
};
