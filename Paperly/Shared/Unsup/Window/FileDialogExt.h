#pragma once
// The open and save dialogs of the program. The file types come from a list
// the caller owns, which also remembers the folder and the type of the last
// file chosen with OK. A derived dialog may add controls through a dialog
// template named in the resources: they are built below the dialog's own,
// the dialog widened to hold them, with the exchange and UpdateControls of
// CDialogExt over them (written at opening, validated and read when the
// user accepts a name; a failed check keeps the dialog open). A typed name
// gets the extension of the chosen type (GetFilePath). A dialog that cannot
// run throws CCommDlgException.
//
//   CFileTypeFilterList& list = ...;   // static, one per kind of dialog
//   CSaveFileDialog dialog(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, title, path, &list, parent, u"IDD_MORE");
//   if (dialog.DoModal() == IDOK) path = dialog.GetFilePath();

#include "DataExchange.h"
#include "DialogExt.h"

#include "Exceptions.h"
#include "Messages.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace Wnd {
class FileDialog;
}

// Flags of the dialogs.
enum : uint32_t {
    OFN_OVERWRITEPROMPT = 0x2,   // ask before replacing a file
    OFN_HIDEREADONLY = 0x4,      // the dialogs never show a read-only box
    OFN_ENABLETEMPLATE = 0x40,   // set by the constructor for a template
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,   // the folder of the name must exist
    OFN_FILEMUSTEXIST = 0x1000,  // the file must exist
    OFN_NOREADONLYRETURN = 0x8000, // no read-only file
    OFN_EXPLORER = 0x80000,
    OFN_ENABLESIZING = 0x800000,
};
// Failures of a dialog, as CCommDlgException carries them.
enum : unsigned long {
    CDERR_FINDRESFAILURE = 0x0006, // the template is in no resource module
    FNERR_INVALIDFILENAME = 0x3002, // the initial name is longer than any file name
    FNERR_BUFFERTOOSMALL = 0x3003,
};

extern NObj::CMessage MSG_COMMDLG_RES_NOT_FOUND;
extern NObj::CMessage MSG_COMMDLG_INVALID_FILENAME;
extern NObj::CMessage MSG_COMMDLG_BUFFER_TOO_SMALL;
extern NObj::CMessage MSG_COMMDLG_GENERIC_ERROR;

// One file type. The mask lists patterns separated by ";" ("*.tif;*.tiff");
// the extension may come with or without its dot.
struct CFileTypeFilter {
    int typeId = 0;
    NObj::CUnicodeString description;
    NObj::CUnicodeString mask;
    NObj::CUnicodeString extension;
};

struct CFileTypeFilterList {
    NObj::CArray<CFileTypeFilter> filters;
    // The type chosen last, from 0.
    int selectedFilter = 0;
    // The folder of the file chosen last; empty until a dialog ended with OK.
    NObj::CUnicodeString folder;
};

class CCommDlgException : public NObj::CException {
public:
    explicit CCommDlgException(unsigned long code) : m_code(code) {}
    unsigned long Code() const { return m_code; }
    // The message of the code with the code as its parameter. False for a
    // null buffer or no room; at most maxChars - 1 characters and a NUL.
    bool GetErrorMessage(char16_t* buffer, unsigned maxChars, unsigned* helpContext = nullptr) const;
    NObj::CUnicodeString GetMessageText() const override;

private:
    unsigned long m_code;
};

class CFileDialogExt {
public:
    // initialPath gives the first name (its name and extension); the list's
    // folder, when it has one, is where the dialog opens, else the folder of
    // initialPath. templateName may be null.
    CFileDialogExt(bool open, uint32_t flags, const NObj::CUnicodeString& title, const NObj::CUnicodeString& initialPath,
                   CFileTypeFilterList* filters, QWidget* parent, const char16_t* templateName);
    virtual ~CFileDialogExt();
    CFileDialogExt(const CFileDialogExt&) = delete;
    CFileDialogExt& operator=(const CFileDialogExt&) = delete;

    // IDOK or IDCANCEL; with OK the list remembers the folder and type.
    virtual int DoModal();
    // The chosen path with the type's extension added when needed (see
    // AppendDefaultExt); a multiple selection or no path is an internal error.
    NObj::CUnicodeString GetFilePath() const;
    // Every chosen path as chosen, appended.
    void GetFilePaths(NObj::CArray<NObj::CUnicodeString>& paths) const;
    // An existing file stays as it is; otherwise the extension of the chosen
    // type is added unless the path ends in it already (in any case).
    NObj::CUnicodeString AppendDefaultExt(const NObj::CUnicodeString& path) const;

    bool IsOpenDialog() const { return m_open; }
    uint32_t GetFlags() const { return m_flags; }
    // The chosen type from 1, 0 for none.
    int GetFilterIndex() const { return m_filterIndex; }
    // While DoModal runs: the dialog and the template's controls (null
    // without a template).
    Wnd::FileDialog* GetDialog() const { return m_dialog; }
    QWidget* GetChild() const;

protected:
    virtual void ExchangeData(CDataExchangeExt&) {}
    virtual void UpdateControls() {}
    // The template's controls are built: the exchange writes them.
    virtual bool OnInitDialog();
    // The dialog is shown: it is widened to hold the template's controls.
    virtual void OnInitDone();
    // The user accepts a name: true lets the dialog close. The base runs
    // the exchange's validate and read passes.
    virtual bool OnFileNameOK();
    virtual void OnTypeChange();
    // A command of a template control; the base runs its registered handler.
    virtual bool OnCommand(int id, int code, QWidget* control);
    virtual bool OnNotify(int id, int code, QWidget* control);

    int m_inUpdate = 1;

private:
    class CChild;
    friend class CChild;
    bool CheckNames(const QStringList& paths);
    void RefreshAfterMessage();
    NObj::CUnicodeString PathToCheck(const NObj::CUnicodeString& path) const;

    bool m_open;
    uint32_t m_flags;
    NObj::CUnicodeString m_title;
    NObj::CUnicodeString m_fileName;
    NObj::CUnicodeString m_folder;
    CFileTypeFilterList* m_filters;
    QPointer<QWidget> m_parent;
    const char16_t* m_templateName;
    bool m_invalidName; // the initial name is longer than a file name can be
    int m_filterIndex = 0;
    NObj::CArray<NObj::CUnicodeString> m_chosen;
    Wnd::FileDialog* m_dialog = nullptr;
    CChild* m_child = nullptr;
};

class COpenFileDialog : public CFileDialogExt {
public:
    COpenFileDialog(uint32_t flags, const NObj::CUnicodeString& title, const NObj::CUnicodeString& initialPath,
                    CFileTypeFilterList* filters, QWidget* parent, const char16_t* templateName = nullptr)
        : CFileDialogExt(true, flags, title, initialPath, filters, parent, templateName)
    {
    }
};

class CSaveFileDialog : public CFileDialogExt {
public:
    CSaveFileDialog(uint32_t flags, const NObj::CUnicodeString& title, const NObj::CUnicodeString& initialPath,
                    CFileTypeFilterList* filters, QWidget* parent, const char16_t* templateName = nullptr)
        : CFileDialogExt(false, flags, title, initialPath, filters, parent, templateName)
    {
    }
};

// An open dialog for an existing file; on OK path is the chosen one.
bool RunOpenFileDialog(NObj::CUnicodeString& path, CFileTypeFilterList* filters, const NObj::CUnicodeString& title,
                       const NObj::CUnicodeString& initialPath, QWidget* parent);
// A save dialog: the folder must exist, a read-only file is refused, an
// existing one is replaced only when the user says so.
bool RunSaveFileDialog(NObj::CUnicodeString& path, CFileTypeFilterList* filters, const NObj::CUnicodeString& title,
                       const NObj::CUnicodeString& initialPath, QWidget* parent);
// RunSaveFileDialog over one type made here ("*" and the extension), opened
// in the folder of path.
bool SaveFileAs(NObj::CUnicodeString& path, const NObj::CUnicodeString& description,
                const NObj::CUnicodeString& extension, const NObj::CUnicodeString& initialPath,
                const NObj::CUnicodeString& title, QWidget* parent);
