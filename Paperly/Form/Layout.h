#pragma once
// The page layout and its ordered field collection as the rest of the
// program sees them.

#include "BinaryAttributes.h"

#include "Geometry.h"
#include "Object.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>

namespace NObj {
class CArchive;
}

class IBlock;

// A read-only array of objects.
template <class T>
class IArray : public virtual NObj::IObject {
public:
    virtual int Size() const = 0;
    // i from 0 to Size - 1 (not checked).
    virtual T* GetAt(int i) const = 0;
};

// The fields of one page, in field order.
class IBlocks : public IArray<IBlock> {
public:
    // A new field of the prototype's kind with the prototype's content, at
    // position 0 to Size; the prototype is not kept.
    virtual IBlock* InsertCopy(IBlock* prototype, int position) = 0;
    // order[k] is the new position of the field now at k.
    virtual void Renumber(const NObj::CArray<int>& order) = 0;
    virtual void Move(int from, int to) = 0;
    // i from 0 to Size - 1 (not checked).
    virtual void Delete(int i) = 0;
    virtual void DeleteAll() = 0;
    // The first field of that name, ignoring case; -1 when none.
    virtual int FindByName(const NObj::CUnicodeString& name) const = 0;
    // -1 when the field is not in the collection.
    virtual int IndexOf(const IBlock* block) const = 0;
    // A name no field has: the kind's prototype name and a number.
    virtual NObj::CUnicodeString MakeUniqueName(int kind) = 0;
    // Which checkmarks belong to which radio group, from their boxes.
    virtual void UpdateRadioGroups() = 0;

    // Sent to the collection's sinks on behalf of the field.
    virtual void NotifyBlockGeometryChanged(IBlock* block) = 0;
    virtual void NotifyBlockValueChanged(IBlock* block) = 0;
};

// One form page: its size in pixels, their resolution, the fields, and the
// format new fields take.
class ILayout : public IBinaryAttributes {
public:
    // Valid as long as the layout lives.
    virtual IBlocks* GetBlocks() = 0;
    virtual NObj::CSize GetPageSize() const = 0;
    virtual void SetPageSize(NObj::CSize size) = 0;
    virtual int GetResolution() const = 0;
    // The fields keep their boxes.
    virtual void SetResolution(int resolution) = 0;
    // The page and every field are rescaled.
    virtual void ChangeResolution(int resolution) = 0;
    // The page's field definitions of a form package.
    virtual NObj::CUnicodeString GetFieldDataDefsXml() const = 0;
    // The values of the fields, in field order.
    virtual NObj::CUnicodeString GetFieldsXml() const = 0;
    // The attribute word and resolution (and a form layout's format for new
    // fields): what a layout snapshot restores.
    virtual void SerializeState(NObj::CArchive& archive) = 0;

    // The version the native form file reads and writes the layout under;
    // set by that file, read by no operation of the layout.
    int32_t m_layoutVersion = 5;
};
