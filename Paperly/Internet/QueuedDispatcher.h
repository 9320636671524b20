#pragma once
// The window layer's dispatcher of request states: each delivery is a
// queued call into Qt's event loop, run on the thread of the application
// object (the GUI thread).

// Installs it for the process; states posted while no Qt application exists
// wait for ProcessNotifications.
void InstallQueuedRequestDispatcher();
void RemoveQueuedRequestDispatcher();
