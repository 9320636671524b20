/*
 * Fills a format context with known field properties and drives the property sheet built over it.
 * A test changes the context first, then calls Open, which creates the sheet on first use; the
 * page and button helpers dereference that sheet, so they work only after Open. Pressing a button
 * lets the sheet run its apply callback, which raises a counter, and tests then read the results
 * back from the same context. Page ids are turned into names so that a failed comparison of tabs
 * prints readable text.
 */
#pragma once
// The field property sheet over a format context, as its tests open it:
// selections of one or two fields, the sheet with a counted apply, its
// pages shown and its buttons pressed.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "BlocksPropertiesSheet.h"

#include "ShellSettings.h"
#include "UnicodeRichEdit.h"

#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace DialogTesting {

using NObj::CUnicodeString;

inline const char* PageName(TFieldPage page)
{
    // Indexed by the TFieldPage value, so the order must follow the enumeration; fieldPageNone is
    // not an index and is handled before the lookup.
    static const char* const names[] = {"General",   "Format",    "Marking",        "Number", "List",
                                        "Date",      "Checkmark", "Checkmark Group", "Check"};
    return page == fieldPageNone ? "none" : names[page];
}

inline std::string Pages(const std::vector<TFieldPage>& pages)
{
    std::string text;
    for (TFieldPage page : pages)
        text += std::string(text.empty() ? "" : ", ") + PageName(page);
    return text;
}

inline CPropertyMask One(int bit)
{
    return PropertyMask({bit});
}

// One text field "Total" at position 1 among "Total" and "Amount", its
// font Arial 12 bold, its properties all common, only the order locked.
inline void OneTextField(CFormatContext& context, const char16_t* name = u"Total", const char16_t* order = u"1")
{
    // The lists below are appended to, so refilling a used context relies on this reset to start
    // them empty.
    context.Reset();
    context.kinds = 1;
    context.name = name;
    context.orderText = order;
    context.comment = u"Sum";
    context.fontName = u"Arial";
    context.fontSize = 12;
    context.bold = 1;
    context.horizontalAlignment = 0;
    context.verticalAlignment = 0;
    context.fieldMarking = 1;
    context.hasCellsMarking = 1;
    context.cellsInRowCount = 10;
    context.rowsCount = 2;
    context.pageFieldNames.Add(u"Total");
    context.pageFieldNames.Add(u"Amount");
    for (int bit = 0; bit <= PROP_UPPER_CASE; ++bit)
        context.seen.Set(bit);
    context.uniform = context.seen;
    context.locked = One(PROP_ORDER);
}

// Two text fields: their names, comments and settings locked and not
// common, their fonts different.
inline void TwoTextFields(CFormatContext& context)
{
    OneTextField(context);
    context.name = CUnicodeString();
    context.comment = CUnicodeString();
    context.orderText = CUnicodeString();
    // Only the common mark is cleared. The bits stay in seen, so the properties still count as
    // present in the selection.
    for (int bit : {PROP_NAME, PROP_COMMENT, PROP_SETTING_NAME, PROP_ORDER, PROP_ONE_FIELD, PROP_FONT_NAME,
                    PROP_FONT_SIZE, PROP_BOLD})
        context.uniform.Clear(bit);
    context.locked = PropertyMask({PROP_NAME, PROP_COMMENT, PROP_SETTING_NAME, PROP_ORDER});
}

class CFieldSheetTest : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        GetShellSettings().LastPropertyPage = CUnicodeString();
        OneTextField(context);
    }
    void TearDown() override
    {
        // The sheet works on the context and its callback captures this fixture, so it goes before
        // the base class tears down.
        sheet.reset();
        CDialogTest::TearDown();
    }

    CBlocksPropertiesSheet& Open()
    {
        // An existing sheet is reused. A test that refills the context for another selection must
        // reset the sheet first to get new pages.
        if (!sheet)
            sheet = std::make_unique<CBlocksPropertiesSheet>(context, [this] { ++applied; }, nullptr);
        sheet->Open();
        return *sheet;
    }
    std::string Tabs() const
    {
        std::vector<TFieldPage> pages;
        // The outer loop keeps the order of the tabs; the inner one finds which page id each
        // widget belongs to.
        for (int i = 0; i < sheet->PageCount(); ++i)
            for (int page = fieldPageGeneral; page <= fieldPageCheck; ++page)
                if (sheet->Page(i) == sheet->GetFieldPage(TFieldPage(page)))
                    pages.push_back(TFieldPage(page));
        return Pages(pages);
    }
    template <class T>
    T& Show(TFieldPage page)
    {
        EXPECT_TRUE(sheet->SetActivePage(sheet->GetFieldPage(page)));
        // The cast is to a reference, so a page of another class throws std::bad_cast instead of
        // yielding null.
        return dynamic_cast<T&>(*sheet->GetFieldPage(page));
    }
    static CUnicodeRichEdit& Edit(QWidget* page, int id)
    {
        return *CUnicodeRichEdit::FromHandle(dynamic_cast<Wnd::PropertyPage*>(page)->Item(id));
    }
    void Press(int id) { sheet->GetOwnButton(id)->click(); }
    static std::string Problems(QWidget* widget)
    {
        // One line per problem, empty when the widget fits, so comparing with "" prints the
        // problems on failure.
        std::string text;
        for (const std::string& problem : DialogChecks::FitProblems(widget))
            text += problem + "\n";
        return text;
    }

    CFormatContext context;
    int applied = 0;
    std::unique_ptr<CBlocksPropertiesSheet> sheet;
};

} // namespace DialogTesting
