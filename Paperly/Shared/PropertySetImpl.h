#pragma once
// Properties by name, stored with their owner. A property of a class this
// program does not register is kept as its class name and bytes and written
// back unchanged.

#include "PropertySet.h"

class CPropertySetImpl : public virtual IPropertySet {
public:
    // Stands for a stored property whose class is not registered.
    class CAbsentProperty : public NObj::IObject {
    public:
        CAbsentProperty(const NObj::CUnicodeString& className) : m_className(className) {}
        const NObj::CUnicodeString& ClassName() const { return m_className; }
        NObj::CArray<uint8_t>& Data() { return m_data; }
        const NObj::CArray<uint8_t>& Data() const { return m_data; }

    private:
        NObj::CUnicodeString m_className;
        NObj::CArray<uint8_t> m_data;
    };

    NObj::IObject* GetProperty(const NObj::CUnicodeString& name) override;
    const NObj::IObject* GetProperty(const NObj::CUnicodeString& name) const override;
    void SetProperty(const NObj::CUnicodeString& name, NObj::IObject* value) override;
    bool GetAbsentProperty(const NObj::CUnicodeString& name, NObj::CUnicodeString& className,
                           NObj::CArray<uint8_t>& data) const override;

    // Called by the owner's own serialisation (IObject::Serialize is the owner's).
    void SerializeProperties(NObj::CArchive& archive);

    // The properties in the order their names were first set.
    int GetPropertyCount() const { return m_entries.Size(); }
    NObj::IObject* GetPropertyAt(int i) const { return m_entries[i].value; }
    // Empties this set, then sets each of other's properties to a copy of its
    // object. An object of a class without a registered name is not copied;
    // a stored property of an unknown class keeps its bytes.
    void CopyProperties(const CPropertySetImpl& other);
    // Sets each of other's properties whose name this set does not have, to
    // the same object.
    void AddPropertiesNotSet(const CPropertySetImpl& other);

private:
    struct CEntry {
        NObj::CUnicodeString name;
        NObj::CPtr<NObj::IObject> value;
    };

    int find(const NObj::CUnicodeString& name) const;
    const CAbsentProperty* absent(const NObj::CUnicodeString& name) const;

    // In the order the names were first set.
    NObj::CArray<CEntry> m_entries;
};
