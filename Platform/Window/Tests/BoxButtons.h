#pragma once
// The standard buttons of a message box as it shows them, for the tests of
// the language Qt's own texts speak.

#include "Wnd/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace WndTest {

// The texts of a Yes, No and Cancel box's buttons, in that order; the box
// is answered with Cancel.
inline QStringList YesNoCancelButtons()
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
    EXPECT_EQ(Wnd::MessageBox(nullptr, QStringLiteral("?"), QString(), Wnd::mbYesNoCancel), Wnd::idCancel);
    return texts;
}

} // namespace WndTest
