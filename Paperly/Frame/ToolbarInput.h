#pragma once
// What the toolbars make of typed text, without their windows: the font
// size box's size, and the page navigator's flow on every idle update.

#include "UnicodeString.h"

#include <optional>

// The font size box: a decimal text ("10.5" or "10,5") as twentieths of a
// point, rounded half away from zero and kept within 4 to 120 points. None
// for an empty text or one that is not a number.
constexpr int minFontSizeTwentieths = 80;
constexpr int maxFontSizeTwentieths = 2400;
std::optional<int> FontSizeToTwentieths(const NObj::CUnicodeString& text);

// A whole number read as C's "%d" reads it: blanks first, a sign, digits up
// to the first other character ("3abc" is 3). None without a digit; numbers
// beyond the int range stop at its ends.
std::optional<int> ScanDecimal(const NObj::CUnicodeString& text);

// What the navigator asks its target view, and the answer written into it.
struct CPageNavigatorQuery {
    enum { query = 0, goToPage = 1 };
    int action = query;
    int result = 0;     // the navigator reads its low byte
    int pageIndex = -1; // 0-based; -1 none
    int pageCount = -1; // -1 unknown
};

// The active view of the navigator's target frame.
class IPageNavigatorTarget {
public:
    virtual ~IPageNavigatorTarget() = default;
    virtual void QueryPageNavigator(CPageNavigatorQuery& query) = 0;
};

class CPageNavigatorFlow {
public:
    // The string resources of the two formats.
    static constexpr int displayFormatId = 59396; // "%d of %d"
    static constexpr int errorFormatId = 59397;   // "There is no page numbered '%s' in this form. "

    CPageNavigatorFlow(const NObj::CUnicodeString& displayFormat, const NObj::CUnicodeString& errorFormat)
        : m_displayFormat(displayFormat), m_errorFormat(errorFormat)
    {
    }
    // With the formats of the resource modules.
    static CPageNavigatorFlow FromResources();

    struct CUpdate {
        bool enabled = false;
        std::optional<NObj::CUnicodeString> text;  // the text to show, when it changes
        std::optional<NObj::CUnicodeString> error; // a message to show with an OK button
    };
    // One idle update. enterPressed: the application's note that Enter was
    // pressed in the navigator since the last update; focused: whether the
    // navigator has the focus; text: what it shows now; target: none
    // without an active view. While the navigator has the focus its text is
    // left to the user, and after an error it stays as typed.
    CUpdate IdleUpdate(bool enterPressed, bool focused, const NObj::CUnicodeString& text,
                       IPageNavigatorTarget* target) const;

private:
    NObj::CUnicodeString pageText(const CPageNavigatorQuery& answer) const;

    NObj::CUnicodeString m_displayFormat;
    NObj::CUnicodeString m_errorFormat;
};
