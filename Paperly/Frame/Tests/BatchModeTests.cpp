// The batch log and the command line's grammar, byte for byte.

#include "BatchTestSupport.h"

#include "MPTDParser.h"

#include "Exceptions.h"
#include "UserException.h"

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;

namespace {

const std::u16string kStart = u"\r\n New session started (9:5:7 3.12): \r\n";
const std::u16string kEnd = u"\r\n Session finished (9:5:7 3.12). \r\n";
const std::u16string kBom = u"\uFEFF";

std::u16string Parsing(const std::u16string& line)
{
    return u"\t Command line '" + line + u"' parsing started : \r\n";
}
const std::u16string kCommandOk = u"\t\t Command line parsing succeeded \r\n";
const std::u16string kFormOk = u"\t\t 'Form' attribute parsing succeeded \r\n";
const std::u16string kDataOk = u"\t\t'Data' attribute parsing succeeded \r\n";
const std::u16string kParsed = u"\t Command line parsing finished successfully. \r\n";
const std::u16string kBadCommand = u"\t\t ERROR:The incorrect command \r\n";
const std::u16string kBadForm = u"\t\t ERROR:An incorrect 'Form' attribute \r\n";
const std::u16string kBadData = u"\t\t ERROR:An incorrect 'Data' attribute \r\n";

class BatchLog : public CApplicationTest {};

TEST_F(BatchLog, TheGrammarWithItsLogLines)
{
    const struct {
        std::u16string line;
        bool accepted;
        TBatchCommand command;
        std::u16string form, data;
        std::u16string lines;
        std::vector<std::u16string> boxes;
    } cases[] = {
        {u"/check -data:\"/t/D.qwdata\" -form:'/t/F.mptd'", true, bcCheck, u"/t/F.mptd", u"/t/D.qwdata",
         kCommandOk + kDataOk + kFormOk + kParsed, {}},
        {u"/PRINT -Form:\"/Forms/Tax Return.MPTD\" -DATA:'/Data/Ona.QWData'", true, bcPrint,
         u"/Forms/Tax Return.MPTD", u"/Data/Ona.QWData", kCommandOk + kFormOk + kDataOk + kParsed, {}},
        {u"  /Open   -form: /t/F.mptd   -data:/t/D.qwdata  ", true, bcOpen, u"/t/F.mptd", u"/t/D.qwdata",
         kCommandOk + kFormOk + kDataOk + kParsed, {}},
        {u"/check -form:/t/F.mptd", false, bcCheck, u"", u"", kCommandOk + kBadData, {}},
        {u"/open -form:/t/F.mptd", false, bcOpen, u"", u"", kCommandOk + kBadData, {}},
        {u"/check -form:\"/t/F.mptd -data:/t/D.qwdata", false, bcCheck, u"", u"", kCommandOk + kBadForm, {}},
        {u"/check -data:'/t/D.qwdata -form:/t/F.mptd", false, bcCheck, u"", u"", kCommandOk + kBadData, {}},
        {u"/check -form:/t/a-form:b.mptd -data:/t/D.qwdata", false, bcCheck, u"", u"", kCommandOk + kBadForm, {}},
        {u"/check -form:/t/F.mptd -data:/t/x-DATA:y.qwdata", false, bcCheck, u"", u"", kCommandOk + kBadData, {}},
        {u"/scan -form:a -data:b", false, bcNone, u"", u"", kBadCommand, {}},
        {u"check -form:a -data:b", false, bcNone, u"", u"", kBadCommand, {u"/"}},
        {u"/check", false, bcNone, u"", u"", kBadCommand, {u"-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.line.c_str()));
        std::filesystem::remove_all(Path("config/Quorvel"));
        handler.texts.clear();
        SetBatchCommand(bcNone);
        ASSERT_TRUE(app->OpenBatchLog());
        EXPECT_EQ(app->ParseBatchCommand(CUnicodeString(c.line.c_str())), c.accepted);
        app->CloseBatchLog();
        EXPECT_EQ(app->GetBatchCommand(), c.command);
        if (c.accepted) {
            EXPECT_EQ(Text(app->GetBatchFormPath()), c.form);
            EXPECT_EQ(Text(app->GetBatchDataPath()), c.data);
        }
        EXPECT_EQ(LogBytes(), Le(kBom + kStart + Parsing(c.line) + c.lines + kEnd));
        EXPECT_EQ(handler.texts, c.boxes);
    }
}

TEST_F(BatchLog, SessionsAccumulateBehindOneByteOrderMark)
{
    EXPECT_FALSE(std::filesystem::exists(Path("config/Quorvel/PaperlyBrisk")));
    for (int session = 0; session < 2; ++session) {
        ASSERT_TRUE(app->OpenBatchLog());
        app->WriteToLog(CUnicodeString(u"\t Ąžuolas\r\n"));
        app->CloseBatchLog();
    }
    // Closed: nothing more is written.
    app->WriteToLog(CUnicodeString(u"late"));
    app->CloseBatchLog();
    const std::u16string session = kStart + u"\t Ąžuolas\r\n" + kEnd;
    EXPECT_EQ(LogBytes(), Le(kBom + session + session));
}

TEST_F(BatchLog, ALogThatCannotBeMadeIsShownAndRefused)
{
    // The data folder's parent is a file: the folder cannot be made.
    std::filesystem::create_directories(Path("config"));
    WriteBytes("config/Quorvel", "not a folder");
    EXPECT_FALSE(app->OpenBatchLog());
    ASSERT_EQ(handler.texts.size(), 1u);
    app->WriteToLog(CUnicodeString(u"nowhere"));
    app->CloseBatchLog();
    EXPECT_EQ(handler.texts.size(), 1u);
}

TEST_F(BatchLog, ExceptionsAreShownOrLoggedByTheBatchCommand)
{
    const struct {
        TBatchCommand command;
        bool shown, logged;
    } cases[] = {{bcNone, true, false}, {bcOpen, true, true}, {bcPrint, false, true}, {bcCheck, false, true}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(Path("config/Quorvel"));
        handler.texts.clear();
        ASSERT_TRUE(app->OpenBatchLog());
        SetBatchCommand(c.command);
        const CCheckException check(ERR_CANT_LOAD_MPTD_FILE, u"", u"", u"");
        app->ReportException(&check);
        const CUserException silent;
        app->ReportException(&silent);
        app->CloseBatchLog();
        const std::u16string line = u"\t\tERROR: " + Text(check.GetMessageText()) + u"\r\n";
        EXPECT_EQ(handler.texts.size(), c.shown ? 1u : 0u) << c.command;
        EXPECT_EQ(LogBytes(), Le(kBom + kStart + (c.logged ? line : u"") + kEnd)) << c.command;
    }
}

} // namespace
