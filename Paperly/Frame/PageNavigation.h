#pragma once
// Page navigation of the container view: which navigation command is enabled
// for the current page c of n pages, where it goes, and the page navigator's
// query.

#include "ToolbarInput.h"

#include <functional>

// "WM_QW_GOTOPAGE_UPDATE" for 40182 to 40185, 40187, 40198, 40199; another id
// is an internal error.
bool IsGoToPageEnabled(int command, int current, int count);

// The page a navigation command goes to; -1 for 40187, whose page the user
// chooses. A command its rule does not enable is an internal error.
int GoToPageTarget(int command, int current, int count);

// The navigator's command.
enum : int { PAGE_NAVIGATOR = 40207 };

// Answers the record for the navigator's command (other ids are left alone):
// a query reports whether there is more than one page and the current page;
// a go-to within the pages calls goTo. The page count is set either way.
void AnswerNavigatorQuery(int command, CPageNavigatorQuery& query, int current, int count,
                          const std::function<void(int page)>& goTo);
