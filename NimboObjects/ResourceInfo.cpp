// The registry of resource modules: registered modules, prefixes and their
// languages, the current language, and every look-up of texts and resources.

#include "ResourceInfo.h"
#include "CriticalSection.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "Languages.h"
#include "Lasting.h"
#include "LibraryMessages.h"
#include "Map.h"
#include "Messages.h"
#include "ModuleData.h"
#include "VersionInfo.h"
#include "alloc.h"

#include <dlfcn.h>

namespace NObj {

namespace {

// Shown when a language cannot be used, perhaps before any module is loaded:
// the English texts stand in.
CMessage MSG_LANGUAGE_NOT_IN_CODE_PAGE(u"MSG_LANGUAGE_NOT_IN_CODE_PAGE", 2,
    u"The selected interface language (%0) is not supported in current code page of the operating system (%1).");
CMessage MSG_RESOURCE_MODULES_MISSING(u"MSG_RESOURCE_MODULES_MISSING", 1,
    u"Some resource modules for prefix(es) %0 are missing.");

constexpr const char16_t* kModuleSuffix = u".so";

// The data a module exports; null when it has none of this header's version.
const NObjResources* moduleResources(TModuleHandle module)
{
    const auto data = reinterpret_cast<NObjGetModuleResourcesFn>(Detail::ModuleSymbol(module, "NObjGetModuleResources"));
    const NObjResources* resources = data ? data() : nullptr;
    return resources && resources->dataVersion == NOBJ_MODULE_DATA_VERSION ? resources : nullptr;
}

// A module with the exports the registry uses, bound when the entry is made.
class CModuleEntry {
public:
    CModuleEntry(TModuleHandle module, bool loadedByLibrary) : m_module(module), m_loadedByLibrary(loadedByLibrary)
    {
        NOBJ_ASSERT(module);
        getResourceID = reinterpret_cast<NObjGetResourceIDFn>(Detail::ModuleSymbol(module, "GetResourceID"));
        numberOfMessages = reinterpret_cast<NObjNumberOfMessagesFn>(Detail::ModuleSymbol(module, "NumberOfMessages"));
        getMessageName = reinterpret_cast<NObjGetMessageNameFn>(Detail::ModuleSymbol(module, "GetMessageName"));
        resources = moduleResources(module);
    }
    ~CModuleEntry()
    {
        if (m_loadedByLibrary)
            dlclose(m_module);
    }
    CModuleEntry(const CModuleEntry&) = delete;
    CModuleEntry& operator=(const CModuleEntry&) = delete;

    TModuleHandle Module() const { return m_module; }

    NObjGetResourceIDFn getResourceID = nullptr;
    NObjNumberOfMessagesFn numberOfMessages = nullptr;
    NObjGetMessageNameFn getMessageName = nullptr;
    const NObjResources* resources = nullptr;

private:
    TModuleHandle m_module;
    bool m_loadedByLibrary;
};

struct CPrefix {
    CUnicodeString stem;
    CUnicodeString folder;
};

struct CLanguage {
    int32_t code;
    CUnicodeString name;
};

// Strings are sorted by id.
const NObjString* findString(const NObjResources* resources, int id)
{
    if (!resources || id <= 0)
        return nullptr;
    uint32_t low = 0, high = resources->stringCount;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const uint32_t at = resources->strings[mid].id;
        if (at == static_cast<uint32_t>(id))
            return &resources->strings[mid];
        if (at < static_cast<uint32_t>(id))
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

bool stringText(const NObjResources* resources, int id, CUnicodeString& text)
{
    const NObjString* s = findString(resources, id);
    if (!s || s->length == 0 || !s->text) {
        text = CUnicodeString();
        return false;
    }
    text = CUnicodeString(s->text, static_cast<int>(s->length));
    return true;
}

// Unit by unit, as unsigned 16-bit values: the order of named resources.
int compareNames(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(static_cast<uint16_t>(*a)) - static_cast<int>(static_cast<uint16_t>(*b));
}

// Resources are ordered by type, then numbered ones by number, then named
// ones by name; a name is looked for in upper case, as the modules store it.
const NObjResource* findResource(const NObjResources* resources, CResourceId name, int type)
{
    if (!resources || !resources->resources)
        return nullptr;
    CUnicodeString upper;
    if (!name.IsNumber()) {
        upper = CUnicodeString(name.Name());
        upper.MakeUpper();
    }
    // -1: the resource sorts before r, 1: after, 0: it is r.
    auto order = [&](const NObjResource& r) {
        if (type != r.type)
            return type < r.type ? -1 : 1;
        if (name.IsNumber()) {
            if (r.name)
                return -1;
            return name.Number() == r.number ? 0 : name.Number() < r.number ? -1 : 1;
        }
        if (!r.name)
            return 1;
        const int c = compareNames(upper.Ptr(), r.name);
        return c == 0 ? 0 : c < 0 ? -1 : 1;
    };
    uint32_t low = 0, high = resources->resourceCount;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const int o = order(resources->resources[mid]);
        if (o == 0)
            return &resources->resources[mid];
        if (o > 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// The text of a message in one module, and its id there.
bool moduleMessage(const CModuleEntry& entry, const char16_t* name, CUnicodeString& text, int* id = nullptr)
{
    if (!entry.getResourceID)
        return false;
    const int found = entry.getResourceID(name);
    if (found == 0 || !stringText(entry.resources, found, text))
        return false;
    if (id)
        *id = found;
    return true;
}

bool moduleHasResource(const CModuleEntry& entry, CResourceId name, int type)
{
    if (type == NOBJ_RT_STRING) {
        CUnicodeString text;
        return name.IsNumber() && stringText(entry.resources, name.Number(), text);
    }
    return findResource(entry.resources, name, type) != nullptr;
}

class CResourceRegistry : public IResourceSystem, public IMessageSource {
public:
    void AddModule(TModuleHandle module)
    {
        CCriticalSectionLock lock(&m_lock);
        if (!NOBJ_ASSERT(module))
            return;
        const int i = registeredIndex(module);
        if (i >= 0) {
            // The slot moves; the entry is kept.
            CModuleEntry* entry = m_registered[i];
            static_cast<CArray<CModuleEntry*>&>(m_registered).DeleteAt(i);
            m_registered.Add(entry);
            return;
        }
        m_registered.Add(new CModuleEntry(module, false));
    }

    bool IsModule(TModuleHandle module) const
    {
        CCriticalSectionLock lock(&m_lock);
        return registeredIndex(module) >= 0;
    }

    CArray<TModuleHandle> ModulesInSearchOrder() const
    {
        CCriticalSectionLock lock(&m_lock);
        CArray<TModuleHandle> order;
        for (int i = m_registered.Size() - 1; i >= 0; --i)
            order.Add(m_registered[i]->Module());
        return order;
    }

    void RemoveModule(TModuleHandle module)
    {
        CCriticalSectionLock lock(&m_lock);
        const int i = registeredIndex(module);
        if (NOBJ_ASSERT(i >= 0))
            m_registered.DeleteAt(i);
    }

    void AddPrefix(const char16_t* folder, const char16_t* stem)
    {
        CCriticalSectionLock lock(&m_lock);
        if (!NOBJ_ASSERT(folder && stem))
            return;
        m_prefixes.Add(new CPrefix{CUnicodeString(stem), CUnicodeString(folder)});
        m_languageModules.Add(nullptr);
    }

    // The first module in search order for which found(entry) holds.
    template <class F>
    const CModuleEntry* search(F&& found)
    {
        for (int i = m_languageModules.Size() - 1; i >= 0; --i)
            if (m_languageModules[i] && found(*m_languageModules[i]))
                return m_languageModules[i];
        for (int i = m_registered.Size() - 1; i >= 0; --i)
            if (found(*m_registered[i]))
                return m_registered[i];
        return nullptr;
    }

    bool FindMessage(const char16_t* name, CUnicodeString& text) override
    {
        CCriticalSectionLock lock(&m_lock);
        return name && search([&](const CModuleEntry& e) { return moduleMessage(e, name, text); });
    }

    // Another language's modules are loaded for the look-up and freed again.
    bool FindMessage(const char16_t* name, int language, CUnicodeString& text) override
    {
        CCriticalSectionLock lock(&m_lock);
        if (!name)
            return false;
        if (language == m_current)
            return FindMessage(name, text);
        if (findLanguageIndex(language) >= 0)
            for (int i = m_prefixes.Size() - 1; i >= 0; --i)
                if (TModuleHandle module = openLanguageModule(*m_prefixes[i], language)) {
                    const CModuleEntry entry(module, true);
                    if (moduleMessage(entry, name, text))
                        return true;
                }
        for (int i = m_registered.Size() - 1; i >= 0; --i)
            if (moduleMessage(*m_registered[i], name, text))
                return true;
        return false;
    }

    int MessageID(const char16_t* name) override
    {
        CCriticalSectionLock lock(&m_lock);
        CUnicodeString text;
        int id = 0;
        if (name)
            search([&](const CModuleEntry& e) { return moduleMessage(e, name, text, &id); });
        return id;
    }

    TModuleHandle FindResource(CResourceId name, int type)
    {
        CCriticalSectionLock lock(&m_lock);
        const CModuleEntry* entry = search([&](const CModuleEntry& e) { return moduleHasResource(e, name, type); });
        return entry ? entry->Module() : nullptr;
    }

    bool LoadString(int id, CUnicodeString& text)
    {
        CCriticalSectionLock lock(&m_lock);
        text = CUnicodeString();
        return search([&](const CModuleEntry& e) { return stringText(e.resources, id, text); }) != nullptr;
    }

    // Languages

    int LanguageCount()
    {
        CCriticalSectionLock lock(&m_lock);
        return m_languages.Size();
    }

    int LanguageCode(int index)
    {
        CCriticalSectionLock lock(&m_lock);
        if (!NOBJ_ASSERT(index >= 0 && index < m_languages.Size()))
            return -1;
        return m_languages[index].code;
    }

    int LanguageIndex(int code)
    {
        CCriticalSectionLock lock(&m_lock);
        return findLanguageIndex(code);
    }

    CUnicodeString LanguageName(int code)
    {
        CCriticalSectionLock lock(&m_lock);
        const int i = findLanguageIndex(code);
        if (!NOBJ_ASSERT(i >= 0))
            return CUnicodeString();
        return m_languages[i].name;
    }

    int CurrentLanguage()
    {
        CCriticalSectionLock lock(&m_lock);
        return m_current;
    }

    void SetCurrentLanguage(int code)
    {
        CCriticalSectionLock lock(&m_lock);
        if (!NOBJ_ASSERT(findLanguageIndex(code) >= 0))
            return;
        if (!CanDisplayLanguage(code)) {
            const CUnicodeString text = MSG_LANGUAGE_NOT_IN_CODE_PAGE.SubstParam(
                displayName(code), UnicodeStr(AnsiCodePage()));
            MessageBoxW(text, mbOk | mbIconExclamation);
            if (m_current >= 0)
                return;
            code = DefaultLanguage();
        }
        selectLanguage(code, true);
    }

    int DefaultLanguage()
    {
        CCriticalSectionLock lock(&m_lock);
        if (!NOBJ_ASSERT(m_languages.Size() > 0))
            return 0;
        const uint16_t systemPrimary = SystemDefaultLangId() & 0x3FF;
        int first = -1, firstDisplayable = -1, matching = -1;
        for (int code = 0; code < kLanguageTableSize; ++code) {
            if (findLanguageIndex(code) < 0)
                continue;
            const bool displayable = CanDisplayLanguage(code);
            if (first < 0)
                first = code;
            if (displayable && firstDisplayable < 0)
                firstDisplayable = code;
            if (displayable && (GetLanguageId(code) & 0x3FF) == systemPrimary)
                matching = code;
        }
        return matching >= 0 ? matching : firstDisplayable >= 0 ? firstDisplayable : first;
    }

    // The resource system

    void Start() override
    {
        CCriticalSectionLock lock(&m_lock);
        CMemoryManagerSwitcher defaultManager(nullptr);
        // The program and the library take part when they are built on it.
        for (TModuleHandle module : {ProgramModule(), LibraryModule()})
            if (module && Detail::ModuleSymbol(module, "__NimboObjUsed") && registeredIndex(module) < 0)
                AddModule(module);
        for (const CPrefix* prefix : m_prefixes)
            scan(*prefix);
        if (m_languages.Size() == 0)
            addLanguage(0, CUnicodeString());
        selectLanguage(DefaultLanguage(), false);
    }

    void Stop() override
    {
        CCriticalSectionLock lock(&m_lock);
        CMemoryManagerSwitcher defaultManager(nullptr);
        m_languageModules.DeleteAll();
        m_prefixes.DeleteAll();
        for (const CLanguage& language : m_languages)
            m_languageIndex.Remove(language.code);
        m_languages.DeleteAll();
        m_current = -1;
    }

    void ListModuleMessageNames(CArray<CUnicodeString>& names) override
    {
        CCriticalSectionLock lock(&m_lock);
        auto list = [&](const CModuleEntry& e) {
            if (!e.numberOfMessages || !e.getMessageName)
                return false;
            for (int i = 0, n = e.numberOfMessages(); i < n; ++i)
                if (const char16_t* name = e.getMessageName(i))
                    names.Add(CUnicodeString(name));
            return false;
        };
        search(list);
    }

    bool HasText(const char16_t* name) override
    {
        CUnicodeString text;
        return FindMessage(name, text);
    }

private:
    int registeredIndex(TModuleHandle module) const
    {
        for (int i = 0; i < m_registered.Size(); ++i)
            if (m_registered[i]->Module() == module)
                return i;
        return -1;
    }

    int findLanguageIndex(int code) const
    {
        const int32_t* index = m_languageIndex.Find(code);
        return index ? *index : -1;
    }

    void addLanguage(int code, const CUnicodeString& name)
    {
        m_languageIndex.Add(code, m_languages.Size());
        m_languages.Add(CLanguage{code, name});
    }

    CUnicodeString displayName(int code) const
    {
        const int i = findLanguageIndex(code);
        return i >= 0 && !m_languages[i].name.IsEmpty() ? m_languages[i].name : UnicodeStr(code);
    }

    // <folder>/<stem><code>.so, loaded when it is there and describes itself
    // as a resource module; null otherwise.
    static TModuleHandle openLanguageModule(const CPrefix& prefix, int code)
    {
        const CUnicodeString path =
            FileSystem::JoinPath(prefix.folder, prefix.stem + UnicodeStr(code) + kModuleSuffix);
        if (!FileSystem::AccessFile(path, FileSystem::kExists) || FileSystem::AccessDir(path))
            return nullptr;
        bool failed = false;
        TModuleHandle module = Detail::OpenModule(path, RTLD_LAZY | RTLD_LOCAL, failed);
        if (!module)
            return nullptr;
        if (CVersionInfo(module).GetValue(u"FileDescription").CompareNoCase(u"Resource DLL") != 0) {
            dlclose(module);
            return nullptr;
        }
        return module;
    }

    // Collects the languages of the modules <stem><code>.so in the prefix's
    // folder, with their display names.
    void scan(const CPrefix& prefix)
    {
        CArray<CUnicodeString> files;
        try {
            FileSystem::GetFileNames(prefix.folder, prefix.stem + u"*" + kModuleSuffix, files);
        } catch (CException* e) {
            // A folder that cannot be listed has no modules.
            e->Delete();
            return;
        }
        for (const CUnicodeString& file : files) {
            const CUnicodeString rest = FileSystem::GetName(file).Mid(prefix.stem.Length());
            int code = -1;
            // Codes beyond the language table have no language to show.
            if (!rest.Value(code, 10) || code < 0 || code >= kLanguageTableSize)
                continue;
            TModuleHandle module = openLanguageModule(prefix, code);
            if (!module)
                continue;
            const CModuleEntry entry(module, true);
            if (!entry.getResourceID)
                continue;
            CUnicodeString name;
            moduleMessage(entry, u"CURRENT_LANGUAGE_NAME", name);
            const int i = findLanguageIndex(code);
            if (i < 0)
                addLanguage(code, name);
            else if (m_languages[i].name.IsEmpty())
                m_languages[i].name = name;
        }
    }

    // Replaces every prefix's language module by the one of code; with tell,
    // a prefix left without its module is reported.
    void selectLanguage(int code, bool tell)
    {
        if (code == m_current)
            return;
        CMemoryManagerSwitcher defaultManager(nullptr);
        CUnicodeString missing;
        for (int i = 0; i < m_prefixes.Size(); ++i) {
            delete m_languageModules[i];
            m_languageModules[i] = nullptr;
            if (TModuleHandle module = openLanguageModule(*m_prefixes[i], code))
                m_languageModules[i] = new CModuleEntry(module, true);
            else
                missing += (missing.IsEmpty() ? u"" : u", ") + m_prefixes[i]->stem;
        }
        m_current = code;
        if (tell && !missing.IsEmpty())
            MessageBoxW(MSG_RESOURCE_MODULES_MISSING.SubstParam(missing), mbOk | mbIconExclamation);
    }

    mutable CCriticalSection m_lock;
    int32_t m_current = -1;
    CArray<CLanguage> m_languages;
    CMap<int32_t, int32_t> m_languageIndex{31};
    CPointerArray<CPrefix> m_prefixes;
    CPointerArray<CModuleEntry> m_registered;
    // One slot per prefix, null where the prefix has no module for the language.
    CPointerArray<CModuleEntry> m_languageModules;
};

CResourceRegistry& registry()
{
    static CLasting<CResourceRegistry> instance;
    return instance.object;
}

struct CInstallRegistry {
    CInstallRegistry() { InstallResourceRegistry(); }
} g_installRegistry;

} // namespace

void InstallResourceRegistry()
{
    SetResourceSystem(&registry());
    SetMessageSource(&registry());
}

void AddResourceModule(TModuleHandle module)
{
    CMemoryManagerSwitcher defaultManager(nullptr);
    registry().AddModule(module);
}

void RemoveResourceModule(TModuleHandle module)
{
    registry().RemoveModule(module);
}

bool IsResourceModule(TModuleHandle module)
{
    return registry().IsModule(module);
}

CArray<TModuleHandle> ResourceModulesInSearchOrder()
{
    return registry().ModulesInSearchOrder();
}

void AddResourcePrefix(const char16_t* folder, const char16_t* stem)
{
    CMemoryManagerSwitcher defaultManager(nullptr);
    registry().AddPrefix(folder, stem);
}

bool FindMessage(const char16_t* name, CUnicodeString& text)
{
    return registry().FindMessage(name, text);
}

bool FindMessage(const char16_t* name, int language, CUnicodeString& text)
{
    return registry().FindMessage(name, language, text);
}

int FindMessageID(const char16_t* name)
{
    return registry().MessageID(name);
}

TModuleHandle FindResourceW(CResourceId name, int type)
{
    CMemoryManagerSwitcher defaultManager(nullptr);
    return registry().FindResource(name, type);
}

const void* GetResourceData(TModuleHandle module, CResourceId name, int type)
{
    if (!NOBJ_ASSERT(module))
        return nullptr;
    CMemoryManagerSwitcher defaultManager(nullptr);
    const NObjResource* resource = findResource(moduleResources(module), name, type);
    return resource ? resource->data : nullptr;
}

bool LoadStringW(int id, CUnicodeString& text)
{
    return registry().LoadString(id, text);
}

bool LoadString(TModuleHandle module, int id, CUnicodeString& text)
{
    text = CUnicodeString();
    if (!NOBJ_ASSERT(module))
        return false;
    return stringText(moduleResources(module), id, text);
}

bool LoadString(TModuleHandle module, int id, CString& text)
{
    CUnicodeString wide;
    const bool found = LoadString(module, id, wide);
    text = found ? wide.CreateString(0) : CString();
    return found;
}

int NumberOfLanguages()
{
    return registry().LanguageCount();
}

int GetLanguageCode(int index)
{
    return registry().LanguageCode(index);
}

int FindLanguageIndex(int code)
{
    return registry().LanguageIndex(code);
}

CUnicodeString GetLanguageDisplayName(int code)
{
    return registry().LanguageName(code);
}

int GetCurrentLanguageCode()
{
    return registry().CurrentLanguage();
}

void SetCurrentLanguageCode(int code)
{
    CMemoryManagerSwitcher defaultManager(nullptr);
    registry().SetCurrentLanguage(code);
}

int GetDefaultLanguageCode()
{
    return registry().DefaultLanguage();
}

} // namespace NObj
