#pragma once
// Waits of the Qt test programs: for an event the test needs, however long
// a loaded machine takes to bring it, with one generous bound that fails
// the test naming what never came; never for a fixed time.

#include <functional>
#include <string>

namespace QtTesting {

// How long a test waits for anything it needs.
constexpr int kEventBoundMs = 60000;

// Runs the event loop until condition holds; false, and the test failed
// naming what, when it did not hold within the bound.
bool WaitUntil(const std::function<bool()>& condition, const std::string& what);

// Runs the event loop until it has nothing left to do and would wait for
// input: the application's idle time.
void RunUntilIdle();

} // namespace QtTesting
