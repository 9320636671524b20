#include "PrintPaper.h"

#include "ViewMessages.h"

#include "rational.h"

#include <algorithm>

std::optional<CPaperChoice> FindPaperForPage(std::vector<CPrinterPaper> papers, NObj::CSize pixels, int resolution)
{
    std::stable_sort(papers.begin(), papers.end(), [](const CPrinterPaper& a, const CPrinterPaper& b) {
        return int64_t(a.width) * a.height < int64_t(b.width) * b.height;
    });
    // Tenths of a millimetre, less the tolerance.
    const int width = NObj::rational(int64_t(pixels.cx) * 254, resolution).Floor() - 15;
    const int height = NObj::rational(int64_t(pixels.cy) * 254, resolution).Floor() - 15;
    for (const CPrinterPaper& paper : papers) {
        if (width <= paper.width && height <= paper.height)
            return CPaperChoice{paper.id, PAPER_PORTRAIT};
        if (width <= paper.height && height <= paper.width)
            return CPaperChoice{paper.id, PAPER_LANDSCAPE};
    }
    return std::nullopt;
}

CPreviewButton PreviewPagesButton(const CPreviewState& state)
{
    const int shown = state.zoomedIn ? state.zoomOutPages : state.pages;
    CPreviewButton button;
    button.text = (shown == 1 ? MSG_QW_PREVIEW_TWO_PAGE : MSG_QW_PREVIEW_ONE_PAGE).UnicodeStr();
    button.enabled = !state.zoomedIn && state.maxPages != 1 && (state.documentPages > 1 || state.pages > 1);
    return button;
}
