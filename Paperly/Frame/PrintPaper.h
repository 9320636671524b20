#pragma once
// The sheet a printed page goes to, and the preview's one/two-page button.

#include "Geometry.h"
#include "UnicodeString.h"

#include <optional>
#include <vector>

struct CPrinterPaper {
    int id = 0;
    // Tenths of a millimetre.
    int width = 0;
    int height = 0;
};

// Orientations of the printer's device mode.
enum : int { PAPER_PORTRAIT = 1, PAPER_LANDSCAPE = 2 };

struct CPaperChoice {
    int paperId = 0;
    int orientation = PAPER_PORTRAIT;
    friend bool operator==(const CPaperChoice&, const CPaperChoice&) = default;
};

// The smallest paper that holds the page (with 1.5 mm to spare), portrait
// tried before landscape; none when no paper holds it. A resolution of 0
// raises ERR_DIVIDE_ZERO.
std::optional<CPaperChoice> FindPaperForPage(std::vector<CPrinterPaper> papers, NObj::CSize pagePixels,
                                             int resolution);

struct CPreviewState {
    // True while zoomed in.
    bool zoomedIn = false;
    // Pages shown now, and when zoomed out.
    int pages = 1;
    int zoomOutPages = 1;
    // The most the preview shows at once.
    int maxPages = 2;
    int documentPages = 1;
};

struct CPreviewButton {
    NObj::CUnicodeString text;
    bool enabled = false;
};

// "Two Pages" while one is shown, else "One Page"; enabled when not zoomed in,
// two may show and there is more than one page to show.
CPreviewButton PreviewPagesButton(const CPreviewState& state);
