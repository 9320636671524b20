// The form's script edited in the program's own dialog or in an external
// editor on a private temporary file.

#include "FormDialogs.h"
#include "PaperlyDoc.h"

#include "WindowAdapters.h"

#include "ShellSettings.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "ResourceInfo.h"
#include "TempFile.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QVBoxLayout>

using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

NObj::CError ERR_QW_CANT_CREATE_TMP_FILE(u"ERR_QW_CANT_CREATE_TMP_FILE", 0);
NObj::CError ERR_QW_CANT_WRITE_SCRIPT_TO_TMP_FILE(u"ERR_QW_CANT_WRITE_SCRIPT_TO_TMP_FILE", 0);
NObj::CError ERR_QW_CANT_RUN_EXT_EDITOR(u"ERR_QW_CANT_RUN_EXT_EDITOR", 1);
NObj::CError ERR_QW_CANT_WAIT_FOR_END_OF_EXT_EDITOR(u"ERR_QW_CANT_WAIT_FOR_END_OF_EXT_EDITOR", 0);
NObj::CError ERR_QW_CANT_LOAD_SCRIPT_FROM_TMP_FILE(u"ERR_QW_CANT_LOAD_SCRIPT_FROM_TMP_FILE", 0);
NObj::CMessage MSG_QW_WAITING_FOR_EXT_EDITOR(u"MSG_QW_WAITING_FOR_EXT_EDITOR", 0,
                                             u"Waiting for the external editor to close...");
NObj::CMessage MSG_QW_STOP_WAITING_FOR_EXT_EDITOR(u"MSG_QW_STOP_WAITING_FOR_EXT_EDITOR", 0, u"Cancel");

namespace {

// The resource module's texts of the start failures.
constexpr int kFileNotFound = 59398;
constexpr int kAccessDenied = 59400;

CUnicodeString StartFailureDetail(const CUnicodeString& program)
{
    CUnicodeString text;
    const QFileInfo info(ToQt(program));
    if (!info.exists() || info.isDir())
        NObj::LoadStringW(kFileNotFound, text);
    else if (!info.isExecutable())
        NObj::LoadStringW(kAccessDenied, text);
    return text.IsEmpty() ? CUnicodeString(u"Unkown error.") : text;
}

// A small modal window while the editor runs: the program's windows keep
// painting and its timers keep running. Accepted when the editor ended,
// rejected by Cancel.
bool WaitForEditor(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    QDialog wait;
    auto* layout = new QVBoxLayout(&wait);
    layout->addWidget(new QLabel(ToQt(MSG_QW_WAITING_FOR_EXT_EDITOR.UnicodeStr()), &wait));
    auto* cancel = new QPushButton(ToQt(MSG_QW_STOP_WAITING_FOR_EXT_EDITOR.UnicodeStr()), &wait);
    layout->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, &wait, &QDialog::reject);
    QObject::connect(&process, &QProcess::finished, &wait, &QDialog::accept);
    if (process.state() == QProcess::NotRunning)
        return true;
    return wait.exec() == QDialog::Accepted;
}

} // namespace

void CPaperlyDoc::EditScript()
{
    const ShellSettings& settings = GetShellSettings();
    // A published form's script is only shown, and never by an outside editor.
    const bool published = GetFormFile().IsPublished();
    if (published || settings.IsExtEditor == 0)
        GetFormSheets().ScriptEditor(GetFormFile(), published);
    else
        EditScriptExternally(settings.ExternalEditor);
    // The editor's syntax check and a new script empty the error list.
    RefreshErrorList();
}

void CPaperlyDoc::EditScriptExternally(const CUnicodeString& editorPath)
{
    // One private file with the suffix editors know, removed on every path.
    QTemporaryFile file(ToQt(NObj::FileSystem::JoinPath(NObj::TempFile::GetTemporaryDir(), CUnicodeString(u"eZRXXXXXX.txt"))));
    if (!file.open())
        NObj::GenerateCheck(ERR_QW_CANT_CREATE_TMP_FILE);
    file.close();
    const CUnicodeString path = FromQt(file.fileName());
    if (!WriteScriptFile(path, GetFormFile().GetScript()))
        NObj::GenerateCheck(ERR_QW_CANT_WRITE_SCRIPT_TO_TMP_FILE);
    RunExternalEditor(editorPath, path);
}

bool CPaperlyDoc::RunExternalEditor(const CUnicodeString& editorPath, const CUnicodeString& scriptFile)
{
    // The program itself with the file as one argument: no shell between.
    QProcess process;
    process.setProgram(ToQt(editorPath));
    process.setArguments({ToQt(scriptFile)});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        NObj::GenerateCheck(ERR_QW_CANT_RUN_EXT_EDITOR, StartFailureDetail(editorPath).Ptr());
    if (!WaitForEditor(process)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        NObj::GenerateCheck(ERR_QW_CANT_WAIT_FOR_END_OF_EXT_EDITOR);
    CUnicodeString script;
    if (!ReadScriptFile(scriptFile, script))
        NObj::GenerateCheck(ERR_QW_CANT_LOAD_SCRIPT_FROM_TMP_FILE);
    GetFormFile().SetScript(script);
    return true;
}

bool CPaperlyDoc::WriteScriptFile(const CUnicodeString& path, const CUnicodeString& script)
{
    QFile file(ToQt(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bytes("\xFF\xFE", 2);
    for (int i = 0; i < script.Length(); ++i) {
        bytes.append(char(script[i] & 0xFF));
        bytes.append(char(script[i] >> 8));
    }
    return file.write(bytes) == bytes.size() && file.flush();
}

bool CPaperlyDoc::ReadScriptFile(const CUnicodeString& path, CUnicodeString& script)
{
    QFile file(ToQt(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // By the byte order mark; UTF-8 without one.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    QStringDecoder decode(encoding);
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QString lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            lines += u'\r';
        lines += text[i];
    }
    script = FromQt(lines);
    return true;
}
