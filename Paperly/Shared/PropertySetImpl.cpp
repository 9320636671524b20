#include "PropertySetImpl.h"

#include "ArchiveBytes.h"

using namespace NObj;

int CPropertySetImpl::find(const CUnicodeString& name) const
{
    for (int i = 0; i < m_entries.Size(); ++i)
        if (m_entries[i].name == name)
            return i;
    return -1;
}

const CPropertySetImpl::CAbsentProperty* CPropertySetImpl::absent(const CUnicodeString& name) const
{
    int i = find(name);
    return i < 0 ? nullptr : dynamic_cast<const CAbsentProperty*>(m_entries[i].value.Get());
}

const IObject* CPropertySetImpl::GetProperty(const CUnicodeString& name) const
{
    int i = find(name);
    if (i < 0 || absent(name))
        return nullptr;
    return m_entries[i].value;
}

IObject* CPropertySetImpl::GetProperty(const CUnicodeString& name)
{
    return const_cast<IObject*>(static_cast<const CPropertySetImpl*>(this)->GetProperty(name));
}

void CPropertySetImpl::SetProperty(const CUnicodeString& name, IObject* value)
{
    NOBJ_ASSERT(!name.IsEmpty());
    int i = find(name);
    if (i >= 0) {
        if (value)
            m_entries[i].value = value;
        else
            m_entries.DeleteAt(i);
    } else if (value) {
        m_entries.Add(CEntry{name, value});
    }
}

bool CPropertySetImpl::GetAbsentProperty(const CUnicodeString& name, CUnicodeString& className,
                                         CArray<uint8_t>& data) const
{
    const CAbsentProperty* property = absent(name);
    if (!property)
        return false;
    className = property->ClassName();
    data = property->Data();
    return true;
}

namespace {

// Class names of properties that version-0 streams wrote as a code byte.
CUnicodeString oldClassName(CArchive& archive)
{
    uint8_t code = 0;
    archive.Read(&code, 1);
    if (code != 0xFF)
        return CUnicodeString::Sprintf(u"Nimbo5StdPropertyClass%02X", code);
    uint32_t data1 = 0;
    uint16_t data2 = 0, data3 = 0;
    uint8_t data4[8] = {};
    archive >> data1 >> data2 >> data3;
    archive.Read(data4, 8);
    return CUnicodeString::Sprintf(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                                   data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
}

} // namespace

void CPropertySetImpl::SerializeProperties(CArchive& archive)
{
    const int version = archive.SerializeVersion(1);
    if (archive.IsStoring()) {
        for (const CEntry& entry : m_entries) {
            const auto* unknown = dynamic_cast<const CAbsentProperty*>(entry.value.Get());
            // A property of a class without a name could not be read back.
            if (!unknown && !HasRegisteredClassName(typeid(*entry.value)))
                continue;
            archive << entry.name;
            archive << (unknown ? unknown->ClassName() : GetObjectClassName(entry.value));
            const CArchiveBytes bytes =
                unknown ? unknown->Data()
                        : StoreToBytes([&entry](CArchive& inner) { entry.value->Serialize(inner); });
            archive.WriteSmallValue(bytes.Size());
            archive.Write(bytes.Data(), bytes.Size());
        }
        archive << CUnicodeString();
        return;
    }
    if (version > 1)
        archive.ThrowBadVersion();
    m_entries.DeleteAll();
    for (;;) {
        CUnicodeString name;
        archive >> name;
        if (name.IsEmpty())
            break;
        CUnicodeString className;
        if (version >= 1)
            archive >> className;
        else
            className = oldClassName(archive);
        const CArchiveBytes bytes = ReadBytes(archive, archive.ReadSmallValue());
        CPtr<IObject> value;
        if (IsRegisteredClassName(className)) {
            value = DoCreateObject(className);
            NOBJ_ASSERT(value != nullptr);
            // Read from its own bytes: a class that reads less or more than it
            // wrote cannot shift the entries after it.
            LoadFromBytes(bytes, [&value](CArchive& inner) { value->Serialize(inner); });
        } else {
            CPtr<CAbsentProperty> unknown = new CAbsentProperty(className);
            unknown->Data() = bytes;
            value = unknown.Get();
        }
        SetProperty(name, value);
    }
}

void CPropertySetImpl::CopyProperties(const CPropertySetImpl& other)
{
    if (&other == this)
        return;
    m_entries.DeleteAll();
    for (const CEntry& entry : other.m_entries) {
        CPtr<IObject> copy;
        if (const auto* unknown = dynamic_cast<const CAbsentProperty*>(entry.value.Get())) {
            CPtr<CAbsentProperty> kept = new CAbsentProperty(unknown->ClassName());
            kept->Data() = unknown->Data();
            copy = kept.Get();
        } else if (HasRegisteredClassName(typeid(*entry.value))) {
            copy = DuplicateObject(entry.value);
        }
        if (copy)
            SetProperty(entry.name, copy);
    }
}

void CPropertySetImpl::AddPropertiesNotSet(const CPropertySetImpl& other)
{
    for (const CEntry& entry : other.m_entries)
        if (find(entry.name) < 0)
            m_entries.Add(entry);
}
