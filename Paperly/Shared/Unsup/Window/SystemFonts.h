#pragma once
// The system's user-interface fonts, one set per process, which the bars,
// panes and dialogs use instead of making their own.

#include <QFont>

class CSystemFonts {
public:
    QFont menu;
    QFont status;
    QFont message;
    QFont iconTitle;
    QFont defaultGui;
    // From Qt's system and class fonts, read again (after a settings change).
    void Reload();
};

// Made on first use.
CSystemFonts& GetSystemFonts();
void GetDefaultGuiLogFont(QFont& font);
