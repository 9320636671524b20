#pragma once
// The form's dialogs as the document and the views call them: one operation
// per dialog. The dialogs themselves are built elsewhere and install their
// implementation; until then the default one answers the two save dialogs
// with the save file dialog and cancels the rest.

#include "PointerArray.h"
#include "UnicodeString.h"

class CFormFile;
class CPageDef;
class CPageTreeModel;
class IBlock;
class ILayout;

class IFormDialogs {
public:
    virtual ~IFormDialogs() = default;

    // Modeless: the search over the form's fields, and the field properties
    // sheet over the form view's selection.
    virtual void ShowFindInBlocks(CFormFile& form) = 0;
    virtual void ShowBlocksProperties() = 0;
    // The modeless windows' state; closing one is its cancel.
    virtual bool IsFindInBlocksShown() const { return false; }
    virtual void CloseFindInBlocks() {}
    virtual bool IsBlocksPropertiesOpen() const { return false; }
    virtual void CloseBlocksProperties() {}
    // The sheet's pages rebuilt for the selection's kinds, when it is open.
    virtual void UpdateBlocksProperties() {}
    // The chosen field; false when cancelled.
    virtual bool GotoField(ILayout* layout, IBlock* preselected, IBlock*& chosen) = 0;
    virtual bool GotoPage(const NObj::CArray<NObj::CUnicodeString>& titles, int current, int& chosen) = 0;
    // order receives the old index of each page in its new place.
    virtual bool MovePages(const NObj::CArray<NObj::CUnicodeString>& titles, int current, NObj::CArray<int>& order) = 0;
    // Inserts pages and subforms itself; true when it did.
    virtual bool InsertPages(CFormFile& form, CPageTreeModel& tree) = 0;
    // imageChanged: the page's image was replaced.
    virtual bool PageProperties(CPageDef& pageDef, const NObj::CArray<NObj::CUnicodeString>& groupNames,
                                const NObj::CArray<NObj::CUnicodeString>& otherPageNames, bool& imageChanged) = 0;
    virtual bool FormProperties(CFormFile& form) = 0;
    virtual bool UserProperties(CFormFile& form) = 0;
    virtual bool ScriptEditor(CFormFile& form) = 0;
    // The chosen path; false when cancelled.
    virtual bool SaveImage(const NObj::CUnicodeString& proposedName, NObj::CUnicodeString& path) = 0;
    virtual bool SaveQWData(const NObj::CUnicodeString& proposedName, NObj::CUnicodeString& path) = 0;

    // ---- the application's commands; the defaults cancel.
    // The new form's title, its page source (40075 file, 40076 scanner) and
    // the chosen script functions, each followed by an empty line.
    virtual bool NewForm(NObj::CUnicodeString& /*title*/, int& /*source*/, NObj::CUnicodeString& /*functions*/)
    {
        return false;
    }
    virtual bool PageSource(int& /*source*/) { return false; }
    virtual bool OpenImage(NObj::CUnicodeString& /*path*/) { return false; }
    // Existing files; more than one only when multiple.
    virtual bool OpenQWData(bool /*multiple*/, NObj::CArray<NObj::CUnicodeString>& /*paths*/) { return false; }
    // The form's save dialog: a copy, or the form itself under a new name.
    virtual bool SaveTemplate(bool /*copy*/, const NObj::CUnicodeString& /*proposed*/,
                              const NObj::CUnicodeString& /*extension*/, NObj::CUnicodeString& /*path*/)
    {
        return false;
    }
    virtual bool SavePackage(const NObj::CUnicodeString& /*proposed*/, NObj::CUnicodeString& /*path*/) { return false; }
    virtual void About() {}
};

// The installed dialogs, or the default ones.
IFormDialogs& GetFormDialogs();
// Returns the previous one (null for the default); the caller keeps ownership.
IFormDialogs* SetFormDialogs(IFormDialogs* dialogs);
