// The script host: how runs, existence checks and the calls with arguments
// report their failures, in window mode and in batch mode.

#include "HostTestSupport.h"

using namespace HostTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

class Runner : public CHostTest {};

const std::u16string kDivisionByZero = u"Error -2146828277 (Division by zero) in the line 3 of the VB Script module.";

TEST_F(Runner, EachFailureIsReportedOnce)
{
    const struct {
        const char* what;
        std::u16string script;
        const char16_t* procedure;
        int result;
        std::vector<std::u16string> errors;
        std::vector<std::u16string> boxes;
    } cases[] = {
        {"a run", u"Sub Main\r\n  Form.SetError \"ran\"\r\nEnd Sub\r\n", u"Main", 1, {u"1:ran"}, {}},
        {"no Main", u"Sub Other\r\nEnd Sub\r\n", u"Main", 0, {}, {RunnerMessage(u"Unknown name.")}},
        {"a run-time error", u"Sub Main\r\n  Dim x\r\n  x = 1 / 0\r\nEnd Sub\r\n", u"Main", 0, {u"2:" + kDivisionByZero},
         {kDivisionByZero}},
        {"a failing global statement", u"Dim x\r\n\r\nx = 1 / 0\r\nSub Main\r\nEnd Sub\r\n", u"Main", 0,
         {u"2:" + kDivisionByZero}, {kDivisionByZero}},
        {"an endless loop", u"Sub Main\r\n  Do\r\n  Loop\r\nEnd Sub\r\n", u"Main", 0,
         {u"2:Error -2146821288 (The script ran longer than its statement budget allows) in the line 2 of the VB "
          u"Script module."},
         {u"Error -2146821288 (The script ran longer than its statement budget allows) in the line 2 of the VB "
          u"Script module."}},
        // A script object's raised error ends the call, trapped or not.
        {"an object's error", u"Sub Main\r\n  On Error Resume Next\r\n  Form.Pages.Item 0\r\n  Form.SetError \"went on\"\r\nEnd Sub\r\n",
         u"Main", 0, {}, {RunnerMessage(u"The index is not within the array.")}},
        {"an object's error in a handler", u"Sub OnAppend\r\n  Form.Pages.Item(9).Fields.Count\r\nEnd Sub\r\n", u"OnAppend",
         0, {}, {RunnerMessage(u"The index is not within the array.", u"OnAppend")}},
        // As an object goes nothing can stop: its Class_Terminate's errors are dropped.
        {"an object's error as its object goes",
         u"Class C\r\n  Sub Class_Terminate\r\n    Form.Pages.Item 0\r\n  End Sub\r\nEnd Class\r\n"
         u"Sub Main\r\n  Dim x : Set x = New C\r\n  Set x = Nothing\r\n  Form.SetError \"went on\"\r\nEnd Sub\r\n",
         u"Main", 1, {u"1:went on"}, {}},
        // The engine's own run-time errors are trapped.
        {"a trapped error", u"Sub Main\r\n  On Error Resume Next\r\n  Dim x : x = 1 / 0\r\n  Form.SetError Err.Number\r\nEnd Sub\r\n",
         u"Main", 1, {u"1:11"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CRunResult outcome = RunScript(c.script, c.procedure);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.errors, c.errors);
        EXPECT_EQ(outcome.boxes, c.boxes);
    }
}

TEST_F(Runner, ParseOnlyGivesTheSyntaxErrorsPosition)
{
    const std::u16string script = u"Sub Main\r\n  Dim x\r\n  x = (1 + \r\nEnd Sub\r\n";
    int line = 7, position = 7;
    const CRunResult failed = Outcome(script, [&](CVBScriptRunner& runner) {
        return runner.Run(true, &line, &position, CUnicodeString(u"Main"));
    });
    EXPECT_EQ(failed.result, 0);
    const std::u16string text = u"Error -2146827265 (Expected expression) in the line 3 of the VB Script module.";
    EXPECT_EQ(failed.errors, std::vector<std::u16string>{u"2:" + text});
    EXPECT_EQ(failed.boxes, std::vector<std::u16string>{text});
    EXPECT_EQ(line, 2);
    EXPECT_EQ(position, 11);

    // Parse-only runs nothing; the positions stay as they were.
    line = position = 7;
    const CRunResult parsed = Outcome(u"Form.SetError \"global\"\r\nSub Main\r\n  x = 1 / 0\r\nEnd Sub\r\n",
                                      [&](CVBScriptRunner& runner) { return runner.ParseOnly(&line, &position); });
    EXPECT_EQ(parsed.result, 1);
    EXPECT_TRUE(parsed.errors.empty());
    EXPECT_EQ(line, 7);
}

TEST_F(Runner, BatchCheckAndPrintShowNoBox)
{
    for (TBatchCommand command : {bcCheck, bcPrint}) {
        SetBatchCommand(command);
        const CRunResult engine = RunScript(u"Sub Main\r\n  Dim x\r\n  x = 1 / 0\r\nEnd Sub\r\n");
        EXPECT_EQ(engine.errors, std::vector<std::u16string>{u"2:" + kDivisionByZero});
        EXPECT_TRUE(engine.boxes.empty());

        // The runner's own message waits for nobody: it goes to standard error
        // (a file here, so in UTF-16LE).
        testing::internal::CaptureStderr();
        const CRunResult own = RunScript(u"Sub Other\r\nEnd Sub\r\n");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(own.result, 0);
        EXPECT_TRUE(own.boxes.empty());
        EXPECT_NE(said.find(ShellTesting::Le(RunnerMessage(u"Unknown name."))), std::string::npos);
    }
}

TEST_F(Runner, EveryCallHasAnEngineOfItsOwn)
{
    const std::u16string script = u"Dim Kept\r\nSub Keep\r\n  Kept = 5\r\nEnd Sub\r\n"
                                  u"Sub Show\r\n  Form.SetError TypeName(Kept)\r\nEnd Sub\r\n";
    const CRunResult outcome = Outcome(script, [](CVBScriptRunner& runner) {
        return runner.Run(CUnicodeString(u"Keep")) && runner.Run(CUnicodeString(u"Show"));
    });
    EXPECT_EQ(outcome.errors, std::vector<std::u16string>{u"1:Empty"});
    EXPECT_EQ(CurrentRunner(), nullptr);
    EXPECT_EQ(CurrentEngine(), nullptr);
    EXPECT_EQ(CurrentForm(), &Form());
}

TEST_F(Runner, ExistenceChecksRunNothing)
{
    // Global statements that fail, record or register run in a run only.
    const std::u16string script = u"Dim x\r\nForm.SetError \"global\"\r\n"
                                  u"Form.SetOnChangedHandler \"OnName\", \"Items\", \"Name\"\r\nx = 1 / 0\r\n"
                                  u"Sub OnName\r\nEnd Sub\r\nSub Main\r\nEnd Sub\r\n";
    const CRunResult checked = Outcome(script, [](CVBScriptRunner& runner) {
        return runner.FunctionExists(CUnicodeString(u"onname")) && runner.FunctionExists(CUnicodeString(u"X")) &&
               !runner.FunctionExists(CUnicodeString(u"Missing")) && runner.HasProcedure(CUnicodeString(u"ONNAME")) &&
               !runner.HasProcedure(CUnicodeString(u"Missing"));
    });
    EXPECT_EQ(checked.result, 1);
    EXPECT_TRUE(checked.errors.empty());
    EXPECT_TRUE(checked.boxes.empty());
    EXPECT_EQ(GetEventManager().Size(), 0);

    const CRunResult ran = RunScript(script);
    EXPECT_EQ(ran.errors, (std::vector<std::u16string>{u"1:global", u"2:Error -2146828277 (Division by zero) in the line 4 "
                                                                        u"of the VB Script module."}));
    ASSERT_NE(GetEventManager().Find(CUnicodeString(u"items"), CUnicodeString(u"NAME")), nullptr);
    EXPECT_EQ(Text(GetEventManager().Find(CUnicodeString(u"items"), CUnicodeString(u"NAME"))->handler), u"OnName");

    // A syntax error is reported by the check too.
    const CRunResult broken = Outcome(u"Sub Main(\r\nEnd Sub\r\n", [](CVBScriptRunner& runner) {
        return runner.FunctionExists(CUnicodeString(u"Main"));
    });
    EXPECT_EQ(broken.result, 0);
    EXPECT_EQ(broken.errors.size(), 1u);
    EXPECT_EQ(broken.boxes.size(), 1u);
    // The quiet query tells no one.
    const CRunResult quiet = Outcome(u"Sub Main(\r\nEnd Sub\r\n", [](CVBScriptRunner& runner) {
        return runner.HasProcedure(CUnicodeString(u"Main"));
    });
    EXPECT_EQ(quiet.result, 0);
    EXPECT_TRUE(quiet.errors.empty());
    EXPECT_TRUE(quiet.boxes.empty());
}

TEST_F(Runner, ProceduresCalledByTheProgramGetTheirArguments)
{
    const std::u16string script =
        u"Sub OnAddPage(T, N)\r\n  Form.SetError TypeName(T) & \" \" & TypeName(N) & \" \" & T & \" \" & N\r\nEnd Sub\r\n"
        u"Sub Three(T, P, F)\r\n  Form.SetError TypeName(T) & TypeName(P) & TypeName(F) & \" \" & T & P & F\r\nEnd Sub\r\n"
        u"Sub NoArguments\r\n  Form.SetError \"called\"\r\nEnd Sub\r\n"
        u"Sub Registers(T, P, F)\r\n  Form.SetOnChangedHandler \"NoArguments\", T, F\r\n"
        u"  Form.SetError T & P & F\r\nEnd Sub\r\n";
    const struct {
        const char* what;
        std::function<void(CVBScriptRunner&)> call;
        std::vector<std::u16string> errors;
    } cases[] = {
        {"a page added", [](CVBScriptRunner& r) { r.FireOnAddPage(CUnicodeString(u"Items"), 3); },
         {u"1:String Long Items 3"}},
        {"a handler with arguments",
         [](CVBScriptRunner& r) {
             r.CallChangeHandler(CUnicodeString(u"Three"), CUnicodeString(u"Items"), 2, CUnicodeString(u"Name"), true);
         },
         {u"1:StringLongString Items2Name"}},
        {"a handler without",
         [](CVBScriptRunner& r) {
             r.CallChangeHandler(CUnicodeString(u"NoArguments"), CUnicodeString(u"Items"), 2, CUnicodeString(u"Name"),
                                 false);
         },
         {u"1:called"}},
        // A check nested in the run, or made before it, leaves the run's
        // arguments alone.
        {"a handler that checks a procedure while it runs",
         [](CVBScriptRunner& r) {
             r.CallChangeHandler(CUnicodeString(u"Registers"), CUnicodeString(u"Items"), 2, CUnicodeString(u"Name"),
                                 true);
         },
         {u"1:Items2Name"}},
        {"arguments set before a check",
         [](CVBScriptRunner& r) {
             r.SetArguments({u"Items", int32_t(2), u"Name"});
             r.FunctionExists(CUnicodeString(u"NoArguments"));
             r.Run(CUnicodeString(u"Three"));
         },
         {u"1:StringLongString Items2Name"}},
        {"a handler the script lacks",
         [](CVBScriptRunner& r) {
             r.CallChangeHandler(CUnicodeString(u"Gone"), CUnicodeString(u"Items"), 2, CUnicodeString(u"Name"), true);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CRunResult outcome = Outcome(script, [&](CVBScriptRunner& runner) {
            c.call(runner);
            return 1;
        });
        EXPECT_EQ(outcome.errors, c.errors);
        EXPECT_TRUE(outcome.boxes.empty());
    }

    // The nested check let the handler register.
    ASSERT_NE(GetEventManager().Find(CUnicodeString(u"Items"), CUnicodeString(u"Name")), nullptr);
    EXPECT_EQ(Text(GetEventManager().Find(CUnicodeString(u"Items"), CUnicodeString(u"Name"))->handler), u"NoArguments");

    // Without "OnAddPage" nothing is called.
    const CRunResult none = Outcome(u"Sub Main\r\nEnd Sub\r\n", [](CVBScriptRunner& runner) {
        runner.FireOnAddPage(CUnicodeString(u"Items"), 1);
        return 1;
    });
    EXPECT_TRUE(none.errors.empty());
    EXPECT_TRUE(none.boxes.empty());
}

} // namespace
