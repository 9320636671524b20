// The registry key with 8-bit names and values, and the registry cache that
// stands between the library's settings and the registry. Nothing here
// raises a registry failure: opens leave a closed key, reads give their
// defaults, writes answer false; every call leaves its Windows code as the
// thread's last error (GetLastError), also on success.
#pragma once

#include "Array.h"
#include "Map.h"
#include "StringExt.h"

#include "Registry.h"

#include <cstdint>

namespace NimboObjects {

using NRegistry::ERoot;

// Stored value types, numbered as the registry numbers them.
enum : std::uint32_t { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4 };
// The access of a writable key: reading, setting values, making sub-keys.
constexpr std::uint32_t kKeyReadWrite = 0x2001F;

struct CRegistryKeyInfo {
    std::uint32_t subKeys = 0;
    std::uint32_t longestSubKeyName = 0;
    std::uint32_t longestClass = 0;
    std::uint32_t values = 0;
    std::uint32_t longestValueName = 0;
    std::uint32_t longestValueData = 0;
};

class CRegistryKey {
public:
    explicit CRegistryKey(bool readOnly);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // A read-only key opens an existing key; a writable one is made when
    // missing. Opening an open key or a null path is an internal error.
    void Open(ERoot root, const char* subKey);
    void Open(const CRegistryKey& parent, const char* subKey);
    void Close();
    bool IsOpen() const { return m_key.IsOpen(); }
    bool IsReadOnly() const { return m_readOnly; }

    std::uint32_t GetValueType(const char* name) const;
    // The bytes stored (string values as 8-bit text with its terminator);
    // a null buffer asks for the size; 0 on failure.
    int QueryValue(const char* name, void* buffer, int size) const;
    // A REG_SZ or REG_EXPAND_SZ value (not expanded) that is not empty;
    // otherwise the default.
    CStringExt QueryStringValue(const char* name, const char* fallback) const;
    // String data are 8-bit text. On a read-only key an internal error.
    bool SetValue(const char* name, std::uint32_t type, const void* data, int size);
    bool SetStringValue(const char* name, const CStringExt& text);
    void DeleteValue(const char* name);
    // The sub-key with everything below it.
    void DeleteKey(const char* subKey);
    void EnumSubKeys(CArray<CStringExt>& names) const;
    // The names of the REG_SZ values only.
    void EnumStringValues(CArray<CStringExt>& names) const;
    // Every value, then every sub-key with all below it, into target.
    void CopyTo(CRegistryKey* target) const;
    CRegistryKeyInfo QueryInfo() const;

    const NRegistry::CKey& Key() const { return m_key; }

private:
    bool status(NRegistry::EStatus result) const;

    NRegistry::CKey m_key;
    bool m_readOnly;
};

// With caching on, a whole key tree read once into memory, whose reads and
// writes stay there until Flush; with caching off, every read and write
// goes to the registry. Names compare without case.
class CRegistryCache {
public:
    explicit CRegistryCache(bool caching = true, int hashSize = 53);

    void Open(ERoot root, const char* path);
    void SetCaching(bool on);
    bool IsCaching() const { return m_caching; }
    const CStringExt& KeyPath() const { return m_path; }

    CStringExt GetString(const char* subKey, const char* name, const char* fallback);
    bool SetString(const char* subKey, const char* name, const char* value);
    // Writes every entry back to its own key.
    void Flush();
    void Clear();

private:
    struct CEntry {
        CStringExt key; // as first spelt
        CStringExt value;
    };
    void load(const CStringExt& prefix, const CRegistryKey& key);
    void put(const CStringExt& cacheKey, const CStringExt& value);
    bool writeThrough(const CStringExt& subKey, const char* name, const char* value);

    CRegistryKey m_readKey{true};
    CRegistryKey m_writeKey{false};
    CStringExt m_path;
    bool m_caching;
    CMap<CStringExt, CEntry> m_map;
};

} // namespace NimboObjects
