// The registry key over the registry store, with names and texts in the
// ANSI code page.

#include "RegistryKey.h"

#include "Errors.h"
#include "UnicodeString.h"

#include "Unicode/CodePage.h"

#include <cstring>
#include <vector>

namespace NimboObjects {

namespace {

std::u16string Wide(const char* text)
{
    return Unicode::ToUtf16(text, Unicode::AnsiCodePage());
}

CStringExt Narrow(std::u16string_view text)
{
    return CStringExt(text.data(), static_cast<int>(text.size()));
}

// Turns a store status into the error number that status() passes to SetLastError. Some share a
// number: AccessDenied and HasSubKeys both give 5, so a caller who sees only the last error cannot
// tell them apart.
std::uint32_t CodeOf(NRegistry::EStatus status)
{
    switch (status) {
    case NRegistry::EStatus::Ok:
        return 0;
    case NRegistry::EStatus::NotFound:
        return 2;
    case NRegistry::EStatus::AccessDenied:
    case NRegistry::EStatus::HasSubKeys:
        return 5;
    case NRegistry::EStatus::WrongType:
        return 13;
    case NRegistry::EStatus::InvalidName:
        return 161;
    case NRegistry::EStatus::KeyDeleted:
        return 1018;
    case NRegistry::EStatus::Busy:
        return 170;
    case NRegistry::EStatus::StoreError:
        return 1009;
    }
    return 1009;
}

bool IsString(NRegistry::EValueType type)
{
    return type == NRegistry::EValueType::String || type == NRegistry::EValueType::ExpandString;
}

// UTF-16LE data of a string value as 8-bit text with its terminator.
std::vector<std::uint8_t> AnsiData(const std::vector<std::uint8_t>& data)
{
    // Counts whole UTF-16 units, so an odd byte at the end is left out.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    // Values may be stored with or without a terminator. Dropping one here and adding one below
    // gives the same result for both: "AB" in 4 or 6 bytes becomes 3 bytes.
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    const std::string bytes = Unicode::FromUtf16(text, Unicode::AnsiCodePage());
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    out.push_back(0);
    return out;
}

} // namespace

CRegistryKey::CRegistryKey(bool readOnly) : m_readOnly(readOnly) {}

CRegistryKey::~CRegistryKey()
{
    Close();
}

// Sets the last error on success as well, to 0, so an older error does not linger after a call
// that worked.
bool CRegistryKey::status(NRegistry::EStatus result) const
{
    SetLastError(CodeOf(result));
    return result == NRegistry::EStatus::Ok;
}

// A read-only key opens only what exists, while a writable one creates the path. Nothing is
// returned: after a failure the key is closed, so callers check IsOpen() or the last error. The
// key must be closed beforehand.
void CRegistryKey::Open(ERoot root, const char* subKey)
{
    if (!NIMBO_ASSERT(!IsOpen()) || !NIMBO_ASSERT(subKey))
        return;
    const std::u16string path = Wide(subKey);
    if (!status(m_readOnly ? m_key.Open(root, path, NRegistry::EAccess::Read) : m_key.Create(root, path)))
        m_key.Close();
}

void CRegistryKey::Open(const CRegistryKey& parent, const char* subKey)
{
    if (!NIMBO_ASSERT(!IsOpen()) || !NIMBO_ASSERT(subKey))
        return;
    const std::u16string path = Wide(subKey);
    if (!status(m_readOnly ? m_key.Open(parent.m_key, path, NRegistry::EAccess::Read) : m_key.Create(parent.m_key, path)))
        m_key.Close();
}

void CRegistryKey::Close()
{
    m_key.Close();
}

std::uint32_t CRegistryKey::GetValueType(const char* name) const
{
    NRegistry::EValueType type = NRegistry::EValueType::None;
    // A key that is not open gives 0 without touching the last error.
    if (!IsOpen() || !status(m_key.GetValueType(Wide(name), type)))
        return 0;
    return static_cast<std::uint32_t>(type);
}

// With a null buffer it returns the size needed, so callers can ask first and then fetch. For
// strings that size counts the converted text and its terminator, not the stored bytes: "AB" needs
// 3.
int CRegistryKey::QueryValue(const char* name, void* buffer, int size) const
{
    NRegistry::CValue value;
    if (!IsOpen() || !status(m_key.ReadValue(Wide(name), value)))
        return 0;
    const std::vector<std::uint8_t> data = IsString(value.type) ? AnsiData(value.data) : value.data;
    const int held = static_cast<int>(data.size());
    if (!buffer)
        return held;
    // Nothing is copied in part; a buffer that is too small gets 0 and the error.
    if (size < held) {
        SetLastError(234); // more data
        return 0;
    }
    std::memcpy(buffer, data.data(), data.size());
    return held;
}

CStringExt CRegistryKey::QueryStringValue(const char* name, const char* fallback) const
{
    NRegistry::CValue value;
    // Anything that is not a readable string gives the fallback, as does data too short for one
    // UTF-16 unit. A stored empty string with its terminator has 2 bytes and is returned as empty,
    // not replaced.
    if (!IsOpen() || !status(m_key.ReadValue(Wide(name), value)) || !IsString(value.type) || value.data.size() < 2)
        return CStringExt(fallback);
    const std::vector<std::uint8_t> data = AnsiData(value.data);
    // Leaves out the terminator that AnsiData always adds.
    return CStringExt(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size() - 1));
}

// The size is in bytes. Strings arrive as 8-bit text and are stored as UTF-16, while other types
// are stored byte for byte.
bool CRegistryKey::SetValue(const char* name, std::uint32_t type, const void* data, int size)
{
    if (!NIMBO_ASSERT(!m_readOnly) || !NIMBO_ASSERT(name) || !NIMBO_ASSERT(size >= 0 && (data || size == 0)))
        return false;
    if (!IsOpen()) {
        SetLastError(6); // an invalid handle
        return false;
    }
    NRegistry::CValue value;
    value.type = static_cast<NRegistry::EValueType>(type);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Reading through Ptr() ends the text at its first zero, so it does not matter whether
        // size counts the terminator. "AB" with size 2 or 3 is stored as 3 units, 6 bytes.
        const std::u16string text = Wide(CStringExt(reinterpret_cast<const char*>(bytes), size).Ptr());
        value.data.resize(2 * (text.size() + 1));
        std::memcpy(value.data.data(), text.c_str(), value.data.size());
    } else {
        value.data.assign(bytes, bytes + size);
    }
    return status(m_key.WriteValue(Wide(name), value));
}

bool CRegistryKey::SetStringValue(const char* name, const CStringExt& text)
{
    // The added 1 covers the terminator.
    return SetValue(name, REG_SZ, text.Ptr(), text.GetLength() + 1);
}

void CRegistryKey::DeleteValue(const char* name)
{
    if (!NIMBO_ASSERT(!m_readOnly) || !NIMBO_ASSERT(IsOpen()) || !NIMBO_ASSERT(name))
        return;
    // The outcome is reported only through the last error, as in DeleteKey.
    status(m_key.DeleteValue(Wide(name)));
}

void CRegistryKey::DeleteKey(const char* subKey)
{
    if (!NIMBO_ASSERT(!m_readOnly) || !NIMBO_ASSERT(IsOpen()) || !NIMBO_ASSERT(subKey))
        return;
    // Removes the sub-key with everything below it.
    status(m_key.DeleteTree(Wide(subKey)));
}

void CRegistryKey::EnumSubKeys(CArray<CStringExt>& names) const
{
    // Cleared first, so a closed key or a failure leaves an empty list and not old names.
    names.DeleteAll();
    std::vector<std::u16string> found;
    if (!IsOpen() || !status(m_key.EnumSubKeys(found)))
        return;
    for (const std::u16string& name : found)
        names.Add(Narrow(name));
}

void CRegistryKey::EnumStringValues(CArray<CStringExt>& names) const
{
    names.DeleteAll();
    std::vector<NRegistry::CValueInfo> found;
    if (!IsOpen() || !status(m_key.EnumValues(found)))
        return;
    for (const NRegistry::CValueInfo& value : found)
        if (value.type == NRegistry::EValueType::String)
            names.Add(Narrow(value.name));
}

namespace {

// Names go as stored, so that none is lost on the way through 8 bits.
void CopyKey(const NRegistry::CKey& from, NRegistry::CKey& to)
{
    // Copies the values of this level first and then each sub-key by recursion. Entries that
    // cannot be read or opened are passed over and the rest goes on. Values in the target with
    // other names remain, so the result is a merge.
    std::vector<NRegistry::CValueInfo> values;
    if (from.EnumValues(values) == NRegistry::EStatus::Ok)
        for (const NRegistry::CValueInfo& info : values) {
            NRegistry::CValue value;
            if (from.ReadValue(info.name, value) == NRegistry::EStatus::Ok)
                SetLastError(CodeOf(to.WriteValue(info.name, value)));
        }
    std::vector<std::u16string> subKeys;
    if (from.EnumSubKeys(subKeys) != NRegistry::EStatus::Ok)
        return;
    for (const std::u16string& name : subKeys) {
        NRegistry::CKey source;
        NRegistry::CKey copy;
        if (source.Open(from, name, NRegistry::EAccess::Read) == NRegistry::EStatus::Ok &&
            copy.Create(to, name) == NRegistry::EStatus::Ok)
            CopyKey(source, copy);
    }
}

} // namespace

void CRegistryKey::CopyTo(CRegistryKey* target) const
{
    // Copying a key onto itself does nothing.
    if (!NIMBO_ASSERT(target) || !IsOpen() || target == this)
        return;
    CopyKey(m_key, target->m_key);
}

CRegistryKeyInfo CRegistryKey::QueryInfo() const
{
    CRegistryKeyInfo info;
    NRegistry::CKeyInfo counts;
    if (!IsOpen() || !status(m_key.QueryInfo(counts)))
        return info;
    // The figures are passed on as the store reports them, so the longest data is not measured in
    // converted text as in QueryValue. On failure the caller gets a default info.
    info.subKeys = static_cast<std::uint32_t>(counts.subKeys);
    info.longestSubKeyName = static_cast<std::uint32_t>(counts.longestSubKeyName);
    info.values = static_cast<std::uint32_t>(counts.values);
    info.longestValueName = static_cast<std::uint32_t>(counts.longestValueName);
    info.longestValueData = static_cast<std::uint32_t>(counts.longestValueData);
    return info;
}

} // namespace NimboObjects
