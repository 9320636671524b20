#include "PaperlyApp.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "ShellSettings.h"

using NObj::CUnicodeString;

CUnicodeString CPaperlyApp::GetLogPath()
{
    return GetUserDataFolder() + u"LogFile.log";
}

bool CPaperlyApp::OpenBatchLog()
{
    // The batch mode comes with its log.
    return false;
}

void CPaperlyApp::CloseBatchLog() {}

bool CPaperlyApp::ParseBatchCommand(const CUnicodeString&)
{
    return false;
}

bool CPaperlyApp::LoadBatchDocument()
{
    return false;
}

void CPaperlyApp::RunBatchCheck() {}

void CPaperlyApp::RunBatchPrint() {}

void CPaperlyApp::WriteToLog(const CUnicodeString& text)
{
    m_log.Write(text);
}

void CPaperlyApp::ReportException(const NObj::CException* e)
{
    e->Warning();
}
