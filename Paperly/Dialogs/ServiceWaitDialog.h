#pragma once
// The wait for the form service's answer while a form opens: nothing shows
// for an answer that comes at once; after that a window tells the seconds
// passed of the bound and offers Cancel.

#include "RequestDialogs.h"

#include <functional>

class QWidget;

// answered(step) waits up to step ms for the answer.
EServiceWait WaitForServiceWithProgress(const std::function<bool(int)>& answered, int milliseconds,
                                        QWidget* parent);
