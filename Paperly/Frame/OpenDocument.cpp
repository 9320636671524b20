#include "PaperlyApp.h"

using NObj::CUnicodeString;

CDocumentCore* CPaperlyApp::OpenDocumentFile(const CUnicodeString&)
{
    return nullptr;
}

bool CPaperlyApp::OpenFileWithDialog()
{
    return false;
}

void CPaperlyApp::AddToRecentFileList(const CUnicodeString&) {}

bool CPaperlyApp::LoadDataFile(const CUnicodeString&, bool& loaded)
{
    loaded = false;
    return true;
}

bool CPaperlyApp::AskFormPath(CUnicodeString&)
{
    return false;
}

bool CPaperlyApp::UnpackGzipFile(const CUnicodeString&, const CUnicodeString&)
{
    return false;
}
