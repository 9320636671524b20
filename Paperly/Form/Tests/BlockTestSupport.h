#pragma once
// What the field tests share: the English texts of the field messages, a sink
// that records what a field announces, and a field on a page's undo stack.

#include "FormBlockBase.h"
#include "FormLayout.h"
#include "ShellLayoutSupport.h"
#include "UndoStack.h"

#include "ArchiveBytes.h"
#include "Reports.h"

#include <memory>
#include <string>
#include <vector>

namespace FormTesting {

// The undo steps on the stack, which is left as it was.
inline int CountSteps(IUndoStack* stack)
{
    int n = 0;
    for (; stack->CanUndo(); ++n)
        stack->Undo();
    for (int i = 0; i < n; ++i)
        stack->Redo();
    return n;
}

inline NObj::Testing::CTableSource& EnglishFieldMessages()
{
    static NObj::Testing::CTableSource source({
        {u"MSG_QW_FIELD_MUST_BE_FILLED", u"The field must be filled in.", 1},
        {u"MSG_QW_READ_ONLY_FIELD", u"Read-only field", 2},
        {u"MSG_QW_TEXT_CONTENT_IS_LONG", u"The text in the field exceeds the number of cells (maximum %0)", 3},
        {u"MSG_QW_TEXT_LINES_COUNT_EXCEEDED", u"The number of lines in the field exceeds the maximum number (%0)", 4},
        {u"MSG_QW_INVALID_DATA_RANGE", u"The field value is outside the range (%0 - %1)", 5},
        {u"MSG_QW_INVALID_NUMBER", u"Number contains invalid characters or is out of range "
                                   u"(-922337203685477.5807 - 922337203685477.5807).", 6},
        {u"MSG_QW_INVALID_NUMBER_LENGTH", u"Not enough character cells for integer part.", 7},
        {u"MSG_QW_TEXT_BLOCK_PROTOTYPE_NAME", u"Text", 8},
        {u"MSG_QW_DATE_BLOCK_PROTOTYPE_NAME", u"Date", 9},
        {u"MSG_QW_CHECKMARK_BLOCK_PROTOTYPE_NAME", u"Checkmark", 10},
        {u"MSG_QW_RADIOGROUP_BLOCK_PROTOTYPE_NAME", u"CheckmarkGroup", 11},
        {u"MSG_QW_NUMBER_BLOCK_PROTOTYPE_NAME", u"Number", 12},
        {u"MSG_QW_RADIOGROUP_HAS_MULTIPLE_SELECTION", u"Only one Checkmark in a Group should be marked.", 13},
        {u"ERR_QW_INVALID_FORM_DATA", u"Error when reading the form file. Invalid file structure.", 14},
        // The form document's.
        {u"MSG_QW_NEW_PAGE_TITLE", u"Page %0", 15},
        {u"MSG_QW_PAGE_TITLE_COPY", u"%0 (copy %1)", 16},
        {u"MSG_QW_GENERAL_SUBFORM_TITLE", u"General form", 17},
        {u"MSG_QW_SUBFORM_TITLE", u"Subform_%0", 18},
        {u"MSG_QW_RADIOGROUP_HAS_LESS_THAN_TWO_CHECKMARKS", u"A Checkmark Group should have no less than two checkmarks!",
         19},
        {u"MSG_QW_BLOCK_CHECKINHG_ERROR", u" Page '%0', Block '%1': %2", 20},
        {u"ERR_QW_CHEKING_BEFORE_PUBLISHING_FAILED",
         u"The following errors has been detected when checking your form for publication:\n%0", 21},
        {u"MSG_QW_RESOLUTION_WILL_BE_CHANGED",
         u"The image resolution (%0 dpi) will be changed to the form resolution (%1 dpi).", 22},
        // The form package's.
        {u"MSG_UNTIED_FIELDS", u"Not assigned to PTD fields are found in the form.\n", 23},
        {u"MSG_PAGE", u"Page: %0\n", 24},
        {u"MSG_FIELD", u"Field: %0\n", 25},
        {u"MSG_CONTINUE_SAVE", u"Do you want to continue saving?", 26},
        {u"MSG_QW_OLD_FORM_LOAD", u"Loading the old form version", 27},
        {u"MSG_QW_FORM_IS_OUT_OF_DATE",
         u"The form is out of date. You can update it. Do you want to download a new version?", 28},
        {u"MSG_QW_BRISK_TITLE_FULL", u"Quorvel ePaperly 2.5 v6", 29},
        // The filled-data file's.
        {u"ERR_CANT_LOAD_QWDATA_FILE", u"Cannot load the qwdata file.", 30},
        {u"ERR_QW_ANOTHER_FORM_DEF_ID", u"Cannot load the data as these are the data of another form.", 31},
        {u"ERR_QW_INCORRECT_QWDATA_PAGES_COUNT", u"The real and specified page amounts do not match.", 32},
        {u"ERR_QW_INCORRECT_QWDATA_FIELDS_COUNT", u"The real and specified field amounts do not match.", 33},
        {u"ERR_QW_INVALID_DEF_PAGE_NAME", u"The page named %0 is not specified for the form.", 34},
        {u"ERR_QW_INVALID_FIELD_NAME", u"The field named %0 is not specified on the page.", 35},
        {u"MSG_QW_REACH_MAXIMUM", u"The maximum number of pages '%0' = '%1'.You cannot add new pages.", 36},
        {u"MSG_QW_REACH_MAXIMUM2", u"The maximum number of pages '%0' = '%1'.This page cannot be added.", 37},
        {u"MSG_QW_STRUCTURE_ERROR", u"A structural failure in the data file is detected. Part of the data cannot be "
                                    u"loaded and will be put in the report file.", 38},
        {u"MS_QW_FORM_IDENTIFIER", u"Form identifier:", 39},
        {u"MS_QW_QWDATA_IDENTIFIER", u"QWDATA identifier:", 40},
        {u"MS_QW_PAGE_TRANSFERRED", u"The page '%0' was transferred into the form.", 41},
        {u"MS_QW_FIELD_TRANSFERRED", u"The field '%0' was transferred into the form.", 42},
        {u"MSG_QW_ERROR", u"ERROR: ", 43},
        {u"MS_QW_FIELD_NOT_TRANSFERRED_FORMAT_ERROR", u"Data from field '%0' was not transferred because format of "
                                                      u"the number didn't correspond to the properties of the field.", 44},
        {u"MSG_QW_ADD_PAGE", u"The page '%0'(%1) from file %2 is added.", 45},
        {u"MSG_QW_DONOT_ADD_PAGE", u"The page '%0'(%1) from file %2 is not added.", 46},
        {u"MSG_QW_SUBFORM_REACH_MAXIMUM", u"The maximum number of subform '%0' = '%1'.\nYou cannot add new subforms.",
         47},
        {u"MS_QW_SAVE_LOG_QUESTION", u"Do you want to save log file?", 48},
        {u"MS_QW_OPEN_LOG_QUESTION", u"Do you want to open log file?", 49},
    });
    return source;
}

// One letter per call: r regions, b/a definition before/after, c/C change before/after.
class CRecordingSink : public IBlockNotification {
public:
    void OnRegionsChanged(IBlock*, const CRegions&) override { calls += 'r'; }
    void OnBeforeDefinitionChange(IBlock*) override { calls += 'b'; }
    void OnAfterDefinitionChange(IBlock*) override { calls += 'a'; }
    void OnBeforeChange(IBlock*) override { calls += 'c'; }
    void OnAfterChange(IBlock*) override { calls += 'C'; }
    std::string calls;
};

// What a layout's collection announces: i inserted, d deleted, n renumbered,
// g geometry, v value.
class CRecordingBlocksSink : public IBlocksNotification {
public:
    void OnBlockInserted(IBlocks*, int) override { calls += 'i'; }
    void OnBlockDeleted(IBlocks*, int, IBlock*) override { calls += 'd'; }
    void OnBlocksRenumbered(IBlocks*, const NObj::CArray<int>&) override { calls += 'n'; }
    void OnBlockGeometryChanged(IBlock*) override { calls += 'g'; }
    void OnBlockValueChanged(IBlock*) override { calls += 'v'; }
    std::string calls;
};

// A layout whose collection's announcements are recorded in blocks->calls.
class CRecordingLayout : public CFormLayout {
public:
    CRecordingLayout() { GetShellBlocks()->Advise(blocks.get(), 0); }
    ~CRecordingLayout() override { GetShellBlocks()->Unadvise(blocks.get()); }
    std::unique_ptr<CRecordingBlocksSink> blocks = std::make_unique<CRecordingBlocksSink>();
};

// Holds a field of type T on an undo stack with a recording sink.
template <class T>
class CFieldOnPage {
public:
    CFieldOnPage()
    {
        EnglishFieldMessages();
        field->SetUndoStack(stack);
        field->Advise(&sink, 0);
    }
    ~CFieldOnPage()
    {
        field->Unadvise(&sink);
        field->SetUndoStack(nullptr);
    }
    int Steps() const { return CountSteps(stack); }

    NObj::CPtr<CUndoStack> stack = new CUndoStack;
    NObj::CPtr<T> field = new T;
    CRecordingSink sink;
};

inline CRegions OneRegion(int l, int t, int r, int b)
{
    CRegions regions;
    regions.Add(NObj::CRect(l, t, r, b));
    return regions;
}

// A page layout filled through its collection; Attach gives it an undo stack
// and a recording sink, as a page does.
class CTestPage {
public:
    CTestPage() { EnglishFieldMessages(); }
    ~CTestPage()
    {
        if (m_attached)
            Blocks()->Unadvise(&sink);
        layout->SetUndoStack(nullptr);
    }
    void Attach()
    {
        layout->SetUndoStack(stack);
        Blocks()->Advise(&sink, 0);
        m_attached = true;
    }
    CShellBlocks* Blocks() const { return layout->GetShellBlocks(); }
    // A copy of a new field of the kind, at the end.
    CShellBlock* Add(int kind, const char16_t* name, NObj::CRect box = NObj::CRect(0, 0, 10, 10))
    {
        NObj::CPtr<CShellBlock> prototype = CreateBlockOfKind(kind, nullptr);
        prototype->SetName(NObj::CUnicodeString(name));
        prototype->SetRegions(OneRegion(box.left, box.top, box.right, box.bottom));
        return dynamic_cast<CShellBlock*>(Blocks()->InsertCopy(prototype, Blocks()->Size()));
    }
    // The field names in field order, joined by ",".
    std::u16string Names() const
    {
        std::u16string names;
        for (int i = 0; i < Blocks()->Size(); ++i)
            names += (i ? u"," : u"") + NObj::Testing::Text(Blocks()->GetAt(i)->GetName());
        return names;
    }
    int Steps() const { return CountSteps(stack); }

    NObj::CPtr<CFormLayout> layout = new CFormLayout;
    NObj::CPtr<CUndoStack> stack = new CUndoStack;
    CRecordingBlocksSink sink;

private:
    bool m_attached = false;
};

// The field's whole record and a field loaded from it.
template <class T>
CArchiveBytes StoreField(T* field)
{
    return StoreToBytes([field](NObj::CArchive& archive) { field->Serialize(archive); });
}

template <class T>
NObj::CPtr<T> LoadField(const CArchiveBytes& bytes)
{
    NObj::CPtr<T> field = new T;
    LoadFromBytes(bytes, [&](NObj::CArchive& archive) { field->Serialize(archive); });
    return field;
}

inline std::u16string Join(const CStrings& texts)
{
    std::u16string all;
    for (int i = 0; i < texts.Size(); ++i)
        all += (i ? u"|" : u"") + NObj::Testing::Text(texts[i]);
    return all;
}

} // namespace FormTesting
