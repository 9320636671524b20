#pragma once
// The guard of a form from a network file system over a system sleep. When
// the system is about to sleep and such a form is shown, its filled data go
// to a recovery file in the user's data folder and the document is emptied,
// so that nobody else's change to the share meets a stale open form; at the
// resume the form opens again with the recovered data. The form's own file
// is never written. A modal dialog, a long operation or design mode refuse,
// and the user is told at the next tick of a timer, after the system's
// question was answered.

#include "Messages.h"
#include "UnicodeString.h"

#include <functional>

class CPaperlyDoc;

extern NObj::CMessage MSG_QW_CANT_CLOSE_BEFORE_SLEEP;

// What the guard asks of the main window.
class ISuspendHost {
public:
    virtual ~ISuspendHost() = default;
    // The program's document; none before the template made it.
    virtual CPaperlyDoc* SuspendDocument() = 0;
    // A modal dialog owns the main window, or a long operation runs.
    virtual bool IsBusy() = 0;
    // The form file opened again into the document; none when it failed.
    virtual CPaperlyDoc* ReopenForm(const NObj::CUnicodeString& path) = 0;
    // The timer whose next tick calls OnRefusalTick, and the message itself.
    virtual void StartRefusalTimer() = 0;
    virtual void ShowRefusal() = 0;
};

// The statfs type of the file system under a path; 0 when it cannot be told.
using FileSystemTypeOf = std::function<long(const NObj::CUnicodeString& path)>;
long StatFileSystemType(const NObj::CUnicodeString& path);
// NFS, SMB, SMB2, CIFS, AFS and FUSE count as network file systems.
bool IsNetworkFileSystemType(long type);

class CSuspendGuard {
public:
    explicit CSuspendGuard(ISuspendHost& host, FileSystemTypeOf typeOf = &StatFileSystemType);
    void SetFileSystemTypeOf(FileSystemTypeOf typeOf)
    {
        m_typeOf = std::move(typeOf);
        m_testedPath = NObj::CUnicodeString();
    }

    // The system is about to sleep: true allows it. uiAllowed: a refusal is
    // told to the user at the refusal timer's tick.
    bool Query(bool uiAllowed);
    // The system woke up, or the sleep failed.
    void Resume();
    void OnRefusalTick();

    // A form is shown whose file lies on a network file system: then the
    // system's sleep must wait for the query.
    bool GuardsShownForm();
    bool IsPrepared() const { return m_prepared; }
    const NObj::CUnicodeString& RememberedPath() const { return m_formPath; }
    // Where the filled data wait for the resume.
    static NObj::CUnicodeString RecoveryFilePath();

private:
    bool isFormShown();
    bool isNetworkPath(const NObj::CUnicodeString& path);
    // False refuses.
    bool prepare(CPaperlyDoc& document);
    void clear();

    ISuspendHost& m_host;
    FileSystemTypeOf m_typeOf;
    bool m_prepared = false;
    bool m_emptied = false;
    bool m_refusalPending = false;
    NObj::CUnicodeString m_formPath;
    NObj::CUnicodeString m_dataPath;
    bool m_dataModified = false;
    // The last path the network test ran on, and its answer.
    NObj::CUnicodeString m_testedPath;
    bool m_testedNetwork = false;
};
