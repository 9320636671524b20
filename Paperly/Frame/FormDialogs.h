#pragma once
// The form's dialogs as the document, the views and the application call
// them, one interface for each that calls them and one operation per dialog.
// Where a dialog shows a form's part only for reading, the caller says so.
// The dialogs themselves are built elsewhere and install their
// implementation; until then the default ones answer the two save dialogs
// with the save file dialog and cancel the rest.

#include "Geometry.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <memory>

class CFormFile;
class CPageDef;
class CPageTreeModel;
class IBlock;
class ILayout;
class QWidget;

// What the search over the fields needs of the form view and its document.
class IFieldSearchHost {
public:
    virtual ~IFieldSearchHost() = default;
    // The first and the last selected field of the current page in field
    // order; null when none is selected.
    virtual IBlock* GetFirstSelectedField() const = 0;
    virtual IBlock* GetLastSelectedField() const = 0;
    // Makes the page current, its page-tree item selected.
    virtual void SetCurrentPage(int index) = 0;
    virtual void ClearSelection() = 0;
    // Selects the field's presentation on the current page.
    virtual void SelectField(IBlock* field) = 0;
    virtual void EnsureSelectionVisible() = 0;
};

// What the find dialog needs of the view beyond the search.
class IFindInBlocksHost : public IFieldSearchHost {
public:
    // The field's box scaled to the view, on the screen; and the frame
    // thickness of its presentation.
    virtual NObj::CRect GetFieldScreenRect(IBlock* field) const = 0;
    virtual int GetFrameThickness(IBlock* field) const = 0;
    // The dialog's window went: the view's note that it is shown is cleared.
    virtual void OnFindDialogClosed() = 0;
};

// The find dialog the form view keeps for its life; its window comes and
// goes.
class IFindInBlocks {
public:
    virtual ~IFindInBlocks() = default;
    // A null form is an internal error.
    virtual void SetSearchTarget(CFormFile* form) = 0;
    // Makes and shows the window; false when it could not be made.
    virtual bool Open() = 0;
    virtual void Activate() = 0;
    // The window's cancel: it goes, and the host hears of it.
    virtual void Close() = 0;
    // None while no window is open.
    virtual QWidget* GetWindow() = 0;
};

// The form view's: the find dialog, the field properties sheet, go to field.
class IFormViewDialogs {
public:
    virtual ~IFormViewDialogs() = default;
    // The find dialog of a new form view; none when there is none.
    virtual std::unique_ptr<IFindInBlocks> CreateFindInBlocks(IFindInBlocksHost& host) = 0;
    // Modeless: the field properties sheet over the form view's selection.
    virtual void ShowBlocksProperties() = 0;
    // The modeless sheet's state; closing it is its cancel.
    virtual bool IsBlocksPropertiesOpen() const = 0;
    virtual void CloseBlocksProperties() = 0;
    // The sheet's pages rebuilt for the selection's kinds, when it is open.
    virtual void UpdateBlocksProperties() = 0;
    // The chosen field; false when cancelled.
    virtual bool GotoField(ILayout* layout, IBlock* preselected, IBlock*& chosen) = 0;
};

// The pages' dialogs of the document and the container view.
class IPageDialogs {
public:
    virtual ~IPageDialogs() = default;
    virtual bool GotoPage(const NObj::CArray<NObj::CUnicodeString>& titles, int current, int& chosen) = 0;
    // order receives the old index of each page in its new place; a locked
    // order cannot change.
    virtual bool MovePages(const NObj::CArray<NObj::CUnicodeString>& titles, int current, bool locked,
                           NObj::CArray<int>& order) = 0;
    // Inserts pages and subforms itself; true when it did.
    virtual bool InsertPages(CFormFile& form, CPageTreeModel& tree) = 0;
    // imageChanged: the page's image was replaced. Read-only: shown, not edited.
    virtual bool PageProperties(CPageDef& pageDef, const NObj::CArray<NObj::CUnicodeString>& groupNames,
                                const NObj::CArray<NObj::CUnicodeString>& otherPageNames, bool readOnly,
                                bool& imageChanged) = 0;
};

// The sheets over the document's form; true when closed with OK.
class IFormSheets {
public:
    virtual ~IFormSheets() = default;
    // The form properties (40158); read-only: its texts are shown, not edited.
    virtual bool FormProperties(CFormFile& form, bool readOnly) = 0;
    // The user settings (40162): the user's profile, whatever the form's state.
    virtual bool UserProperties(CFormFile& form) = 0;
    // Read-only: the script is shown and checked, not changed.
    virtual bool ScriptEditor(CFormFile& form, bool readOnly) = 0;
};

// The file dialogs: the chosen path; false when cancelled.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual bool SaveImage(const NObj::CUnicodeString& proposedName, NObj::CUnicodeString& path) = 0;
    virtual bool SaveQWData(const NObj::CUnicodeString& proposedName, NObj::CUnicodeString& path) = 0;
    // The form's save dialog: a copy, or the form itself under a new name.
    virtual bool SaveTemplate(bool copy, const NObj::CUnicodeString& proposed, const NObj::CUnicodeString& extension,
                              NObj::CUnicodeString& path) = 0;
    virtual bool SavePackage(const NObj::CUnicodeString& proposed, NObj::CUnicodeString& path) = 0;
    virtual bool OpenImage(NObj::CUnicodeString& path) = 0;
    // Existing files; more than one only when multiple.
    virtual bool OpenQWData(bool multiple, NObj::CArray<NObj::CUnicodeString>& paths) = 0;
};

// The application's commands.
class IAppDialogs {
public:
    virtual ~IAppDialogs() = default;
    // The new form's title, its page source (40075 file, 40076 scanner) and
    // the chosen script functions, each followed by an empty line.
    virtual bool NewForm(NObj::CUnicodeString& title, int& source, NObj::CUnicodeString& functions) = 0;
    virtual bool PageSource(int& source) = 0;
    virtual void About() = 0;
    // The options (40007) or settings (40169) sheet; false when cancelled
    // or when none is installed.
    virtual bool HasOptionSheet(int id) const = 0;
    virtual bool OptionSheet(int id) = 0;
};

// The installed dialogs, or the default ones. Each setter returns the
// previous one (null for the default); the caller keeps ownership.
IFormViewDialogs& GetFormViewDialogs();
IFormViewDialogs* SetFormViewDialogs(IFormViewDialogs* dialogs);
IPageDialogs& GetPageDialogs();
IPageDialogs* SetPageDialogs(IPageDialogs* dialogs);
IFormSheets& GetFormSheets();
IFormSheets* SetFormSheets(IFormSheets* sheets);
IFileDialogs& GetFileDialogs();
IFileDialogs* SetFileDialogs(IFileDialogs* dialogs);
IAppDialogs& GetAppDialogs();
IAppDialogs* SetAppDialogs(IAppDialogs* dialogs);
