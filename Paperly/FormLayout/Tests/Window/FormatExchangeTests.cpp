// The field property pages' exchange of the selected fields' common
// properties, from fields gathered in a format context to the controls of
// the real page templates and back to the fields.

#include "FormatExchange.h"

#include "AdapterTestSupport.h"
#include "FormNumberBlock.h"
#include "FormTextBlock.h"
#include "FormatContext.h"

#include "DialogExt.h"
#include "UnicodeListBox.h"
#include "UnicodeRichEdit.h"

#include "MessageHandlers.h"
#include "Wnd/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

using namespace UnsupTest;
using NObj::CUnicodeString;

namespace {

// Gives null for a block without the format interface. The tests use the result unchecked, so they
// may pass only fields that have one; text and number fields both do.
IFormatInfo* Format(IBlock* field)
{
    return dynamic_cast<IFormatInfo*>(field);
}

// A property page whose exchange and opening the test gives.
class Page : public CDialogExt {
public:
    // Set both hooks before Create, as the opening already fills the controls from the context.
    // The hooks capture the test's locals by reference, so each exchange sees the current values.
    explicit Page(const char16_t* name) : CDialogExt(name, nullptr) {}
    std::function<void()> onInit;
    std::function<void(CDataExchangeExt&)> exchange;

protected:
    bool OnInitDialog() override
    {
        // Runs before the base class opens the page, so that combo items, spin ranges and attached
        // controls are in place when the first exchange shows the values.
        if (onInit)
            onInit();
        return CDialogExt::OnInitDialog();
    }
    void ExchangeData(CDataExchangeExt& dx) override
    {
        if (exchange)
            exchange(dx);
    }
};

class FormatExchange : public AdapterTest {
protected:
    // The message box a validate pass shows, closed, with its text and icon.
    bool Validate(Page& page, QString& shown, QMessageBox::Icon& icon)
    {
        shown.clear();
        // The closing step is queued before the validation starts, because a message box holds the
        // call until something closes it. Without a box nothing is written, so shown stays empty
        // and icon keeps the caller's value.
        Later([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                icon = box->icon();
                box->buttons().front()->click();
            }
        });
        const bool passed = page.ValidateData();
        // When no box came up, the queued step may still be waiting. It runs here, while the
        // references it holds to shown and icon are still good.
        QCoreApplication::processEvents();
        return passed;
    }
    // The assertion leaves only this helper. The test that called it runs on, with the failure
    // recorded.
    void Read(Page& page) { ASSERT_TRUE(page.UpdateDialogData(true)); }
    // A new field of the kind, kept for the test.
    IBlock* Field(int kind)
    {
        NObj::CPtr<CShellBlock> field;
        // A kind other than BLOCK_NUMBER gives a text field.
        if (kind == BLOCK_NUMBER)
            field = new CFormNumberBlock;
        else
            field = new CFormTextBlock;
        // The returned pointer is a plain one. This entry keeps the field alive after the local
        // pointer goes, until the fixture is destroyed.
        made.push_back(field);
        return field;
    }

    std::vector<NObj::CPtr<CShellBlock>> made;
    NObj::CMessageBoxHandler boxes;
    // Declared after boxes because it takes its address; members are destroyed in reverse order,
    // so the switcher goes before the handler it points to.
    NObj::CMessageHandlerSwitcher switcher{&boxes};
};

TEST_F(FormatExchange, ADisagreeingCheckIsIndeterminateUntilTheUserDecides)
{
    // Two of the three fields are made bold and the third is left alone, which is enough for a
    // disagreement.
    IBlock* three[] = {Field(BLOCK_TEXT), Field(BLOCK_TEXT), Field(BLOCK_TEXT)};
    Format(three[0])->SetAttributes(0, FORMAT_BOLD);
    Format(three[1])->SetAttributes(0, FORMAT_BOLD);
    CFormatContext context;
    for (IBlock* field : three)
        context.AddBlock(field, false, false);
    // A set bit in uniform means that the gathered fields agree on that property. Bold differs, so
    // its bit is clear; upper case was touched in no field, so its bit is set.
    ASSERT_FALSE(context.uniform.Test(PROP_BOLD));
    ASSERT_TRUE(context.uniform.Test(PROP_UPPER_CASE));

    Page page(u"IDD_QW_PROP_FORMAT");
    const CPropertyMask bold = PropertyMask({PROP_BOLD});
    const CPropertyMask upperCase = PropertyMask({PROP_UPPER_CASE});
    // Runs for showing and for reading alike; the direction is in dx. Each call gets the value,
    // the shared mask and the bit that the control stands for.
    page.exchange = [&](CDataExchangeExt& dx) {
        DDX_FormatCheck(dx, 1015, context.bold, context.uniform, bold);
        DDX_FormatCheck(dx, 1016, context.upperCase, context.uniform, upperCase);
    };
    ASSERT_TRUE(page.Create());
    auto* box = page.ItemAs<QCheckBox>(1015);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(page.ItemAs<QCheckBox>(1016)->checkState(), Qt::Unchecked); // agreed: no field converts
    page.grab().save(QString(TEST_OUTPUT_DIR) + "/FormatCheckIndeterminate.png");

    // Left as it is, nothing changes.
    const CPropertyMask before = context.uniform;
    Read(page);
    EXPECT_EQ(context.uniform, before);

    // Clicked to checked: bold is agreed with 1, and goes to every field.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    ASSERT_EQ(box->checkState(), Qt::Checked);
    Read(page);
    EXPECT_TRUE(context.uniform.Test(PROP_BOLD));
    EXPECT_EQ(context.bold, 1);
    // Compared as a whole mask, so a read that touched any bit besides bold would fail here.
    EXPECT_EQ(context.uniform, before | bold);
    // The mask limits what is written to bold. The third field, which began without it, must have
    // it afterwards.
    for (IBlock* field : three)
        context.ApplyToBlock(field, bold);
    for (IBlock* field : three)
        EXPECT_NE(Format(field)->GetAttributes() & FORMAT_BOLD, 0);

    // An agreed value that the box still shows leaves the mask alone.
    CPropertyMask agreedOnly = bold;
    int value = 7; // any value other than 0 stands for checked
    // The exchange is called directly, outside the page's own pass, with a value and mask of its
    // own. The box is still checked from the click, so 7 is read back as 1, and the mask that
    // already held bold comes back equal.
    CDataExchangeExt read(&page, CDataExchangeExt::modeRead);
    DDX_FormatCheck(read, 1015, value, agreedOnly, bold);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(agreedOnly, bold);
    page.DestroyWindow();
}

TEST_F(FormatExchange, ADisagreeingTextAndAlignmentShowNothingAndAPickAgrees)
{
    IBlock* a = Field(BLOCK_TEXT);
    IBlock* b = Field(BLOCK_NUMBER);
    // Font and horizontal alignment differ between the two fields while the vertical alignment is
    // the same, so one page shows both cases side by side.
    Format(a)->SetFontName(u"Arial");
    Format(b)->SetFontName(u"Courier New");
    Format(a)->SetHorizontalAlignment(ALIGN_LEFT);
    Format(b)->SetHorizontalAlignment(ALIGN_RIGHT);
    Format(a)->SetVerticalAlignment(ALIGN_BASELINE);
    Format(b)->SetVerticalAlignment(ALIGN_BASELINE);
    CFormatContext context;
    context.AddBlock(a, false, false);
    context.AddBlock(b, false, false);

    Page page(u"IDD_QW_PROP_FORMAT");
    const CPropertyMask font = PropertyMask({PROP_FONT_NAME});
    const CPropertyMask horizontal = PropertyMask({PROP_HORIZONTAL_ALIGNMENT});
    const CPropertyMask vertical = PropertyMask({PROP_VERTICAL_ALIGNMENT});
    page.onInit = [&] {
        for (int id : {1115, 1116}) {
            // Both combos get the same four items, each pairing an alignment constant with its
            // text. Index 1 is "Centre", which the later pick reads back as ALIGN_CENTER.
            auto* combo = page.ItemAs<QComboBox>(id);
            AddComboItem(combo, ALIGN_LEFT, u"Left");
            AddComboItem(combo, ALIGN_CENTER, u"Centre");
            AddComboItem(combo, ALIGN_RIGHT, u"Right");
            AddComboItem(combo, ALIGN_BASELINE, u"Middle");
        }
    };
    page.exchange = [&](CDataExchangeExt& dx) {
        DDX_FormatText(dx, 1024, context.fontName, context.uniform, font);
        DDX_FormatCBIndexShort(dx, 1115, context.horizontalAlignment, context.uniform, horizontal);
        DDX_FormatCBIndexShort(dx, 1116, context.verticalAlignment, context.uniform, vertical);
    };
    ASSERT_TRUE(page.Create());
    auto* name = page.ItemAs<QLineEdit>(1024);
    auto* across = page.ItemAs<QComboBox>(1115);
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(across->currentIndex(), -1); // even though Qt selects a list's first item
    EXPECT_EQ(page.ItemAs<QComboBox>(1116)->currentText(), "Middle");

    Read(page);
    // With the bits clear, an empty text and a combo without a selection count as no decision, so
    // the read must not turn them into agreement on an empty font name.
    EXPECT_FALSE(context.uniform.Test(PROP_FONT_NAME));
    EXPECT_FALSE(context.uniform.Test(PROP_HORIZONTAL_ALIGNMENT));
    EXPECT_TRUE(context.uniform.Test(PROP_VERTICAL_ALIGNMENT));

    name->setText("Tahoma");
    // Selects by position, not by alignment value: 1 is the second item.
    Wnd::SetCurSel(across, 1);
    Read(page);
    EXPECT_TRUE(context.uniform.Test(PROP_FONT_NAME));
    EXPECT_EQ(context.fontName, u"Tahoma");
    EXPECT_TRUE(context.uniform.Test(PROP_HORIZONTAL_ALIGNMENT));
    EXPECT_EQ(context.horizontalAlignment, ALIGN_CENTER);
    // Agreed, an emptied text is taken as it is.
    name->setText("");
    Read(page);
    // The same empty edit left the property alone earlier. The difference is the mask bit, which
    // the read of "Tahoma" has set.
    EXPECT_EQ(context.fontName, u"");
    page.DestroyWindow();
}

TEST_F(FormatExchange, ASpinOutsideItsRangeIsRefusedAndAnEmptyOneLeavesTheProperty)
{
    IBlock* a = Field(BLOCK_TEXT);
    IBlock* b = Field(BLOCK_TEXT);
    // Different markings and cell counts, so that neither radio button is checked and the count
    // starts empty.
    Format(a)->SetHasCellsMarking(1);
    Format(b)->SetHasCellsMarking(0);
    Format(a)->SetCellsInRowCount(10);
    Format(b)->SetCellsInRowCount(12);
    CFormatContext context;
    context.AddBlock(a, false, false);
    context.AddBlock(b, false, false);
    ASSERT_FALSE(context.uniform.Test(PROP_CELLS_IN_ROW_COUNT));

    Page page(u"IDD_QW_PROP_MARKING");
    const CPropertyMask cells = PropertyMask({PROP_CELLS_IN_ROW_COUNT});
    const CPropertyMask marking = PropertyMask({PROP_FIELD_MARKING});
    // Each row pairs a button with the value it stands for, and the row with id 0 ends the table.
    // Checking 1108 therefore gives the value 1.
    const CRadioValue markings[] = {{1107, 0}, {1108, 1}, {0, 0}};
    // The range must be set before the validation: it supplies the limits 1 and 99 and the numbers
    // in the message.
    page.onInit = [&] { dynamic_cast<Wnd::UpDown*>(page.Item(1012))->SetRange(1, 99); };
    page.exchange = [&](CDataExchangeExt& dx) {
        // The spin is named by the up-down control, 1012, yet the number is shown in and read from
        // the edit 1109.
        DDX_FormatSpin(dx, 1012, context.cellsInRowCount, context.uniform, cells);
        DDX_FormatRadio(dx, markings, context.fieldMarking, context.uniform, marking);
    };
    ASSERT_TRUE(page.Create());
    page.show();
    // Focus, clicks and the message box are tested on a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* count = page.ItemAs<QLineEdit>(1109);
    EXPECT_EQ(count->text(), "");
    EXPECT_FALSE(page.ItemAs<QRadioButton>(1107)->isChecked() || page.ItemAs<QRadioButton>(1108)->isChecked());

    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const CPropertyMask before = context.uniform;
    const int cellsBefore = context.cellsInRowCount;
    // An empty count passes while the fields disagree, with no message, and the read after it
    // keeps both the mask and the old number.
    EXPECT_TRUE(Validate(page, shown, icon));
    EXPECT_EQ(shown, "");
    Read(page);
    EXPECT_EQ(context.uniform, before);
    EXPECT_EQ(context.cellsInRowCount, cellsBefore);

    // One text above the range, one just below it and one that is no number; all three get the
    // same message.
    for (const char* text : {"150", "0", "abc"}) {
        count->setText(text);
        // Focus is moved to another control first. Finding it on the count afterwards shows that
        // the refusal put it there, with the whole text selected for retyping.
        page.Item(1110)->setFocus();
        EXPECT_FALSE(Validate(page, shown, icon)) << text;
        EXPECT_EQ(shown, "Enter the value between 1 and 99.") << text;
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_EQ(page.focusWidget(), count);
        EXPECT_EQ(count->selectedText(), text);
    }

    count->setText("42");
    QTest::mouseClick(page.ItemAs<QRadioButton>(1108), Qt::LeftButton);
    Read(page);
    EXPECT_EQ(context.cellsInRowCount, 42);
    EXPECT_EQ(context.fieldMarking, 1);
    // Both properties join the mask in a single read, and the other bits stay as they were.
    EXPECT_EQ(context.uniform, before | cells | marking);
    // Agreed values are shown.
    context.cellsInRowCount = 7;
    // The other direction, from the context to the controls: 7 replaces the 42 still in the edit,
    // now that the cells bit is set.
    ASSERT_TRUE(page.UpdateDialogData(false));
    EXPECT_EQ(count->text(), "7");
    EXPECT_TRUE(page.ItemAs<QRadioButton>(1108)->isChecked());
    page.DestroyWindow();
}

TEST_F(FormatExchange, ListsAndRichTextsAgreeOnlyWhenTheUserChangesThem)
{
    IBlock* a = Field(BLOCK_TEXT);
    CFormatContext context;
    context.AddBlock(a, false, false);
    context.listValues.Add(u"Taip");
    context.listValues.Add(u"Ne");
    // The mask is set by hand here: the values count as agreed and the use mode does not, whatever
    // the single field gave.
    context.uniform.Set(PROP_LIST_VALUES);
    context.uniform.Clear(PROP_LIST_USE_MODE);

    Page page(u"IDD_QW_PROP_LIST");
    CUnicodeListBox values;
    CUnicodeRichEdit newValue;
    CUnicodeString typed;
    // A mask apart from the context's, and empty at first, so the rich text starts as not agreed
    // and its result can be checked alone.
    CPropertyMask typedAgreed;
    const CPropertyMask list = PropertyMask({PROP_LIST_VALUES});
    const CPropertyMask mode = PropertyMask({PROP_LIST_USE_MODE});
    const CPropertyMask comment = PropertyMask({PROP_COMMENT});
    page.onInit = [&] {
        // The list wrapper attaches to the template's control, while the rich edit takes the place
        // of one. Both must happen before the first exchange, which works through these wrappers.
        ASSERT_TRUE(values.SubclassDlgItem(1030, &page));
        ASSERT_TRUE(newValue.ReplaceDlgItem(1028, &page));
        AddComboItem(page.ItemAs<QComboBox>(1158), 0, u"No list");
        AddComboItem(page.ItemAs<QComboBox>(1158), 1, u"List");
    };
    page.exchange = [&](CDataExchangeExt& dx) {
        DDX_FormatListBox(dx, 1030, context.listValues, context.uniform, list);
        DDX_FormatCBIndex(dx, 1158, context.listUseMode, context.uniform, mode);
        DDX_FormatRichText(dx, 1028, typed, typedAgreed, comment);
    };
    ASSERT_TRUE(page.Create());
    ASSERT_EQ(values.strings.Size(), 2);
    EXPECT_EQ(values.strings[1], u"Ne");
    EXPECT_EQ(values.GetSafeHwnd()->count(), 2);
    EXPECT_EQ(page.ItemAs<QComboBox>(1158)->currentIndex(), -1);

    // Nothing touched: the list stays agreed as it was, the empty rich text
    // stays not agreed.
    const CPropertyMask before = context.uniform;
    Read(page);
    EXPECT_EQ(context.uniform, before);
    EXPECT_TRUE(typedAgreed.IsEmpty());

    // Moving the second row up turns "Taip", "Ne" into "Ne", "Taip", so the read must give "Ne"
    // first.
    Wnd::SetCurSel(values.GetSafeHwnd(), 1);
    values.MoveSelectionUp();
    // The text has a line break and a letter outside ASCII; both must come back unchanged.
    newValue.SetText(u"Gal\r\nbūt");
    Wnd::SetCurSel(page.ItemAs<QComboBox>(1158), 1);
    Read(page);
    ASSERT_EQ(context.listValues.Size(), 2);
    EXPECT_EQ(context.listValues[0], u"Ne");
    EXPECT_EQ(typed, u"Gal\r\nbūt");
    EXPECT_EQ(typedAgreed, comment);
    EXPECT_EQ(context.listUseMode, 1);
    // Only the mode bit is new in this mask: the list bit was there before, and the comment bit
    // went to typedAgreed.
    EXPECT_EQ(context.uniform, before | mode);

    // A list the fields disagree on is not written.
    context.uniform.Clear(PROP_LIST_VALUES);
    CStrings other;
    other.Add(u"x");
    context.listValues = other;
    // With the list bit clear, the window must keep the rows from the last change, and "x" must
    // not appear.
    ASSERT_TRUE(page.UpdateDialogData(false));
    EXPECT_EQ(values.strings[0], u"Ne");
    // The window goes while both wrappers still exist. They are declared after the page, so at the
    // end of the test they would be destroyed before it.
    page.DestroyWindow();
}

TEST_F(FormatExchange, ABadModeOrAMissingControlIsAnInternalError)
{
    Page page(u"IDD_QW_PROP_FORMAT");
    ASSERT_TRUE(page.Create());
    int value = 0;
    CPropertyMask uniform;
    const CPropertyMask bit = PropertyMask({PROP_BOLD});
    // The mode 3 stands for an unknown direction; the valid read exchange is for the cases where
    // the control is at fault.
    CDataExchangeExt bad(&page, 3), read(&page, CDataExchangeExt::modeRead);
    EXPECT_TRUE(RaisesInternalError([&] { DDX_FormatCheck(bad, 1015, value, uniform, bit); }));
    // No control of this page has the id 4242.
    EXPECT_TRUE(RaisesInternalError([&] { DDX_FormatCheck(read, 4242, value, uniform, bit); }));
    // The id exists but belongs to a check box, so a control of the wrong kind is treated like a
    // missing one. The list box call below does the same with a combo.
    EXPECT_TRUE(RaisesInternalError([&] { DDX_FormatSpin(read, 1015, value, uniform, bit); }));
    CStrings strings;
    EXPECT_TRUE(RaisesInternalError([&] { DDX_FormatListBox(read, 1115, strings, uniform, bit); }));
    page.DestroyWindow();
}

} // namespace
