// Field change handlers: registered by the form's script, kept outside any
// engine, fired on the document's current page, with the fields checked
// afterwards.

#include "HostTestSupport.h"

using namespace HostTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

const char16_t kScript[] =
    u"Sub OnName(T, P, F)\r\n  Form.SetError \"OnName \" & T & \" \" & P & \" \" & F\r\nEnd Sub\r\n"
    u"Sub Other\r\n  Form.SetError \"Other\"\r\nEnd Sub\r\n"
    u"Sub OnTitle(T, P, F)\r\n  Form.SetDefaultDecimalSeparator \".\"\r\n"
    u"  Form.SetError T & \" \" & P & \" \" & Form.Pages.Item(1).Fields.ItemByName(\"Amount\").Value\r\nEnd Sub\r\n"
    u"Sub RegisterEx\r\n  Form.SetOnChangedHandlerEx \"OnName\", \"Items\", \"Name\"\r\n"
    u"  Form.SetOnChangedHandlerEx \"OnTitle\", \"General\", \"Title\"\r\nEnd Sub\r\n"
    u"Sub RegisterPlain\r\n  Form.SetOnChangedHandler \"Other\", \"ITEMS\", \"name\"\r\nEnd Sub\r\n"
    u"Sub RegisterUnknown\r\n  Form.SetOnChangedHandler \"Missing\", \"Items\", \"Name\"\r\nEnd Sub\r\n"
    u"Sub BadRemove\r\n  Form.SetOnChangedHandler Nothing, \"Items\", 5\r\nEnd Sub\r\n"
    u"Sub BadFirst\r\n  Form.SetOnChangedHandler 5, \"Items\", \"Name\"\r\nEnd Sub\r\n"
    u"Sub NoTemplate\r\n  Form.SetOnChangedHandler Nothing, Empty, \"Name\"\r\nEnd Sub\r\n"
    u"Sub Remove\r\n  Form.SetOnChangedHandler Nothing, \"items\", \"NAME\"\r\nEnd Sub\r\n";

const std::u16string kRequired = u"1:The field must be filled in.@0.5";
const std::u16string kArgumentType = u"1:An invalid argument type of 'SetOnChangedHandler' method";

class Handlers : public CHostTest {
protected:
    void SetUp() override
    {
        CHostTest::SetUp();
        Form().SetScript(CUnicodeString(kScript));
    }
    std::vector<std::u16string> Errors()
    {
        std::vector<std::u16string> errors;
        for (const CFormError& error : Form().GetErrors())
            errors.push_back(Entry(error));
        return errors;
    }
    // The registration for Items/Name fired on the page.
    std::vector<std::u16string> Fire(int page, const char16_t* templateName = u"iTEMS", const char16_t* field = u"NAME")
    {
        Form().SetCurrentPage(page);
        GetEventManager().FireChangeHandler(CUnicodeString(templateName), CUnicodeString(field));
        return Errors();
    }
};

TEST_F(Handlers, RegistrationsAreReplacedAndRemoved)
{
    const struct {
        const char16_t* procedure;
        std::vector<std::u16string> recorded;
        std::vector<std::u16string> fired; // on the third copy of Items
    } steps[] = {
        {u"RegisterEx", {}, {u"1:OnName Items 3 Name", kRequired}},
        {u"RegisterPlain", {}, {u"1:Other", kRequired}},
        {u"RegisterUnknown", {u"1:The VBScript function 'Missing' does not exists."}, {u"1:Other", kRequired}},
        {u"BadRemove", {kArgumentType}, {u"1:Other", kRequired}},
        {u"BadFirst", {kArgumentType}, {u"1:Other", kRequired}},
        {u"NoTemplate",
         {u"1:The first argument of 'SetOnChangedHandler' method must be 'Nothing' or have the 'String' type."},
         {u"1:Other", kRequired}},
        // Nothing fires: the list stays as the run left it.
        {u"Remove", {}, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(NObj::Testing::Narrow(s.procedure));
        EXPECT_EQ(document->RunScriptProcedure(CUnicodeString(s.procedure)), 1);
        EXPECT_EQ(Errors(), s.recorded);
        EXPECT_EQ(Fire(4), s.fired);
    }
    EXPECT_TRUE(handler.texts.empty());
}

TEST_F(Handlers, TheHandlerLearnsTheCopyOfItsPage)
{
    document->RunScriptProcedure(CUnicodeString(u"RegisterEx"));
    Fill(0, u"Amount", u"12,50");
    EXPECT_EQ(Fire(2), (std::vector<std::u16string>{u"1:OnName Items 1 Name", kRequired}));
    EXPECT_EQ(Fire(5), (std::vector<std::u16string>{u"1:OnName Items 4 Name", kRequired}));
    // A template of one page is always the first; the handler's separator
    // holds while it runs.
    EXPECT_EQ(Fire(0, u"general", u"title"), (std::vector<std::u16string>{u"1:General 1 12.50", kRequired}));
    EXPECT_EQ(Text(ScriptDefaults().decimalSeparator), u"");
}

TEST_F(Handlers, FillingAgainStartsWithoutRegistrations)
{
    Form().SetScript(CUnicodeString(kScript) + u"Sub OnInit\r\n  RegisterPlain\r\nEnd Sub\r\n");
    document->RunScriptProcedure(CUnicodeString(u"RegisterEx"));
    EXPECT_EQ(GetEventManager().Size(), 2);
    document->SetMode(CFormFile::modeDefinition);
    document->SetMode(CFormFile::modeFilling);
    // Only what "OnInit" registered.
    ASSERT_EQ(GetEventManager().Size(), 1);
    EXPECT_EQ(Text(GetEventManager().Find(CUnicodeString(u"Items"), CUnicodeString(u"Name"))->handler), u"Other");
}

} // namespace
