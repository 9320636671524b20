// The field property sheet: which pages a selection gets, its general,
// format and marking pages over a format context, and its OK, Apply and
// Cancel, run offscreen as the user runs them.

#include "DialogChecks.h"
#include "DialogTestSupport.h"
#include "FieldSheetTestSupport.h"

#include "BlocksPropertiesSheet.h"
#include "DialogMessages.h"
#include "FieldPropertiesLogic.h"
#include "FieldPropertyPages.h"

#include "FontHeight.h"
#include "FormatExchange.h"
#include "GdiTools.h"
#include "ShellSettings.h"
#include "UnicodeRichEdit.h"

#include "Wnd/Controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

using namespace DialogTesting;
using NObj::CUnicodeString;

// ---------------------------------------------------------------- the page set

TEST(FieldPropertiesPlan, EachSelectionGetsItsPagesInTabOrder)
{
    const struct {
        const char* selection;
        int kinds;
        bool oneField;
        const char* pages;
    } cases[] = {
        {"text", 1, true, "General, Format, Marking, List, Check"},
        {"number", 8, true, "General, Format, Marking, List, Number, Check"},
        {"date", 2, true, "General, Format, Marking, Date, Check"},
        {"checkmarks", 4, false, "General, Checkmark"},
        {"one group", 16, true, "General, Checkmark Group, Check"},
        {"two groups", 16, false, "General, Check"},
        {"text and date", 1 | 2, false, "General, Format, Marking, List, Check"},
        {"text and checkmark", 1 | 4, false, "General, Check"},
        {"nothing", 0, false, "General"},
    };
    for (const auto& c : cases) {
        CPagesState state;
        state.kinds = c.kinds;
        state.present = PropertyMask({PROP_NAME, PROP_ORDER});
        state.locked = One(PROP_ORDER);
        if (c.oneField)
            state.common = One(PROP_ONE_FIELD);
        const CPagesUpdate update = PlanPagesUpdate(state);
        EXPECT_FALSE(update.refreshActiveOnly) << c.selection;
        EXPECT_EQ(Pages(update.pages), c.pages) << c.selection;
        EXPECT_EQ(update.nothingSelected, c.kinds == 0) << c.selection;
        EXPECT_EQ(update.buttonsEnabled, c.kinds != 0) << c.selection;
    }
}

TEST(FieldPropertiesPlan, TheSameKindsRefreshAndOtherKindsRebuildWithTheActivePage)
{
    CPagesState state;
    state.kinds = 1;
    state.builtKinds = 1;
    state.active = fieldPageMarking;
    state.present = PropertyMask({PROP_NAME, PROP_ORDER});
    state.locked = One(PROP_ORDER);
    EXPECT_TRUE(PlanPagesUpdate(state).refreshActiveOnly);

    state.kinds = 8;
    CPagesUpdate update = PlanPagesUpdate(state);
    EXPECT_FALSE(update.refreshActiveOnly);
    EXPECT_EQ(update.reactivate, fieldPageMarking);

    // Nothing selected leaves only the general page to return to.
    state.kinds = 0;
    update = PlanPagesUpdate(state);
    EXPECT_EQ(update.reactivate, fieldPageGeneral);

    // Every present property locked: nothing may be applied.
    state.kinds = 1;
    state.locked = state.present;
    EXPECT_FALSE(PlanPagesUpdate(state).buttonsEnabled);
}

// ---------------------------------------------------------------- texts and checks

namespace {
// The resource modules are read: the texts are the English module's.
class FieldPropertiesTexts : public CDialogTest {};
} // namespace

TEST_F(FieldPropertiesTexts, KindsNameTheirKindAndAMixNothing)
{
    const struct {
        int kinds;
        const char* text;
    } cases[] = {{1, "Text"}, {2, "Date"}, {4, "Checkmark"}, {8, "Number"}, {16, "Checkmark Group"}, {1 | 8, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Text(KindText(c.kinds)), c.text) << c.kinds;
}

TEST_F(FieldPropertiesTexts, ANameIsRefusedWhenEmptiedOrTakenByAnotherFieldInAnyCase)
{
    CStrings names;
    names.Add(u"Total");
    names.Add(u"Amount");
    const struct {
        const char16_t* newName;
        const char16_t* oldName;
        const NObj::CMessage* problem;
    } cases[] = {
        {u"AMOUNT", u"Total", &MSG_QW_DUPLICATED_BLOCK_NAME},
        {u"total", u"Total", nullptr},
        {u"Sum", u"Total", nullptr},
        {u"", u"Total", &MSG_QW_EMPTY_BLOCK_NAME},
        {u"", u"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldNameProblem(c.newName, c.oldName, names), c.problem) << Text(c.newName);
}

TEST(FieldPropertiesFont, TheDescriptionNamesTheCommonFaceAndSizeAndTheEffects)
{
    const int dpi = 96;
    CFormatContext context;
    OneTextField(context);
    CLogFont font = FontFromContext(context, dpi);
    EXPECT_EQ(font.height, -16);
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(Text(FontDescription(font, context.uniform, dpi)), "Arial, 12 pt, Bold");

    TwoTextFields(context);
    context.bold = 1;
    context.uniform.Set(PROP_BOLD);
    context.italic = 1;
    font = FontFromContext(context, dpi);
    EXPECT_EQ(font.height, 0);
    EXPECT_TRUE(font.faceName.IsEmpty());
    EXPECT_EQ(Text(FontDescription(font, context.uniform, dpi)), "Bold, Italic");

    // Back into the context: only what is common is taken.
    CFormatContext back;
    TwoTextFields(back);
    font.weight = 600;
    FontToContext(font, One(PROP_BOLD), back, dpi);
    EXPECT_EQ(back.bold, 1);
    EXPECT_FALSE(back.uniform.Test(PROP_FONT_NAME));
}

TEST(FieldPropertiesFont, AChosenPartNotCommonCountsOnlyWhenTheUserChangedIt)
{
    const int dpi = 96;
    CLogFont shown;
    shown.faceName = u"DejaVu Sans";
    shown.height = -16;
    shown.weight = 400;
    const CLogFont page; // nothing common
    const struct {
        const char* change;
        CLogFont chosen;
        std::vector<int> bits;
    } cases[] = {
        {"nothing", shown, {}},
        {"face and bold", CLogFont{-16, 0, 700, false, false, false, u"DejaVu Serif"}, {PROP_FONT_NAME, PROP_BOLD}},
        {"all six",
         CLogFont{-21, 0, 700, true, true, true, u"DejaVu Serif"},
         {PROP_FONT_NAME, PROP_FONT_SIZE, PROP_BOLD, PROP_ITALIC, PROP_UNDERLINE, PROP_STRIKEOUT}},
    };
    for (const auto& c : cases) {
        const CChosenFont merged = MergeChosenFont(page, CPropertyMask(), shown, c.chosen, dpi);
        CPropertyMask expected;
        for (int bit : c.bits)
            expected.Set(bit);
        EXPECT_EQ(merged.mask, expected) << c.change;
    }
    // A size beyond the dialog's range is held to it.
    CLogFont huge = shown;
    huge.height = PointsToPixels(300, dpi, NObj::rational(1, 1));
    EXPECT_EQ(PixelsToPoints(MergeChosenFont(page, CPropertyMask(), shown, huge, dpi).font.height, dpi,
                             NObj::rational(1, 1)),
              120);
}

// ---------------------------------------------------------------- the sheet

namespace {
class FieldPropertiesSheet : public CFieldSheetTest {};
} // namespace

TEST_F(FieldPropertiesSheet, NothingSelectedShowsTheGeneralPageAskingForAFieldWithoutOKAndApply)
{
    context.Reset();
    Open();
    CGeneralPropPage& general = sheet->GetGeneralPage();
    EXPECT_EQ(Tabs(), "General");
    QLabel* ask = general.GetChooseText();
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->isVisibleTo(&general));
    EXPECT_EQ(ask->text(), Unsup::ToQt(MSG_QW_P_CHOOSE_BLOCK.UnicodeStr()));
    EXPECT_EQ(ask->geometry().left(), 10);
    EXPECT_EQ(general.width() - ask->geometry().right() - 1, 10);
    EXPECT_FALSE(general.Item(CGeneralPropPage::kReadOnly)->isVisibleTo(&general));
    EXPECT_FALSE(sheet->GetOwnButton(1)->isEnabled());
    EXPECT_FALSE(sheet->GetOwnButton(3)->isEnabled());
    EXPECT_TRUE(sheet->GetOwnButton(2)->isEnabled());

    OneTextField(context);
    sheet->UpdatePages();
    EXPECT_EQ(Tabs(), "General, Format, Marking, List, Check");
    EXPECT_FALSE(ask->isVisibleTo(&general));
    EXPECT_TRUE(sheet->GetOwnButton(1)->isEnabled());
    EXPECT_EQ(Text(Edit(&general, CGeneralPropPage::kKind).GetText()), "Text");
    for (int id : {1, 2, 3}) {
        EXPECT_EQ(sheet->GetOwnButton(id)->size(), QSize(70, 25)) << id;
        EXPECT_EQ(sheet->GetOwnButton(id)->text(), (QStringList{"OK", "Cancel", "Apply"}[id - 1]));
    }

    // Every present property locked, as while the form is being filled in.
    context.locked = context.seen;
    sheet->UpdatePages();
    EXPECT_FALSE(sheet->GetOwnButton(3)->isEnabled());
}

TEST_F(FieldPropertiesSheet, EveryPageFitsInBothLanguages)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        sheet.reset();
        context.Reset();
        Open();
        CGeneralPropPage& general = sheet->GetGeneralPage();
        EXPECT_EQ(Problems(&general), "") << language << " nothing selected";
        OneTextField(context);
        sheet->UpdatePages();
        EXPECT_EQ(Problems(&general), "") << language;
        EXPECT_EQ(Problems(sheet->findChild<QWidget*>(QStringLiteral("buttons"))), "") << language;
        EXPECT_EQ(Problems(&Show<CFormatPropPage>(fieldPageFormat)), "") << language;
        EXPECT_EQ(Problems(&Show<CMarkingPropPage>(fieldPageMarking)), "") << language;
    }
    NObj::SetCurrentLanguageCode(0);
}

TEST_F(FieldPropertiesSheet, TheSameKindsKeepThePagesAndOtherKindsRebuildThemOnTheSamePage)
{
    Open();
    CFormatPropPage& format = Show<CFormatPropPage>(fieldPageFormat);
    format.Item(CFormatPropPage::kDescription)->setProperty("seen", true);
    OneTextField(context, u"Amount", u"2");
    sheet->UpdatePages();
    EXPECT_EQ(sheet->GetActiveFieldPage(), fieldPageFormat);
    EXPECT_TRUE(format.Item(CFormatPropPage::kDescription)->property("seen").toBool());

    context.kinds = 8;
    sheet->UpdatePages();
    EXPECT_EQ(sheet->GetActiveFieldPage(), fieldPageFormat);
    // Added again, the page starts from its template.
    EXPECT_FALSE(format.Item(CFormatPropPage::kDescription)->property("seen").isValid());

    context.kinds = 4;
    sheet->UpdatePages();
    EXPECT_EQ(Tabs(), "General, Checkmark");
    EXPECT_EQ(sheet->GetActiveFieldPage(), fieldPageGeneral);
}

TEST_F(FieldPropertiesSheet, ANameTypedForOneFieldIsNotGivenToTheNextSelected)
{
    Open();
    Edit(&sheet->GetGeneralPage(), CGeneralPropPage::kName).SetText(u"Grand");
    OneTextField(context, u"Amount", u"2");
    sheet->UpdatePages();
    Press(3);
    EXPECT_EQ(Text(context.name), "Amount");
    EXPECT_EQ(applied, 1);
}

TEST_F(FieldPropertiesSheet, ApplyKeepsTheSheetOKClosesItAndCancelAppliesNothing)
{
    Open();
    Press(3);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(sheet->HasWindow());

    Show<CFormatPropPage>(fieldPageFormat);
    Press(1);
    EXPECT_EQ(applied, 2);
    EXPECT_FALSE(sheet->HasWindow());
    EXPECT_EQ(sheet->GetBuiltKinds(), 0);
    EXPECT_EQ(Text(GetShellSettings().LastPropertyPage), "CFormatPropPage");

    Open();
    EXPECT_EQ(Tabs(), "General, Format, Marking, List, Check");
    Edit(&sheet->GetGeneralPage(), CGeneralPropPage::kName).SetText(u"Other");
    sheet->OnCancel();
    EXPECT_EQ(applied, 2);
    EXPECT_FALSE(sheet->HasWindow());
    EXPECT_EQ(Text(context.name), "Total");
    EXPECT_EQ(Text(GetShellSettings().LastPropertyPage), "CGeneralPropPage");
}

TEST_F(FieldPropertiesSheet, TheNameIsCheckedAgainstThePagesOtherFields)
{
    const struct {
        const char16_t* field;
        const char16_t* typed;
        const NObj::CMessage* problem;
        const char* nameAfter;
    } cases[] = {
        {u"Sum", u"TOTAL", &MSG_QW_DUPLICATED_BLOCK_NAME, "Sum"},
        {u"Total", u"total", nullptr, "total"},
        {u"Total", u"", &MSG_QW_EMPTY_BLOCK_NAME, "Total"},
    };
    for (const auto& c : cases) {
        shown.texts.clear();
        OneTextField(context, c.field);
        context.pageFieldNames.Add(u"Sum");
        Open();
        CGeneralPropPage& general = sheet->GetGeneralPage();
        Edit(&general, CGeneralPropPage::kName).SetText(c.typed);
        Press(3);
        EXPECT_EQ(Text(context.name), c.nameAfter) << Text(c.typed);
        if (c.problem) {
            ASSERT_EQ(shown.texts.size(), 1u) << Text(c.typed);
            EXPECT_EQ(shown.texts[0], c.problem->UnicodeStr().Ptr());
            EXPECT_EQ(general.focusWidget(), general.Item(CGeneralPropPage::kName));
        } else {
            EXPECT_TRUE(shown.texts.empty()) << Text(c.typed);
        }
        sheet->OnCancel();
    }
}

TEST_F(FieldPropertiesSheet, SeveralFieldsShowNoNameAndLockTheTexts)
{
    Open();
    CGeneralPropPage& general = sheet->GetGeneralPage();
    EXPECT_EQ(Text(Edit(&general, CGeneralPropPage::kComment).GetText()), "Sum");
    TwoTextFields(context);
    sheet->UpdatePages();
    for (int id : {CGeneralPropPage::kName, CGeneralPropPage::kComment, CGeneralPropPage::kSettingName}) {
        EXPECT_FALSE(general.Item(id)->isEnabled()) << id;
        // What the single field showed is not kept for both.
        EXPECT_TRUE(Edit(&general, id).GetText().IsEmpty()) << id;
    }
    Press(3);
    EXPECT_FALSE(context.uniform.Intersects(PropertyMask({PROP_NAME, PROP_COMMENT, PROP_SETTING_NAME})));
}

TEST_F(FieldPropertiesSheet, TheFormatPageStoresTheAlignmentValuesAndDescribesTheFont)
{
    Open();
    CFormatPropPage& format = Show<CFormatPropPage>(fieldPageFormat);
    EXPECT_EQ(Text(GetDlgItemUnicodeText(&format, CFormatPropPage::kDescription)), "Arial, 12 pt, Bold");
    auto* vertical = format.ItemAs<QComboBox>(CFormatPropPage::kVertical);
    const int center = vertical->findText(QStringLiteral("Center"));
    ASSERT_GE(center, 0);
    vertical->setCurrentIndex(center);
    auto* horizontal = format.ItemAs<QComboBox>(CFormatPropPage::kHorizontal);
    horizontal->setCurrentIndex(horizontal->findText(QStringLiteral("Right")));
    Press(3);
    EXPECT_EQ(context.verticalAlignment, 24);
    EXPECT_EQ(context.horizontalAlignment, 2);

    TwoTextFields(context);
    context.uniform.Clear(PROP_AUTO_SIZE_FONT);
    sheet->UpdatePages();
    EXPECT_EQ(Text(GetDlgItemUnicodeText(&format, CFormatPropPage::kDescription)), "");
    // The check box left in its third state.
    Press(3);
    EXPECT_FALSE(context.uniform.Test(PROP_AUTO_SIZE_FONT));
}

TEST_F(FieldPropertiesSheet, TheFontDialogMakesCommonOnlyWhatTheUserChanged)
{
    TwoTextFields(context);
    Open();
    CFormatPropPage& format = Show<CFormatPropPage>(fieldPageFormat);
    QString face;
    Later([&] {
        auto* dialog = ModalDialog<CFontDialogExt>();
        ASSERT_NE(dialog, nullptr);
        QFont font = dialog->currentFont();
        for (const QString& family : QFontDatabase::families())
            if (family != font.family() && QFontDatabase::isScalable(family)) {
                face = family;
                break;
            }
        font.setFamily(face);
        font.setBold(!font.bold());
        dialog->setCurrentFont(font);
        dialog->accept();
    });
    format.ItemAs<QAbstractButton>(CFormatPropPage::kFontButton)->click();
    ASSERT_FALSE(face.isEmpty());
    Press(3);
    EXPECT_TRUE(context.uniform.Test(PROP_FONT_NAME));
    EXPECT_TRUE(context.uniform.Test(PROP_BOLD));
    EXPECT_FALSE(context.uniform.Test(PROP_FONT_SIZE));
    EXPECT_EQ(Unsup::ToQt(context.fontName), face.left(kMaxFaceName));
}

TEST_F(FieldPropertiesSheet, TheMarkingPageEnablesCountsByTheirSwitchesAndRefusesCountsOutOfRange)
{
    context.fieldMarking = 0;
    context.uniform.Clear(PROP_HAS_CELLS_MARKING);
    Open();
    CMarkingPropPage& marking = Show<CMarkingPropPage>(fieldPageMarking);
    EXPECT_FALSE(marking.Item(CMarkingPropPage::kCells)->isEnabled());
    EXPECT_FALSE(marking.Item(CMarkingPropPage::kRows)->isEnabled());
    marking.ItemAs<QAbstractButton>(CMarkingPropPage::kMarked)->click();
    EXPECT_TRUE(marking.Item(CMarkingPropPage::kCells)->isEnabled());

    for (const char* cells : {"0", "1000"}) {
        shown.texts.clear();
        marking.ItemAs<QLineEdit>(CMarkingPropPage::kCells)->setText(QString::fromLatin1(cells));
        Press(3);
        ASSERT_EQ(shown.texts.size(), 1u) << cells;
        EXPECT_EQ(shown.texts[0], MSG_QW_VALUE_OUT_OF_RANGE.SubstParam(u"1", u"999").Ptr()) << cells;
        EXPECT_EQ(context.cellsInRowCount, 10) << cells;
    }
    // OK with the invalid count still applies and closes.
    Press(1);
    EXPECT_EQ(applied, 3);
    EXPECT_FALSE(sheet->HasWindow());
}
