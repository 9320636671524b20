#include "SystemFonts.h"

#include <QApplication>
#include <QFontDatabase>

void CSystemFonts::Reload()
{
    defaultGui = QApplication::font();
    menu = QApplication::font("QMenu");
    status = QApplication::font("QStatusBar");
    message = QApplication::font("QMessageBox");
    iconTitle = QApplication::font("QListView");
}

CSystemFonts& GetSystemFonts()
{
    static CSystemFonts fonts = [] {
        CSystemFonts made;
        made.Reload();
        return made;
    }();
    return fonts;
}

void GetDefaultGuiLogFont(QFont& font)
{
    font = GetSystemFonts().defaultGui;
}
