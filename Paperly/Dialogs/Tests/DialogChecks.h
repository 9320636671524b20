#pragma once
// The checks every dialog's tests run on the live dialog, after opening and
// in each state that changes a text: each text control is at least as
// large as it asks to be (a wrapping label as tall as its text at its
// width), and no two siblings overlap (a group box with what
// it holds, and an up-down with its edit, are meant to).

#include "DialogExt.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <string>
#include <vector>

namespace DialogChecks {

inline std::string Describe(const QWidget* widget)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(widget))
        text = group->title();
    return (widget->objectName() + QStringLiteral(" \"") + text + u'"').toStdString();
}

inline std::string SizeText(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Qt's styles give a button with a text at least 80 pixels, more than the
// standard button of 50 dialog units: a push button is measured by its text
// with the style's margins.
inline int PushButtonTextWidth(const QPushButton& button)
{
    const QStyle* style = button.style();
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    return text.width() + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
}

// What is too small or overlaps, one line each; empty when the dialog fits.
inline std::vector<std::string> FitProblems(QWidget* dialog)
{
    std::vector<std::string> problems;
    std::vector<QWidget*> controls;
    for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(dialog) && !child->isWindow())
            controls.push_back(child);
    for (QWidget* control : controls) {
        const QSize size = control->size();
        if (auto* label = qobject_cast<QLabel*>(control)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(size.width());
                if (size.height() < needed)
                    problems.push_back(Describe(label) + " is " + SizeText(size) + ", its text needs height " +
                                       std::to_string(needed));
                continue;
            }
        } else if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QGroupBox*>(control)) {
            continue;
        }
        QSize hint = control->sizeHint();
        if (auto* button = qobject_cast<QPushButton*>(control))
            hint.setWidth(PushButtonTextWidth(*button));
        if (size.width() < hint.width() || size.height() < hint.height())
            problems.push_back(Describe(control) + " is " + SizeText(size) + ", it asks for " + SizeText(hint));
    }
    const auto meantToOverlap = [](QWidget* a, QWidget* b) {
        if (qobject_cast<QGroupBox*>(a) && a->geometry().contains(b->geometry()))
            return true;
        return GetWindowClassName(a) == NObj::CUnicodeString(u"msctls_updown32") ||
               GetWindowClassName(b) == NObj::CUnicodeString(u"msctls_updown32");
    };
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->geometry().intersects(b->geometry()) && !meantToOverlap(a, b) && !meantToOverlap(b, a))
                problems.push_back(Describe(a) + " overlaps " + Describe(b));
        }
    return problems;
}

inline std::string Joined(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& problem : problems)
        text += problem + "\n";
    return text;
}

} // namespace DialogChecks

// Fails the test with every problem of the dialog as it stands.
#define EXPECT_DIALOG_FITS(dialog)                                                                                 \
    do {                                                                                                           \
        const std::vector<std::string> fitProblems = DialogChecks::FitProblems(dialog);                            \
        EXPECT_TRUE(fitProblems.empty()) << DialogChecks::Joined(fitProblems);                                     \
    } while (false)
