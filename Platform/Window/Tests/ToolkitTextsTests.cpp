// Qt's own texts in the interface language: the boxes' standard buttons, the
// edit menus and the colour dialog read the toolkit's own Lithuanian words
// while the texts of that language live, and Qt's English ones again after;
// the calendars take the language's locale.

#include "Wnd/MessageBox.h"
#include "Wnd/ToolkitTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Wnd;

namespace {

// The texts of a Yes, No and Cancel box's buttons, in that order; the box
// is answered with Cancel.
QStringList YesNoCancelButtons()
{
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no box";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << (box->button(which) ? box->button(which)->text() : QStringLiteral("(none)"));
        if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
            cancel->click();
    });
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Save?"), QString(), mbYesNoCancel), idCancel);
    return texts;
}

// The first entry of an edit's own menu, without its shortcut.
template <class Edit>
QString FirstMenuEntry()
{
    Edit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    return menu->actions().value(0) ? menu->actions()[0]->text().section(u'\t', 0, 0) : QString();
}

// The texts of the colour dialog's labels.
QStringList ColourDialogLabels()
{
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

TEST(ToolkitTexts, QtsOwnWordsFollowTheInterfaceLanguage)
{
    const struct {
        const char* language;
        bool loaded;
        QStringList buttons;
        QString lineUndo, textUndo;
        QString basicColours;
        QLocale::Language calendar;
    } cases[] = {
        {"lt", true, {"&Taip", "&Ne", "Atsisakyti"}, "&Atšaukti", "&Atšaukti", "&Bazinės spalvos",
         QLocale::Lithuanian},
        {"en", false, {"&Yes", "&No", "Cancel"}, "&Undo", "&Undo", "&Basic colors", QLocale::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const ToolkitTexts texts(QString::fromLatin1(c.language));
        EXPECT_EQ(texts.IsLoaded(), c.loaded);
        EXPECT_EQ(YesNoCancelButtons(), c.buttons);
        EXPECT_EQ(FirstMenuEntry<QLineEdit>(), c.lineUndo);
        EXPECT_EQ(FirstMenuEntry<QTextEdit>(), c.textUndo);
        EXPECT_TRUE(ColourDialogLabels().contains(c.basicColours));
        EXPECT_EQ(InterfaceLocale().language(), c.calendar);
    }
    // With the texts gone Qt speaks its own words, the calendars the user's locale.
    EXPECT_EQ(YesNoCancelButtons(), QStringList({"&Yes", "&No", "Cancel"}));
    EXPECT_EQ(InterfaceLocale(), QLocale());
}

} // namespace
