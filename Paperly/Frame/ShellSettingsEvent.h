#pragma once
// The registered "WMF_UPDATESHELLSETTINGS": an event that every window of
// the main frame receives after the options or settings were confirmed, so
// that each re-reads the shell settings.

class QWidget;

int ShellSettingsEventType();
// Sent to the window and all its descendants.
void BroadcastShellSettingsUpdate(QWidget* window);
