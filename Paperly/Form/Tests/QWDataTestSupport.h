/*
 * Prepares what a filled-data test needs and undoes it afterwards. The fixture swaps the clock,
 * user name, window services and script runner factory for fixed or recording ones before a test
 * and takes them away after it. A test calls MakeSample first and Fill second, because Fill looks
 * up by name the fields that MakeSample adds. The writer or parser then works on that form, and
 * the small helpers turn fields, pages and trees into strings that one comparison can check.
 */
#pragma once
// What the filled-data tests share: a published sample form in filling mode
// with a field of every kind and a subform, its values, the clock and login
// the writer reads, and doubles of the window and of the form's script.

#include "FormFileTestSupport.h"

#include "FormDateBlock.h"
#include "FormNumberBlock.h"
#include "FormatInfo.h"
#include "QWDataParser.h"
#include "ScriptRunner.h"
#include "WindowServices.h"

#include "SystemSeam.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace FormTesting {

inline const char16_t kFormId[] = u"{5B0C0D1E-2F3A-4B5C-8D9E-0A1B2C3D4E5F}";
inline const char16_t kFormPath[] = u"/home/anna/Forms/Tax Return.MPTD";

inline int64_t FixedClock()
{
    // 2026-12-17 23:59:58 UTC.
    return NObj::CTime::FromUnixTime(1797551998, 0).Value();
}

// Binary mode keeps line ends as they are on disk, so a comparison is byte for byte. A file that
// cannot be opened gives an empty string, not an error.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records what the importer asks of the window: d disable, e enable, s save
// dialog, a open dialog, o open.
class CWindowDouble : public IWindowServices {
public:
    void EnableMainWindow(bool enable) override { calls += enable ? 'e' : 'd'; }
    // The test sets answer beforehand. An empty answer plays a cancelled dialog: path is
    // overwritten with it and false comes back.
    bool AskSaveFilePath(const CSaveFileRequest& asked, NObj::CUnicodeString& path) override
    {
        calls += 's';
        request = asked;
        path = answer;
        return !answer.IsEmpty();
    }
    bool AskOpenFilePath(const COpenFileRequest&, NObj::CUnicodeString&) override
    {
        calls += 'a';
        return false;
    }
    void OpenFile(const NObj::CUnicodeString& path) override
    {
        calls += 'o';
        opened = path;
    }
    std::string calls;
    CSaveFileRequest request;
    NObj::CUnicodeString answer;
    NObj::CUnicodeString opened;
};

// A script that may have "OnAppend"; running it does what run says.
struct CScriptDouble : IScriptRunner {
    // Static because the runners are created by the factory inside the tested code, where a test
    // cannot reach them. SetUp resets both members, so one test's script does not leak into the
    // next.
    static inline bool hasOnAppend = false;
    static inline std::function<bool(CFormFile&)> run;
    explicit CScriptDouble(CFormFile& form) : form(form) {}
    bool FunctionExists(const NObj::CUnicodeString& name) override { return hasOnAppend && name == u"OnAppend"; }
    bool Run(const NObj::CUnicodeString&) override { return run(form); }
    CFormFile& form;
};

// The page number is the zero-based position in the document, not the page definition. An unknown
// name fails the test but still returns null, so pass only names the form has.
inline IBlock* Field(CFormFile& form, int page, const char16_t* name)
{
    IBlocks* blocks = form.GetDocumentPage(page).GetLayout()->GetBlocks();
    IBlock* block = FindBlockByName(blocks, NObj::CUnicodeString(name));
    EXPECT_NE(block, nullptr) << NObj::Testing::Narrow(name);
    return block;
}

inline std::u16string FieldText(CFormFile& form, int page, const char16_t* name)
{
    return NObj::Testing::Text(Field(form, page, name)->GetText());
}

// Names come from the page definitions, so two document pages of one definition repeat the name,
// as in "Page 1,Page 2,Page 2".
inline std::u16string PageNames(const CFormFile& form)
{
    std::u16string names;
    for (const CDocumentPage& page : form.GetDocumentPages())
        names +=
            (names.empty() ? u"" : u",") + NObj::Testing::Text(form.GetPageDefs()[page.GetPageDefIndex()].GetName());
    return names;
}

// The tree as Name[pages]{children}.
inline std::u16string TreeText(const CItem* item)
{
    std::u16string text;
    // The name of the item passed in is left out and only its descendants are written; null gives
    // an empty text. The sample gives "General form[Page 1]{Subform_Page 2[Page 2]}".
    for (const CItem* child = item ? item->GetFirstChild() : nullptr; child; child = child->NextSibling()) {
        text += NObj::Testing::Text(child->GetName()) + u"[";
        for (int i = 0; i < child->GetPageNames().Size(); ++i)
            text += (i ? u"," : u"") + NObj::Testing::Text(child->GetPageNames()[i]);
        text += u"]";
        if (child->GetFirstChild())
            text += u"{" + TreeText(child) + u"}";
    }
    return text;
}

class CQWDataTest : public CFormFileTest {
protected:
    void SetUp() override
    {
        CFormFileTest::SetUp();
        NObj::SystemSeam::SetClock(&FixedClock);
        NObj::SystemSeam::SetUserName(u"j.o'brien");
        m_previousWindow = SetWindowServices(&window);
        m_previousRunner = SetScriptRunnerFactory(
            [](CFormFile& form, const NObj::CUnicodeString&) { return std::make_unique<CScriptDouble>(form); });
        CScriptDouble::hasOnAppend = false;
        CScriptDouble::run = [](CFormFile&) { return true; };
        handler.answer = NObj::idNo;
    }
    // The window double is a member of the fixture, so the previous services must be back before
    // the fixture is destroyed; otherwise a dangling pointer would stay registered.
    void TearDown() override
    {
        SetScriptRunnerFactory(m_previousRunner);
        SetWindowServices(m_previousWindow);
        NObj::SystemSeam::SetUserName(nullptr);
        NObj::SystemSeam::SetClock(nullptr);
        CFormFileTest::TearDown();
    }

    // A published form in filling mode. Page 1: Holder, Address (three rows),
    // Born (a date), Amount (two decimals), Remark. Page 2 (at most twice):
    // the checkmarks Yes and No of the radio group Choice, and Agree. Its
    // groups: the general subform holding Page 1, and below it the subform
    // holding Page 2 (at most twice).
    void MakeSample(CFormFile& form, const char16_t* general = u"General form",
                    const char16_t* subform = u"Subform_Page 2")
    {
        MakeForm(form, {{}, {}});
        // The order of these calls fixes the field positions: CFieldRef{0, 3} in the writer tests
        // means Amount, the fourth field added here.
        AddField(form, 0, BLOCK_TEXT, u"Holder", {0, 0, 100, 10});
        auto* address = dynamic_cast<IFormatInfo*>(AddField(form, 0, BLOCK_TEXT, u"Address", {0, 20, 100, 50}));
        address->SetHasMultipleRows(1);
        address->SetRowsCount(3);
        dynamic_cast<IFormDateBlock*>(AddField(form, 0, BLOCK_DATE, u"Born", {0, 60, 50, 70}))
            ->SetDateFormat(NObj::CUnicodeString(u"dd.MM.yyyy"));
        auto* amount = dynamic_cast<IFormNumberBlock*>(AddField(form, 0, BLOCK_NUMBER, u"Amount", {0, 80, 50, 90}));
        amount->SetDecimalSeparator(NObj::CUnicodeString(u","));
        amount->SetDecimalPlaces(2);
        AddField(form, 0, BLOCK_TEXT, u"Remark", {60, 60, 100, 90});
        AddField(form, 1, BLOCK_CHECKMARK, u"Yes", {10, 10, 30, 30});
        AddField(form, 1, BLOCK_CHECKMARK, u"No", {40, 10, 60, 30});
        AddField(form, 1, BLOCK_CHECKMARK, u"Agree", {10, 60, 30, 80});
        // Members are found by their centres: Yes at (20, 20) and No at (50, 20) lie in this box,
        // Agree at (20, 70) lies below it and stays independent.
        AddRadioGroup(form, 1, NObj::CRect(0, 0, 100, 50), u"Choice");
        form.GetPageDef(1).SetMaxOccur(2);

        CPageGroupTree tree;
        CItem* top = new CItem;
        top->SetName(NObj::CUnicodeString(general));
        top->AddPageName(NObj::CUnicodeString(u"Page 1"));
        CItem* sub = new CItem;
        sub->SetName(NObj::CUnicodeString(subform));
        sub->SetMaxOccur(2);
        sub->AddPageName(NObj::CUnicodeString(u"Page 2"));
        top->AddChild(sub);
        tree.AddTopItem(top);
        form.SetGroupTree(tree);
        form.SetGroupTreeOrigin(CFormFile::treeOwn);
        form.SetDocumentPageTree(tree);
        form.SetFormDefId(NObj::CUnicodeString(kFormId));
        form.SetPath(NObj::CUnicodeString(kFormPath));
        form.SetMode(CFormFile::modeFilling);
    }

    // The values are chosen to be awkward: Holder has the five characters XML must escape, Address
    // a line break and a character outside the 16-bit range. Born and Amount follow the date
    // format and decimal comma set in MakeSample. Choice "2" marks its second member, No.
    void Fill(CFormFile& form)
    {
        EXPECT_TRUE(Field(form, 0, u"Holder")->SetText(NObj::CUnicodeString(u"Smith & <Sons> \"Ltd\" 'x'"), 0));
        EXPECT_TRUE(Field(form, 0, u"Address")->SetText(NObj::CUnicodeString(u"Line 1\r\nLine 2 \U0001F600"), 0));
        EXPECT_TRUE(Field(form, 0, u"Born")->SetText(NObj::CUnicodeString(u"01.02.2005"), 0));
        EXPECT_TRUE(Field(form, 0, u"Amount")->SetText(NObj::CUnicodeString(u"12,50"), 0));
        EXPECT_TRUE(Field(form, 1, u"Agree")->SetText(NObj::CUnicodeString(u"1"), 0));
        EXPECT_TRUE(Field(form, 1, u"Choice")->SetText(NObj::CUnicodeString(u"2"), 0));
    }

    NObj::CUnicodeString WriteData(const std::u16string& text) { return WriteText("data.qwdata", text); }

    CWindowDouble window;

private:
    IWindowServices* m_previousWindow = nullptr;
    TScriptRunnerFactory m_previousRunner;
};

} // namespace FormTesting
