/*
 * Serves string values below one registry path, either directly or from a map in memory. With
 * caching on, Open loads the whole tree, GetString answers from the map alone and SetString
 * changes only the map until Flush writes it out. With caching off, both go straight to the keys.
 * Map keys are upper-cased, while each entry keeps its original spelling for writing back.
 */
#include "RegistryKey.h"

#include "Errors.h"
#include "alloc.h"

namespace NimboObjects {

namespace {

// A cache key: the sub-key and the value name joined by one backslash.
CStringExt CacheKey(const char* subKey, const char* name)
{
    // A value directly under the opened path has an empty sub-key and so the key "\name", the same
    // form that load builds.
    return CStringExt(subKey) + "\\" + name;
}

CStringExt Folded(const CStringExt& key)
{
    CStringExt upper = key;
    upper.MakeUpper();
    return upper;
}

} // namespace

CRegistryCache::CRegistryCache(bool caching, int hashSize) : m_caching(caching), m_map(hashSize) {}

void CRegistryCache::Open(ERoot root, const char* path)
{
    CMemoryManagerSwitcher byDefault(nullptr);
    if (m_readKey.IsOpen() || m_writeKey.IsOpen()) {
        m_map.RemoveAll();
        m_readKey.Close();
        m_writeKey.Close();
    }
    m_path = path;
    // A writable key creates its path on opening, so the read key opened next can find it.
    m_writeKey.Open(root, path);
    m_readKey.Open(root, path);
    if (m_caching)
        load(CStringExt(), m_readKey);
}

void CRegistryCache::SetCaching(bool on)
{
    CMemoryManagerSwitcher byDefault(nullptr);
    m_caching = on;
    if (!on)
        m_map.RemoveAll();
}

void CRegistryCache::put(const CStringExt& cacheKey, const CStringExt& value)
{
    CEntry& entry = m_map.GetOrAdd(Folded(cacheKey))->value;
    // An empty key marks a new entry. Later writes in another case keep the first spelling.
    if (entry.key.IsEmpty())
        entry.key = cacheKey;
    entry.value = value;
}

void CRegistryCache::load(const CStringExt& prefix, const CRegistryKey& key)
{
    CArray<CStringExt> subKeys;
    key.EnumSubKeys(subKeys);
    for (const CStringExt& name : subKeys) {
        CRegistryKey sub(true);
        sub.Open(key, name.Ptr());
        // If the sub-key did not open, its lists come back empty and nothing is added for it.
        load(prefix.IsEmpty() ? name : prefix + "\\" + name, sub);
    }
    CArray<CStringExt> values;
    key.EnumStringValues(values);
    for (const CStringExt& name : values)
        put(prefix + "\\" + name, key.QueryStringValue(name.Ptr(), ""));
}

CStringExt CRegistryCache::GetString(const char* subKey, const char* name, const char* fallback)
{
    CMemoryManagerSwitcher byDefault(nullptr);
    if (m_caching) {
        const auto* node = m_map.Lookup(Folded(CacheKey(subKey, name)));
        return node ? node->value.value : CStringExt(fallback);
    }
    if (!*subKey)
        return m_readKey.QueryStringValue(name, fallback);
    CRegistryKey sub(true);
    sub.Open(m_readKey, subKey);
    return sub.QueryStringValue(name, fallback);
}

bool CRegistryCache::writeThrough(const CStringExt& subKey, const char* name, const char* value)
{
    if (subKey.IsEmpty())
        return m_writeKey.SetStringValue(name, value);
    CRegistryKey sub(false);
    sub.Open(m_writeKey, subKey.Ptr());
    return sub.SetStringValue(name, value);
}

bool CRegistryCache::SetString(const char* subKey, const char* name, const char* value)
{
    CMemoryManagerSwitcher byDefault(nullptr);
    if (m_caching) {
        put(CacheKey(subKey, name), value);
        return true;
    }
    return writeThrough(subKey, name, value);
}

void CRegistryCache::Flush()
{
    CMemoryManagerSwitcher byDefault(nullptr);
    m_map.ForEach([&](const auto& node) {
        const CStringExt& key = node.value.key;
        // Undoes CacheKey: "A\B\Name" is cut at 3 into "A\B" and "Name", and "\Name" at 0 into an
        // empty sub-key, which writeThrough takes as the opened key itself.
        const int cut = key.ReverseFind('\\');
        if (!NIMBO_ASSERT(cut >= 0))
            return;
        writeThrough(key.Left(cut), key.Mid(cut + 1).Ptr(), node.value.value.Ptr());
    });
}

void CRegistryCache::Clear()
{
    CMemoryManagerSwitcher byDefault(nullptr);
    m_map.RemoveAll();
}

} // namespace NimboObjects
