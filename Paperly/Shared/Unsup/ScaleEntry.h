#pragma once
// The zoom box's entries: the scales a view offers, their texts in the list,
// and the scale a chosen or typed text stands for.

#include "Messages.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <optional>

extern NObj::CMessage MSG_SCALE_WIDTH;
extern NObj::CMessage MSG_SCALE_HEIGHT;
extern NObj::CMessage MSG_SCALE_WHOLE;
extern NObj::CMessage MSG_SCALE_PIXEL;

// The kinds of a scale entry; the values of the zoom modes of the page view.
enum TScaleKind {
    skPercent = 0,
    skImageWidth = 1,
    skImageHeight = 2,
    skWholePage = 3,
    skPixelToPixel = 4,
};

struct CScaleEntry {
    int kind = skPercent;
    int value = 0; // the percentage for skPercent, 0 otherwise
    friend bool operator==(const CScaleEntry&, const CScaleEntry&) = default;
};

// Longest text the box takes: "1000".
constexpr int scaleTextLimit = 4;
constexpr int minScalePercent = 1;
constexpr int maxScalePercent = 1000;

// "150%" for a percentage, the kind's message otherwise. Another kind is an
// internal error.
NObj::CUnicodeString GetScaleEntryText(const CScaleEntry& entry);

// The entry a committed text chooses among the listed ones: the item with
// that whole text (letter case aside, as the list finds it), else a typed
// percentage ("125", "125%", "125 %  "). None for a text that is neither or
// a percentage below 1. Percentages are kept within 1 to 1000, also those
// of listed entries.
std::optional<CScaleEntry> ChooseScaleEntry(const NObj::CUnicodeString& text,
                                            const NObj::CArray<CScaleEntry>& entries);
