#pragma once
// What the script host's tests share: the application with the real
// resource modules and a form of every kind of field opened as its
// document, scripts run against it through the real runner, and what a run
// leaves: its result, the form's error list and the message boxes.

#include "BatchTestSupport.h"

#include "DocumentCore.h"
#include "EventManager.h"
#include "OLEObjects.h"
#include "VBScriptRunner.h"

#include "FormFile.h"
#include "FormBlockBase.h"
#include "QWDataParser.h"

#include "SystemSeam.h"

#include <filesystem>
#include <string>
#include <vector>

namespace HostTesting {

using NObj::CUnicodeString;

// One entry of the error list: "level:message", then "@page.field" for
// each field it refers to.
inline std::u16string Entry(const CFormError& error)
{
    using NObj::Testing::Text;
    std::u16string text = Text(NObj::UnicodeStr(error.level)) + u":" + Text(error.message);
    for (const CFieldRef& ref : error.fields)
        text += u"@" + Text(NObj::UnicodeStr(ref.page)) + u"." + Text(NObj::UnicodeStr(ref.field));
    return text;
}

struct CRunResult {
    int result = -1;
    std::vector<std::u16string> errors; // the form's list after the run
    std::vector<std::u16string> boxes;
};

// The form opened: General (Title in list mode, Amount with two decimals
// and ",", Code, Born, Rate in list-only mode, the required Remark),
// Choice (the checkmarks A, B, C of the radio group Pick, and Note) and
// four copies of Items (Price, Name, When) of at most nine.
class CHostTest : public ShellTesting::CApplicationTest {
protected:
    void SetUp() override
    {
        CApplicationTest::SetUp();
        ScriptDefaults() = CScriptDefaults();
        GetEventManager().RemoveAllHandlers();
        std::filesystem::create_directories(Path("forms"));
        std::filesystem::copy_file(std::string(HOST_TEST_DATA_DIR) + "/Scripted.mptd", Path("forms/Scripted.mptd"));
        document = app->OpenDocumentFile(UPath("forms/Scripted.mptd"));
        ASSERT_NE(document, nullptr);
        handler.texts.clear();
    }
    void TearDown() override
    {
        NObj::SystemSeam::SetLocaleDefaults(nullptr);
        SetBatchCommand(bcNone);
        CApplicationTest::TearDown();
    }

    CFormFile& Form() { return document->GetFormFile(); }
    IBlock* Field(int page, const char16_t* name)
    {
        IBlock* block = FindBlockByName(Form().GetDocumentPage(page).GetLayout()->GetBlocks(), CUnicodeString(name));
        EXPECT_NE(block, nullptr) << NObj::Testing::Narrow(name);
        return block;
    }
    void Fill(int page, const char16_t* name, const char16_t* text)
    {
        EXPECT_TRUE(Field(page, name)->SetText(CUnicodeString(text), 0)) << NObj::Testing::Narrow(name);
    }
    // The user's decimal separator, and the month names of the language.
    void UseLocale(char16_t decimalSeparator)
    {
        m_locale = NObj::SystemSeam::EnglishLocaleDefaults();
        m_locale.decimalSeparator = decimalSeparator;
        NObj::SystemSeam::SetLocaleDefaults(&m_locale);
    }

    // What a call on a new runner over the script leaves; the error list
    // and the boxes are emptied first.
    template <class Call>
    CRunResult Outcome(const std::u16string& script, Call&& call)
    {
        Form().ClearErrors();
        handler.texts.clear();
        CRunResult outcome;
        {
            CVBScriptRunner runner(&Form(), CUnicodeString(script.c_str()));
            outcome.result = call(runner);
        }
        for (const CFormError& error : Form().GetErrors())
            outcome.errors.push_back(Entry(error));
        outcome.boxes = handler.texts;
        return outcome;
    }
    CRunResult RunScript(const std::u16string& script, const char16_t* procedure = u"Main")
    {
        return Outcome(script,
            [&](CVBScriptRunner& runner) { return runner.Run(false, nullptr, nullptr, CUnicodeString(procedure)); });
    }
    // The body as "Main".
    CRunResult RunMain(const std::u16string& body) { return RunScript(u"Sub Main\r\n" + body + u"\r\nEnd Sub\r\n"); }

    // The error list's texts after "Main" ran the body; a box's text instead
    // when the run ended with one.
    std::u16string Said(const std::u16string& body)
    {
        const CRunResult outcome = RunMain(body);
        std::u16string said;
        for (const std::u16string& box : outcome.boxes)
            said += u"box " + box;
        for (const std::u16string& error : outcome.errors)
            said += (said.empty() ? u"" : u" | ") + error;
        return said;
    }

    CDocumentCore* document = nullptr;

private:
    NObj::SystemSeam::CLocaleDefaults m_locale;
};

// The text of MSG_QW_SCRIPT_ERROR for a failure the runner reports itself.
inline std::u16string RunnerMessage(const std::u16string& what, const std::u16string& procedure = u"Main")
{
    return u"Error " + what + u" (" + procedure + u") in the line  of the VB Script module.";
}

} // namespace HostTesting
