// The engine as the script host uses it: named items, constants, calls by
// name, error reports, the budget and host errors.

#include "RecordingSite.h"

#include <VBScript/ScriptEngine.h>

#include <Automation/Conversion.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Automation;
using VBScript::CScriptEngine;
using VBScript::ECallResult;

namespace {

// A host object: records what it is given, fails on request.
class CHost : public CDispatchObject {
public:
    CHost() {
        DefineMethod(u"Log", 1, [this](std::span<CVariant> args) {
            std::u16string line;
            for (auto& a : args)
                line += (a.IsMissing() ? std::u16string(u"<missing>") : ToString(a)) + u";";
            log.push_back(line);
            return CVariant();
        });
        DefineMethod(u"Fail", 2, [](std::span<CVariant>) -> CVariant {
            throw CAutomationException(static_cast<int32_t>(0x80040123), u"host says no");
        });
        DefineMethod(u"Throw", 3, [](std::span<CVariant>) -> CVariant { throw std::runtime_error("foreign"); });
        DefineProperty(u"Level", 4, [this] { return CVariant(level); },
                       [this](const CVariant& v) { level = ToLong(v); });
    }
    bool GetElements(std::vector<CVariant>& elements) override {
        elements = {CVariant(u"a"), CVariant(int32_t(2))};
        return true;
    }
    std::vector<std::u16string> log;
    int32_t level = 0;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { host = CDispatchPtr::Adopt(new CHost()); }
    CHost& Host() { return *static_cast<CHost*>(host.get()); }
    std::unique_ptr<CScriptEngine> Engine(const std::u16string& text, VBScript::SEngineSettings settings = {}) {
        auto engine = std::make_unique<CScriptEngine>(site, settings);
        engine->AddNamedItem(u"Host", host.get());
        engine->AddConstant(u"EL_CriticalError", CVariant(int32_t(2)));
        EXPECT_TRUE(engine->Parse(text));
        return engine;
    }

    CRecordingSite site;
    CDispatchPtr host;
};

TEST_F(EngineTest, NamedItemsConstantsAndOmittedArguments) {
    auto engine = Engine(u"Host.Log 1, , \"c\"\nHost.Log(EL_CriticalError)\nHost.Level = 7\nHost.Log Host.level + 1, TypeName(EL_CriticalError)");
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(Host().log, (std::vector<std::u16string>{u"1;<missing>;c;", u"2;", u"8;Long;"}));
    EXPECT_EQ(Host().level, 7);
}

TEST_F(EngineTest, ForEachWalksAHostCollection) {
    auto engine = Engine(u"Dim x\nFor Each x In Host\n  Host.Log x\nNext\nClass C\nEnd Class\nOn Error Resume Next\nFor Each x In New C\nNext\nHost.Log Err.Number");
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(Host().log, (std::vector<std::u16string>{u"a;", u"2;", u"451;"}));
}

TEST_F(EngineTest, CallsProceduresByNameWithoutCase) {
    auto engine = Engine(u"Dim count\ncount = 10\nFunction Add(a, b)\n  Add = a + b + count\nEnd Function\nSub Note(x)\n  Host.Log x\nEnd Sub");
    ASSERT_TRUE(engine->Run());
    CVariant result;
    EXPECT_EQ(engine->Call(u"ADD", std::vector<CVariant>{CVariant(int32_t(2)), CVariant(u"3")}, &result), ECallResult::Ok);
    EXPECT_EQ(ToString(result), u"15");
    EXPECT_EQ(engine->Call(u"note", std::vector<CVariant>{CVariant(u"hi")}), ECallResult::Ok);
    EXPECT_EQ(Host().log.back(), u"hi;");
    EXPECT_TRUE(engine->HasMember(u"nOTE"));
    EXPECT_TRUE(engine->HasMember(u"Count"));
    EXPECT_FALSE(engine->HasMember(u"Main"));
    EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::NotFound);
    EXPECT_EQ(engine->Call(u"Add", std::vector<CVariant>{CVariant(int32_t(1))}), ECallResult::Failed);
    ASSERT_EQ(site.errors.size(), 1u);
    EXPECT_EQ(site.errors[0].code, ScriptErrorCode(errWrongArgCount));
}

TEST_F(EngineTest, GlobalVariablesDoNotSurviveTheEngine) {
    const std::u16string text = u"Dim seen\nSub Main\n  Host.Log IsEmpty(seen)\n  seen = 1\nEnd Sub";
    for (int run = 0; run < 2; ++run) {
        auto engine = Engine(text);
        ASSERT_TRUE(engine->Run());
        EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::Ok);
    }
    EXPECT_EQ(Host().log, (std::vector<std::u16string>{u"True;", u"True;"}));
}

TEST_F(EngineTest, ParseOnlyRunsNothing) {
    auto engine = Engine(u"Host.Log \"global\"");
    EXPECT_TRUE(Host().log.empty());
}

TEST_F(EngineTest, SyntaxErrorReportsZeroBasedPosition) {
    CScriptEngine engine(site);
    EXPECT_FALSE(engine.Parse(u"Dim a\r\nSub Main\r\n  a = (1 + \r\nEnd Sub\r\n"));
    ASSERT_EQ(site.errors.size(), 1u);
    EXPECT_EQ(site.errors[0].code, static_cast<int32_t>(0x800A03FF));  // 1023: expected expression
    EXPECT_EQ(site.errors[0].line, 2);
    EXPECT_EQ(site.errors[0].column, 11);  // the line end
    EXPECT_FALSE(engine.Run());
}

TEST_F(EngineTest, RuntimeErrorReportsNumberTextAndPosition) {
    // The position is the failing statement's, also inside a one-line function.
    const struct {
        const char16_t* text;
        int line;
        int column;
    } cases[] = {
        {u"Sub Main\n  Dim x\n    x = 1 \\ 0\nEnd Sub", 2, 4},
        {u"Function Div(a, b)\n  Div = a \\ b\nEnd Function\nSub Main\n  Dim x\n  x = Div(1, 0)\nEnd Sub", 1, 2},
    };
    for (const auto& c : cases) {
        site.errors.clear();
        auto engine = Engine(c.text);
        ASSERT_TRUE(engine->Run());
        EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::Failed);
        ASSERT_EQ(site.errors.size(), 1u);
        EXPECT_EQ(site.errors[0].code, static_cast<int32_t>(0x800A000B));
        EXPECT_EQ(site.errors[0].description, u"Division by zero");
        EXPECT_EQ(site.errors[0].line, c.line);
        EXPECT_EQ(site.errors[0].column, c.column);
    }
}

TEST_F(EngineTest, HostErrorEndsTheCallDespiteResumeNext) {
    auto engine = Engine(u"Sub Main\n  On Error Resume Next\n  Host.Log \"before\"\n  Host.Fail\n  Host.Log \"after\"\nEnd Sub");
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::Failed);
    EXPECT_EQ(Host().log, std::vector<std::u16string>{u"before;"});
    ASSERT_EQ(site.errors.size(), 1u);
    EXPECT_EQ(site.errors[0].code, static_cast<int32_t>(0x80040123));
    EXPECT_EQ(site.errors[0].description, u"host says no");
    EXPECT_EQ(site.errors[0].line, 3);
}

TEST_F(EngineTest, EngineErrorsAreTrappedButHostErrorsAreNotAcrossCalls) {
    auto engine = Engine(u"Sub Inner\n  Host.Fail\nEnd Sub\nSub Main\n  On Error Resume Next\n  Dim x : x = 1 / 0\n  Host.Log Err.Number\n  Inner\n  Host.Log \"after\"\nEnd Sub");
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::Failed);
    EXPECT_EQ(Host().log, std::vector<std::u16string>{u"11;"});
}

TEST_F(EngineTest, ForeignExceptionsPassThrough) {
    auto engine = Engine(u"Sub Main\n  On Error Resume Next\n  Host.Throw\nEnd Sub");
    ASSERT_TRUE(engine->Run());
    EXPECT_THROW(engine->Call(u"Main", {}), std::runtime_error);
    EXPECT_TRUE(site.errors.empty());
}

TEST_F(EngineTest, EndlessLoopEndsWithTheBudgetError) {
    VBScript::SEngineSettings settings;
    settings.statementBudget = 10000;
    auto engine = Engine(u"Sub Main\n  On Error Resume Next\n  Do\n  Loop\nEnd Sub\nSub Spin\n  While True : Host.Level = 1 : Wend\nEnd Sub", settings);
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::Failed);
    EXPECT_EQ(engine->Call(u"Spin", {}), ECallResult::Failed);
    ASSERT_EQ(site.errors.size(), 2u);
    for (const auto& e : site.errors)
        EXPECT_EQ(e.code, ScriptErrorCode(errStatementBudget));
}

// Every statement counts once, in calls, loops, Ifs and element stores: the
// budget ends the run at the statement it runs out on.
TEST_F(EngineTest, BudgetEndsAtTheStatementItRunsOutOn) {
    const std::u16string text = u"Function Add(a, b)\n"                         // 0
                                u"  Add = a + b\n"                               // 1
                                u"End Function\n"                                // 2
                                u"Dim i, s, arr(10)\n"                           // 3
                                u"s = 0\n"                                       // 4
                                u"For i = 1 To 1000\n"                           // 5
                                u"  s = Add(s, i)\n"                             // 6
                                u"  arr(i Mod 10) = s\n"                         // 7
                                u"  If arr(i Mod 10) > 100 Then s = s - 100\n"   // 8
                                u"Next\n";
    // Dim, s = 0 and For are three; each turn then counts s = Add(..), Add =
    // a + b, the element store, the If, (from s = 105 on) s = s - 100, and the
    // turn of the loop.
    const struct {
        uint64_t budget;
        int line;
        int column;
    } cases[] = {
        {3, 6, 2}, {4, 1, 2}, {5, 7, 2}, {6, 8, 2}, {7, 5, 4}, {8, 6, 2}, {10, 7, 2},
        {4004, 1, 2}, {4006, 8, 2}, {4007, 8, 30},
    };
    for (const auto& c : cases) {
        VBScript::SEngineSettings settings;
        settings.statementBudget = c.budget;
        site.errors.clear();
        auto engine = Engine(text, settings);
        EXPECT_FALSE(engine->Run());
        ASSERT_EQ(site.errors.size(), 1u) << c.budget;
        EXPECT_EQ(site.errors[0].code, ScriptErrorCode(errStatementBudget)) << c.budget;
        EXPECT_EQ(site.errors[0].line, c.line) << c.budget;
        EXPECT_EQ(site.errors[0].column, c.column) << c.budget;
    }
}

TEST_F(EngineTest, DeepRecursionIsAnErrorNotACrash) {
    auto engine = Engine(u"Function Down(n)\n  Down = Down(n + 1)\nEnd Function");
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(engine->Call(u"Down", std::vector<CVariant>{CVariant(int32_t(0))}), ECallResult::Failed);
    ASSERT_EQ(site.errors.size(), 1u);
    EXPECT_EQ(site.errors[0].code, ScriptErrorCode(errOutOfStack));
}

TEST_F(EngineTest, RunawayTextAndDeepExpressionsAreErrors) {
    auto engine = Engine(u"Sub Main\n  Dim s, i\n  s = \"ab\"\n  For i = 1 To 40 : s = s & s : Next\nEnd Sub");
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::Failed);
    ASSERT_EQ(site.errors.size(), 1u);
    EXPECT_EQ(site.errors[0].code, ScriptErrorCode(errOutOfStringSpace));

    std::u16string sum = u"x = 1";
    for (int i = 0; i < 5000; ++i)
        sum += u" + 1";
    CScriptEngine deep(site);
    EXPECT_FALSE(deep.Parse(sum));
    ASSERT_EQ(site.errors.size(), 2u);
    EXPECT_EQ(site.errors[1].code, ScriptErrorCode(errOutOfStack));
}

TEST_F(EngineTest, NamedItemsCannotBeReplacedAndNothingCanBeCreated) {
    auto engine = Engine(u"Sub Main\n  Host = 1\nEnd Sub\nSub Make\n  Dim o : Set o = GetObject(\"x\")\nEnd Sub");
    ASSERT_TRUE(engine->Run());
    EXPECT_EQ(engine->Call(u"Main", {}), ECallResult::Failed);
    EXPECT_EQ(engine->Call(u"Make", {}), ECallResult::Failed);
    ASSERT_EQ(site.errors.size(), 2u);
    EXPECT_EQ(site.errors[0].code, ScriptErrorCode(errIllegalAssignment));
    EXPECT_EQ(site.errors[1].code, ScriptErrorCode(errCantCreateObject));
}

} // namespace
