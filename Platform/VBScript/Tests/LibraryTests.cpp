// The standard script library text runs unchanged against a fake form.

#include "RecordingSite.h"

#include <VBScript/ScriptEngine.h>

#include <Automation/Conversion.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace Automation;

namespace {

using TPage = std::map<std::u16string, std::u16string>;  // field name -> text

class CFakeField : public CDispatchObject {
public:
    CFakeField(std::u16string name, std::u16string text, int& recorded) {
        DefineProperty(u"Name", 1, [name] { return CVariant(name); });
        DefineProperty(u"Value", 3, [text] { return CVariant(text); });
        DefineMethod(u"ToDecimal", 7, [text, &recorded](std::span<CVariant>) {
            if (text.empty())
                return CVariant();
            auto n = ParseNumber(text);
            if (!n) {
                ++recorded;  // the real field records a form error and goes on
                return CVariant();
            }
            return CVariant::Currency(DoubleToCurrency(*n));
        });
        DefineMethod(u"ToDate", 6, [text](std::span<CVariant>) {
            if (text.empty())
                return CVariant();
            auto d = ParseDate(text, EDateOrder::YearMonthDay);
            return d ? CVariant::Date(*d) : CVariant();
        });
    }
};

class CFakeFields : public CDispatchObject {
public:
    CFakeFields(const TPage& page, int& recorded) {
        DefineMethod(u"ItemByName", 13, [page, &recorded](std::span<CVariant> args) {
            for (const auto& [name, text] : page)
                if (NamesEqual(name, ToString(args[0])))
                    return CVariant(CDispatchPtr::Adopt(new CFakeField(name, text, recorded)).get());
            throw CAutomationException(static_cast<int32_t>(0x80040001), u"Cannot find the field with this name.");
        });
    }
};

class CFakePages : public CDispatchObject {
public:
    CFakePages(std::vector<TPage> pages, int& recorded) {
        DefineProperty(u"Count", 31, [n = static_cast<int32_t>(pages.size())] { return CVariant(n); });
        DefineMethod(u"Item", 32, [pages, &recorded](std::span<CVariant> args) {
            int32_t i = ToLong(args[0]);
            if (i < 1 || i > static_cast<int32_t>(pages.size()))
                throw CAutomationException(static_cast<int32_t>(0x80040002), u"The index is not within the array.");
            auto fields = CDispatchPtr::Adopt(new CFakeFields(pages[static_cast<size_t>(i - 1)], recorded));
            auto page = CDispatchPtr::Adopt(new CDispatchPage(fields));
            return CVariant(page.get());
        });
    }

private:
    class CDispatchPage : public CDispatchObject {
    public:
        explicit CDispatchPage(CDispatchPtr fields) {
            DefineProperty(u"Fields", 21, [fields] { return CVariant(fields.get()); });
        }
    };
};

class CFakeForm : public CDispatchObject {
public:
    CFakeForm() {
        DefineMethod(u"GetPagesForTemplate", 42, [this](std::span<CVariant> args) {
            std::vector<TPage> pages;
            for (const auto& [name, list] : templates)
                if (NamesEqual(name, ToString(args[0])))
                    pages = list;
            return CVariant(CDispatchPtr::Adopt(new CFakePages(pages, recorded)).get());
        });
        DefineMethod(u"SetError", 43, [this](std::span<CVariant> args) {
            errors.push_back({ToString(args[0]), args.size() > 1 && args[1].IsMissing(),
                              args.size() > 2 ? ToLong(args[2]) : 1});
            return CVariant();
        });
    }
    struct SError {
        std::u16string text;
        bool fieldsMissing;
        int32_t level;
    };
    std::map<std::u16string, std::vector<TPage>> templates;
    std::vector<SError> errors;
    int recorded = 0;
};

std::u16string LibraryText() {
    std::ifstream in(STANDARD_LIBRARY_FILE, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return FromUtf8(s.str());
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = CDispatchPtr::Adopt(new CFakeForm());
        Form().templates[u"Items"] = {
            {{u"Price", u"5"}, {u"Qty", u"2"}, {u"Name", u"pear"}, {u"When", u"2004-12-31"}},
            {{u"Price", u""}, {u"Qty", u"7"}, {u"Name", u"Apple"}, {u"When", u""}},
            {{u"Price", u"3"}, {u"Qty", u"1.5"}, {u"Name", u" "}, {u"When", u"2003-01-02"}},
            {{u"Price", u"3"}, {u"Qty", u"0"}, {u"Name", u"zoo"}, {u"When", u"2005-06-07"}},
        };
        engine = std::make_unique<VBScript::CScriptEngine>(site);
        engine->AddNamedItem(u"Form", form.get());
        engine->AddConstant(u"EL_CriticalError", CVariant(int32_t(2)));
        // A form's module: the library followed by the form's own procedures.
        ASSERT_TRUE(engine->Parse(LibraryText() + u"Sub Fails\r\n  Dim x : x = 1 / 0\r\nEnd Sub\r\n"));
        ASSERT_TRUE(engine->Run());
    }
    CFakeForm& Form() { return *static_cast<CFakeForm*>(form.get()); }
    CVariant Call(std::u16string_view name, std::vector<CVariant> args) {
        CVariant result;
        EXPECT_EQ(engine->Call(name, args, &result), VBScript::ECallResult::Ok) << ToUtf8(name);
        return result;
    }

    CRecordingSite site;
    CDispatchPtr form;
    std::unique_ptr<VBScript::CScriptEngine> engine;
};

TEST_F(LibraryTest, AggregatesOverTheTemplatesPages) {
    struct SCase {
        const char16_t* function;
        std::vector<CVariant> args;
        const char16_t* expected;  // CStr of the result, or "Empty"
        EVarType type;
    };
    const SCase cases[] = {
        {u"ASum", {u"Items", u"Price"}, u"11", EVarType::Currency},
        {u"asum", {u"ITEMS", u"price"}, u"11", EVarType::Currency},
        {u"ASumProduct", {u"Items", u"Price", u"Qty"}, u"14.5", EVarType::Currency},
        {u"ACount", {u"Items"}, u"4", EVarType::Long},
        {u"ACountNotEmpty", {u"Items", u"Price"}, u"3", EVarType::Integer},
        {u"ACountNotEmpty", {u"Items", u"Name"}, u"4", EVarType::Integer},
        {u"AMinNum", {u"Items", u"Price"}, u"3", EVarType::Currency},
        {u"AMaxNum", {u"Items", u"Qty"}, u"7", EVarType::Currency},
        {u"AMinText", {u"Items", u"Name"}, u" ", EVarType::String},
        {u"AMaxText", {u"Items", u"Name"}, u"zoo", EVarType::String},
        {u"AFirst", {u"Items", u"Name"}, u"pear", EVarType::String},
        {u"ALast", {u"Items", u"Name"}, u"zoo", EVarType::String},
        {u"AMinDate", {u"Items", u"When"}, u"1/2/2003", EVarType::Date},
        {u"AMaxDate", {u"Items", u"When"}, u"6/7/2005", EVarType::Date},
        {u"ACount", {u"None"}, u"0", EVarType::Long},
        {u"ASum", {u"None", u"Price"}, u"0", EVarType::Integer},
        {u"AMinNum", {u"None", u"Price"}, u"", EVarType::Empty},
        {u"AFirst", {u"None", u"Name"}, u"", EVarType::Empty},
        {u"ALast", {u"None", u"Name"}, u"", EVarType::Empty},
        {u"AMinText", {u"None", u"Name"}, u"", EVarType::Empty},
    };
    for (const auto& c : cases) {
        CVariant result = Call(c.function, c.args);
        EXPECT_EQ(result.Type(), c.type) << ToUtf8(c.function);
        EXPECT_EQ(ToUtf8(ToString(result)), ToUtf8(c.expected)) << ToUtf8(c.function);
    }
    EXPECT_TRUE(site.errors.empty());
}

TEST_F(LibraryTest, MinimumKeepsTheFirstOfEqualValues) {
    Form().templates[u"Items"] = {{{u"Price", u"5"}}, {{u"Price", u""}}, {{u"Price", u"3"}}, {{u"Price", u"3"}}};
    EXPECT_EQ(ToString(Call(u"AMinNum", {u"Items", u"Price"})), u"3");
}

TEST_F(LibraryTest, FieldThatDoesNotConvertAddsNothing) {
    Form().templates[u"Items"] = {{{u"Price", u"5"}}, {{u"Price", u"abc"}}};
    EXPECT_EQ(ToString(Call(u"ASum", {u"Items", u"Price"})), u"5");
    EXPECT_EQ(Form().recorded, 1);
}

TEST_F(LibraryTest, MissingFieldEndsTheCallWithTheHostsError) {
    EXPECT_EQ(engine->Call(u"ASum", std::vector<CVariant>{u"Items", u"Nope"}), VBScript::ECallResult::Failed);
    ASSERT_EQ(site.errors.size(), 1u);
    EXPECT_EQ(site.errors[0].code, static_cast<int32_t>(0x80040001));
    EXPECT_EQ(site.errors[0].description, u"Cannot find the field with this name.");
}

TEST_F(LibraryTest, SafeCallRecordsTheErrorOfTheProcedure) {
    EXPECT_EQ(engine->Call(u"SafeCall", std::vector<CVariant>{u"Fails"}), VBScript::ECallResult::Ok);
    EXPECT_EQ(engine->Call(u"SafeCall", std::vector<CVariant>{u"Main"}), VBScript::ECallResult::Ok);
    EXPECT_EQ(engine->Call(u"SafeCall", std::vector<CVariant>{u"NoSuchProcedure"}), VBScript::ECallResult::Ok);
    ASSERT_EQ(Form().errors.size(), 2u);
    EXPECT_EQ(Form().errors[0].text, u"Internal VBScript error in Fails:#11 Division by zero");
    EXPECT_TRUE(Form().errors[0].fieldsMissing);
    EXPECT_EQ(Form().errors[0].level, 2);
    EXPECT_EQ(Form().errors[1].text.rfind(u"Internal VBScript error in NoSuchProcedure:#", 0), 0u);
    EXPECT_TRUE(site.errors.empty());
}

} // namespace
