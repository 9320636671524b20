#pragma once
// The common properties of the selected fields: what the format toolbar and
// the field property sheet show, and what they write back. Per property the
// context keeps whether a gathered field has it (seen), whether all agree on
// its value (uniform) and whether it may be changed (locked); a value means
// something only while its uniform bit is set.

#include "PropertyMask.h"

#include "FormBlockBase.h"
#include "FormatInfo.h"

#include "PointerArray.h"
#include "Time.h"
#include "UnicodeString.h"

#include <cstdint>

class CFormatContext {
public:
    CFormatContext() { Reset(); }

    // Masks and kinds empty, strings and lists empty (the page field names
    // too), alignments -1, separator ".", display separator 1, digits in
    // year 2, the rest 0.
    void Reset();

    // viewLocked: nothing may be changed (filling mode, read-only form).
    // fieldLocked: the current page definition fixes the field (design mode).
    // A field of the list kind is an internal error.
    void AddBlock(IBlock* field, bool fieldLocked, bool viewLocked);
    // Alignments, font and the five attribute bits.
    void AddFormat(const IFormatInfo* format, bool locked);
    // The four marking values.
    void AddMarking(const IFormatInfo* format, bool locked);

    // Writes the properties of changes through the field's setters; each
    // must be uniform (an internal error otherwise). Nothing is rolled back
    // here: the caller holds the undo group.
    void ApplyToBlock(IBlock* field, const CPropertyMask& changes);
    void ApplyToFormat(IFormatInfo* format, const CPropertyMask& changes);

    // Text 1, date 2, checkmark 4, radio group 16, number 8; any other kind
    // is an internal error and gives 0.
    static int GetKindBit(int kind);

    CPropertyMask seen;
    CPropertyMask uniform;
    CPropertyMask locked;

    NObj::CUnicodeString name;
    NObj::CUnicodeString orderText;
    NObj::CUnicodeString comment;
    NObj::CUnicodeString settingName;
    int16_t horizontalAlignment;
    int16_t verticalAlignment;
    NObj::CUnicodeString fontName;
    int fontSize;
    int autoSizeFont;
    int bold;
    int italic;
    int underline;
    int strikeOut;
    int fieldMarking;
    int hasCellsMarking;
    int cellsInRowCount;
    int rowsCount;
    int digitsAfterSeparator;
    NObj::CUnicodeString separator;
    int displaySeparator;
    int required;
    int readOnly;
    NObj::CUnicodeString minimumText;
    NObj::CUnicodeString maximumText;
    NObj::SYSTEMTIME minimumDate;
    NObj::SYSTEMTIME maximumDate;
    CStrings groupMembers;
    int listUseMode;
    int sortList;
    CStrings listValues;
    // Every field of the shown page in field order; the form view fills it.
    CStrings pageFieldNames;
    int dateOrder;
    int yearDigits;
    int upperCase;
    int kinds;
    // Not counted.
    IBlock* oneField;
    int checkmarkType;

private:
    template <class T>
    void merge(int bit, T& stored, const T& value, bool lock, const T& neutral, bool lockOnSecond = false);
    void addMarking(const IFormatInfo* format, bool locked, bool rowsLocked);
    // The stored value of a changed property; an internal error unless it is
    // uniform.
    bool changed(const CPropertyMask& changes, int bit) const;
    void applyDate(IBlock* field, const CPropertyMask& changes);
    void applyNumber(IBlock* field, const CPropertyMask& changes);
    void applyGroupMembers(IBlock* field);
    void applyAttribute(IFormatInfo* format, const CPropertyMask& changes, int bit, int value, int32_t attribute);
};
