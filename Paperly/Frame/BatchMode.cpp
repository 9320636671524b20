// The batch mode: its log, the command line's grammar, the loading of the
// form with its data, and the check or print that follows.

#include "PaperlyApp.h"

#include "AppWindows.h"
#include "BatchPrint.h"
#include "DocumentCore.h"
#include "MPTDParser.h"
#include "ParsedFiles.h"
#include "ShellMessages.h"
#include "ShellSettings.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "UserException.h"

using NObj::CUnicodeString;

NObj::CMessage QW_MSG_START_SESSION(u"QW_MSG_START_SESSION", 0);
NObj::CMessage QW_MSG_END_SESSION(u"QW_MSG_END_SESSION", 0);
NObj::CMessage QW_MSG_START_PARSING(u"QW_MSG_START_PARSING", 1);
NObj::CMessage QW_MSG_EMPTY_COMMAND_LINE(u"QW_MSG_EMPTY_COMMAND_LINE", 0);
NObj::CMessage QW_MSG_INCORRECT_COMMAND(u"QW_MSG_INCORRECT_COMMAND", 0);
NObj::CMessage QW_MSG_COMMAND_SUCCESS(u"QW_MSG_COMMAND_SUCCESS", 0);
NObj::CMessage QW_MSG_INCORRECT_FORM(u"QW_MSG_INCORRECT_FORM", 0);
NObj::CMessage QW_MSG_INCORRECT_DATA(u"QW_MSG_INCORRECT_DATA", 0);
NObj::CMessage QW_MSG_FORM_SUCCESS(u"QW_MSG_FORM_SUCCESS", 0);
NObj::CMessage QW_MSG_DATA_SUCCESS(u"QW_MSG_DATA_SUCCESS", 0);
NObj::CMessage QW_MSG_PARSING_SUCCESS(u"QW_MSG_PARSING_SUCCESS", 0);
NObj::CMessage QW_MSG_LOAD_MPTD(u"QW_MSG_LOAD_MPTD", 0);
NObj::CMessage QW_MSG_NOT_MPTD(u"QW_MSG_NOT_MPTD", 1);
NObj::CMessage QW_MSG_MPTD_LOAD_SUCCESS(u"QW_MSG_MPTD_LOAD_SUCCESS", 0);
NObj::CMessage QW_MSG_CANT_LOAD_QWDATA(u"QW_MSG_CANT_LOAD_QWDATA", 1);
NObj::CMessage QW_MSG_QWDATA_NOT_CONFORM_TO_MPTD(u"QW_MSG_QWDATA_NOT_CONFORM_TO_MPTD", 2);
NObj::CMessage QW_MSG_QWDATA_LOAD_SUCCESS(u"QW_MSG_QWDATA_LOAD_SUCCESS", 0);
NObj::CMessage QW_MSG_EXCEPTION_ERROR(u"QW_MSG_EXCEPTION_ERROR", 0);

namespace {

const char16_t* const kFormKey = u"-form:";
const char16_t* const kDataKey = u"-data:";
constexpr int kKeyLength = 6;

} // namespace

// ---------------------------------------------------------------- the log

CUnicodeString CPaperlyApp::GetLogPath()
{
    return GetUserDataFolder() + u"LogFile.log";
}

bool CPaperlyApp::OpenBatchLog()
{
    try {
        const CUnicodeString folder = GetUserDataFolder();
        if (!NObj::FileSystem::AccessDir(folder))
            NObj::FileSystem::MakeDir(folder);
        m_log.Open(GetLogPath(), QW_MSG_START_SESSION.UnicodeStr());
        return true;
    } catch (NObj::CException* e) {
        NObj::MessageBoxW(e->GetMessageText().Ptr(), NObj::mbOk);
        e->Delete();
        return false;
    }
}

void CPaperlyApp::CloseBatchLog()
{
    try {
        m_log.Close(QW_MSG_END_SESSION.UnicodeStr());
    } catch (NObj::CException* e) {
        NObj::MessageBoxW(e->GetMessageText().Ptr(), NObj::mbOk);
        e->Delete();
    }
}

void CPaperlyApp::WriteToLog(const CUnicodeString& text)
{
    try {
        m_log.Write(text);
    } catch (NObj::CException* e) {
        // A log that can no longer be written is closed, not retried per line.
        m_log.Abort();
        NObj::MessageBoxW(e->GetMessageText().Ptr(), NObj::mbOk);
        e->Delete();
    }
}

void CPaperlyApp::ReportException(const NObj::CException* e)
{
    // The silent abort of a command is shown and logged by nobody.
    if (dynamic_cast<const NObj::CUserException*>(e))
        return;
    const TBatchCommand command = GetBatchCommand();
    if (command == bcNone || command == bcOpen)
        e->Warning();
    if (command != bcNone)
        WriteToLog(QW_MSG_EXCEPTION_ERROR.UnicodeStr() + e->GetMessageText() + u"\r\n");
}

// ---------------------------------------------------------------- the command line

bool CPaperlyApp::extractBatchValue(const CUnicodeString& line, int from, int to, CUnicodeString& value)
{
    value = line.Mid(from, to - from);
    value.Trim();
    for (char16_t quote : {u'"', u'\''}) {
        if (value.IsEmpty() || value[0] != quote)
            continue;
        if (value.Length() < 2 || value[value.Length() - 1] != quote)
            return false;
        value = value.Mid(1, value.Length() - 2);
    }
    if (value.CharPos(u':') >= 0)
        value.Trim();
    return true;
}

bool CPaperlyApp::ParseBatchCommand(const CUnicodeString& commandLine)
{
    WriteToLog(QW_MSG_START_PARSING.SubstParam(commandLine));
    CUnicodeString line = commandLine;
    line.Trim();
    if (line.IsEmpty()) {
        SetBatchCommand(bcNone);
        WriteToLog(QW_MSG_EMPTY_COMMAND_LINE.UnicodeStr());
        return true;
    }
    // Keywords are found without regard to case; the paths keep theirs.
    CUnicodeString folded = line;
    folded.MakeLower();

    const int slash = folded.CharPos(u'/');
    const int dash = slash < 0 ? -1 : folded.CharPos(u'-', slash);
    if (dash < 0) {
        WriteToLog(QW_MSG_INCORRECT_COMMAND.UnicodeStr());
        NObj::MessageBoxW(slash < 0 ? u"/" : u"-", NObj::mbOk);
        return false;
    }
    CUnicodeString word = folded.Mid(slash + 1, dash - slash - 1);
    word.Trim();
    if (word == u"open")
        SetBatchCommand(bcOpen);
    else if (word == u"print")
        SetBatchCommand(bcPrint);
    else if (word == u"check")
        SetBatchCommand(bcCheck);
    else {
        WriteToLog(QW_MSG_INCORRECT_COMMAND.UnicodeStr());
        return false;
    }
    WriteToLog(QW_MSG_COMMAND_SUCCESS.UnicodeStr());

    const int form = folded.Find(kFormKey);
    if (form < 0 || folded.Find(kFormKey, form + 1) >= 0) {
        WriteToLog(QW_MSG_INCORRECT_FORM.UnicodeStr());
        return false;
    }
    const int data = folded.Find(kDataKey);
    if (data < 0 || folded.Find(kDataKey, data + 1) >= 0) {
        WriteToLog(QW_MSG_INCORRECT_DATA.UnicodeStr());
        return false;
    }
    struct CAttribute {
        int start, end;
        CUnicodeString* value;
        const NObj::CMessage& refused;
        const NObj::CMessage& accepted;
    };
    CUnicodeString formPath, dataPath;
    CAttribute formValue{form + kKeyLength, data > form ? data : line.Length(), &formPath, QW_MSG_INCORRECT_FORM,
                         QW_MSG_FORM_SUCCESS};
    CAttribute dataValue{data + kKeyLength, form > data ? form : line.Length(), &dataPath, QW_MSG_INCORRECT_DATA,
                         QW_MSG_DATA_SUCCESS};
    // The value that comes first in the line is taken first.
    const CAttribute* const inLineOrder[] = {form < data ? &formValue : &dataValue,
                                             form < data ? &dataValue : &formValue};
    for (const CAttribute* a : inLineOrder) {
        if (!extractBatchValue(line, a->start, a->end, *a->value)) {
            WriteToLog(a->refused.UnicodeStr());
            return false;
        }
        WriteToLog(a->accepted.UnicodeStr());
    }
    m_batchFormPath = formPath;
    m_batchDataPath = dataPath;
    WriteToLog(QW_MSG_PARSING_SUCCESS.UnicodeStr());
    return true;
}

// ---------------------------------------------------------------- loading

bool CPaperlyApp::LoadBatchDocument()
{
    const bool open = GetBatchCommand() == bcOpen;
    // In open mode the user sees it too.
    const auto refuse = [&](const CUnicodeString& text, const char16_t* end) {
        if (open)
            NObj::MessageBoxW(text.Ptr(), NObj::mbOk);
        WriteToLog(QW_MSG_ERROR.UnicodeStr() + text + end);
        return false;
    };
    using NObj::FileSystem::AccessFile;
    using NObj::FileSystem::kExists;

    WriteToLog(QW_MSG_LOAD_MPTD.UnicodeStr());
    if (!AccessFile(m_batchFormPath, kExists))
        return refuse(MSG_QW_FILE_PATH_IS_NOT_VALID.SubstParam(m_batchFormPath), u"\r\n");
    NObj::CString content;
    int verdict = 0;
    CDocumentCore* document = nullptr;
    {
        // The form is read once: the opening takes the loaded package.
        CParsedFilesScope form;
        MPTDParser().Load(m_batchFormPath);
        if (TestImportQWData(m_batchFormPath) ||
            (m_signing.VerifySignature(m_batchFormPath, content, verdict) && verdict != 0))
            return refuse(QW_MSG_NOT_MPTD.SubstParam(m_batchFormPath), u"");
        document = OpenDocumentFile(m_batchFormPath);
    }
    if (!document)
        return false;
    WriteToLog(QW_MSG_MPTD_LOAD_SUCCESS.UnicodeStr());
    // So are the data: the test, the identifier and the import share one reading.
    CParsedFilesScope data;

    if (!AccessFile(m_batchDataPath, kExists))
        return refuse(MSG_QW_FILE_PATH_IS_NOT_VALID.SubstParam(m_batchDataPath), u"\r\n");
    // Print and check read signed data only when they read as plain data too.
    const bool signedData = open && document->VerifySignature(m_batchDataPath, content, verdict) && verdict != 0;
    if (!signedData && !TestImportQWData(m_batchDataPath))
        return refuse(QW_MSG_CANT_LOAD_QWDATA.SubstParam(m_batchDataPath), u"");
    bool loaded = false;
    if (!LoadDataFile(m_batchDataPath, loaded))
        return false;
    if (!loaded)
        return refuse(QW_MSG_QWDATA_NOT_CONFORM_TO_MPTD.SubstParam(m_batchDataPath, m_batchFormPath), u"");
    document->SetDataFileName(m_batchDataPath);
    document->SetTitle(document->GetTitleText());
    WriteToLog(QW_MSG_QWDATA_LOAD_SUCCESS.UnicodeStr());
    return true;
}

// ---------------------------------------------------------------- check and print

void CPaperlyApp::RunBatchCheck()
{
    runBatchWork([this](CDocumentCore& document) {
        WriteToLog(QW_MSG_START_CHECK_FORM.UnicodeStr());
        document.CheckForm();
        return true;
    });
}

void CPaperlyApp::RunBatchPrint()
{
    runBatchWork([](CDocumentCore& document) { return PrintInBatch(document); });
}

void CPaperlyApp::runBatchWork(const std::function<bool(CDocumentCore&)>& work)
{
    if (IAppWindows* side = windows())
        side->EnableMainWindow(false);
    m_exitCode = exitNotLoaded;
    // Any failure, a script engine's too, is logged and the log closed.
    try {
        if (!LoadBatchDocument())
            return;
        m_exitCode = exitNotCompleted;
        if (work(*GetDocument()))
            m_exitCode = exitCompleted;
    } catch (NObj::CException* e) {
        ReportException(e);
        e->Delete();
    }
}
