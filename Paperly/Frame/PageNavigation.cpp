/*
 * Holds the rules of page navigation as plain functions of a zero-based current page c and a page
 * count n. IsGoToPageEnabled decides whether a command applies, and GoToPageTarget relies on it
 * before computing an index. AnswerNavigatorQuery serves the navigator's record and leaves the
 * actual move to its callback.
 */
#include "PageNavigation.h"

#include "ERRORS.h"

bool IsGoToPageEnabled(int command, int c, int n)
{
    switch (command) {
    case 40182: // "&First Page"
    case 40183: // "P&revious Page"
        return c > 0;
    case 40184: // "&Next Page"
    case 40185: // "&Last Page"
        // The lower bound keeps the command off when c is -1, which would otherwise pass the upper
        // test.
        return 0 <= c && c < n - 1;
    case 40187: // "&Selected Page..."
        return n > 1;
    case 40198: // "&Forward through one"
        // Two pages must follow: with n = 5, page index 2 may go to 4, but 3 may not.
        return 0 <= c && c < n - 2;
    case 40199: // "&Backward through one"
        return c > 1;
    default: NOBJ_ASSERT(!"not a navigation command"); return false;
    }
}

int GoToPageTarget(int command, int c, int n)
{
    // A command that is not enabled leaves the page where it is.
    if (!NOBJ_ASSERT(IsGoToPageEnabled(command, c, n)))
        return c;
    switch (command) {
    case 40182: return 0;
    case 40183: return c - 1;
    case 40184: return c + 1;
    case 40185: return n - 1;
    case 40198: return c + 2;
    case 40199: return c - 2;
    default: return -1;
    }
}

void AnswerNavigatorQuery(int command, CPageNavigatorQuery& query, int c, int n,
                          const std::function<void(int page)>& goTo)
{
    if (command != PAGE_NAVIGATOR)
        return;
    if (query.action == CPageNavigatorQuery::query) {
        query.result = n > 1 ? 1 : 0;
        query.pageIndex = c;
    } else if (query.action == CPageNavigatorQuery::goToPage) {
        // With no pages the upper bound is -1, so no index is inside and goTo is not called.
        const bool inside = query.pageIndex >= 0 && query.pageIndex <= n - 1;
        if (inside && goTo)
            goTo(query.pageIndex);
        query.result = inside ? 1 : 0;
    }
    query.pageCount = n;
}
