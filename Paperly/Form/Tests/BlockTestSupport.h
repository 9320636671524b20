#pragma once
// What the field tests share: the English texts of the field messages, a sink
// that records what a field announces, and a field on a page's undo stack.

#include "FormBlockBase.h"
#include "UndoStack.h"

#include "ArchiveBytes.h"
#include "Reports.h"

#include <string>
#include <vector>

namespace FormTesting {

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

// A layout's collection as far as a field reaches it.
class CRecordingBlocks : public IBlocks {
public:
    void NotifyBlockGeometryChanged(IBlock*) override { calls += 'g'; }
    void NotifyBlockValueChanged(IBlock*) override { calls += 'v'; }
    std::string calls;
};

class CRecordingLayout : public ILayout {
public:
    IBlocks* GetBlocks() override { return blocks; }
    NObj::CPtr<CRecordingBlocks> blocks = new CRecordingBlocks;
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
    int Steps() const
    {
        int n = 0;
        for (; stack->CanUndo(); ++n)
            stack->Undo();
        for (int i = 0; i < n; ++i)
            stack->Redo();
        return n;
    }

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
