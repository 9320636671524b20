// The list of resource modules and the look-ups of strings and message names in it.

#include "ResourceModules.h"

#include "Errors.h"
#include "FileSystem.h"
#include "VersionInfo.h"
#include "alloc.h"

#include "NimboObjects/Inc/ModuleData.h"

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>

namespace NimboObjects {

namespace {

// Two kinds of entry share this type. One with an empty prefix stands for a module handed in by
// its handle. One with a prefix stands for a family of language modules in dir, and its instance
// is null until SwitchLanguageModules loads one.
struct CEntry {
    std::string prefix; // empty: a module with its own resources
    std::string dir;
    HINSTANCE instance = nullptr;
};

// The order of the list matters: FindResourceHandle searches from the front, while
// FindMessageResource and LoadMessageForLanguage search from the back, so there the entry added
// last wins.
struct CModules {
    std::recursive_mutex lock;
    std::vector<CEntry> list;
};

CModules& Modules()
{
    // A local static is built at the first call, so static initialisers elsewhere can register
    // modules whatever the order in which files are initialised.
    static CModules modules;
    return modules;
}

// Copies the handles under the lock, so that callers can run the modules' exported functions
// without holding it. Prefix entries with no language loaded are left out, which spares callers a
// null test.
std::vector<HINSTANCE> Snapshot()
{
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    std::vector<HINSTANCE> loaded;
    for (const CEntry& entry : m.list)
        if (entry.instance)
            loaded.push_back(entry.instance);
    return loaded;
}

// The message table of a module of the main foundation's form takes UTF-16
// names and tells its scheme's version; the earlier form takes 8-bit names.
bool WideTable(HINSTANCE module)
{
    return dlsym(module, "GetMessageSystemVersion") != nullptr;
}

using TEarlierGetResourceID = int (*)(const char*);
using TEarlierGetMessageName = const char* (*)(int);

// Returns 0 both for a module without the look-up function and for a name the table answers with
// 0; callers treat 0 as not found.
int MessageIdOf(HINSTANCE module, const char* name)
{
    void* look = dlsym(module, "GetResourceID");
    if (!look)
        return 0;
    if (!WideTable(module))
        return reinterpret_cast<TEarlierGetResourceID>(look)(name);
    // Each char becomes one UTF-16 unit with no code page in between, which is exact for ASCII
    // names.
    const std::u16string wide(name, name + std::char_traits<char>::length(name));
    return reinterpret_cast<NObjGetResourceIDFn>(look)(wide.c_str());
}

bool HasMessageTable(HINSTANCE module)
{
    return dlsym(module, "GetResourceID") != nullptr;
}

// An equality test that ignores case, not an ordering, so it cannot serve as a sort predicate.
bool Lower(const std::string& a, const std::string& b)
{
    return CStringExt(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

// A missing export, a null table and a table of another data version all give null. The version is
// compared before the other fields are used, because their layout is known just for
// NOBJ_MODULE_DATA_VERSION.
const NObjResources* ResourcesOf(HINSTANCE module)
{
    auto get = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(module, "NObjGetModuleResources"));
    const NObjResources* resources = get ? get() : nullptr;
    return resources && resources->dataVersion == NOBJ_MODULE_DATA_VERSION ? resources : nullptr;
}

} // namespace

HINSTANCE ProgramModule()
{
    // dlopen with a null path gives the handle of the main program itself; it is asked for once
    // and kept.
    static HINSTANCE program = dlopen(nullptr, RTLD_NOW);
    return program;
}

void AddResourceModule(HINSTANCE module)
{
    if (!NIMBO_ASSERT(module))
        return;
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    // A second registration of the same handle is ignored and keeps its first place in the search
    // order.
    for (const CEntry& entry : m.list)
        if (entry.instance == module)
            return;
    // The list lives as long as the process, so it grows with the process heap manager in place
    // and not with whichever manager the caller has set.
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    m.list.push_back({std::string(), std::string(), module});
}

void RemoveResourceModule(HINSTANCE module)
{
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    // Entries with a prefix stay even when their handle matches, since SwitchLanguageModules loads
    // and closes those. The module is not closed here; that is left to the caller.
    std::erase_if(m.list, [&](const CEntry& entry) { return entry.prefix.empty() && entry.instance == module; });
}

// Registers a family without loading anything: the instance stays null until the next
// SwitchLanguageModules. A prefix that differs from a known one just in case is refused with
// false, even for another directory.
bool AddResourcePrefix(const char* dir, const char* prefix)
{
    if (!NIMBO_ASSERT(prefix && dir))
        return false;
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    for (const CEntry& entry : m.list)
        if (!entry.prefix.empty() && Lower(entry.prefix, prefix))
            return false;
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    m.list.push_back({prefix, dir, nullptr});
    return true;
}

int NumberOfResourcePrefixes()
{
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    return static_cast<int>(std::count_if(m.list.begin(), m.list.end(), [](const CEntry& e) { return !e.prefix.empty(); }));
}

// The code follows the prefix directly: prefix "app" and code 1031 give "app1031.so" in dir.
CStringExt LanguageModulePath(const char* dir, const char* prefix, int code)
{
    return FileSystem::Merge(CStringExt(dir), CStringExt(prefix) + CStringExt::Str(code) + ".so");
}

// The file's description is checked before dlopen, so a library that merely fits the name pattern
// is not loaded and its initialisers do not run. A handle returned here belongs to the caller, who
// must dlclose it.
HINSTANCE LoadLanguageModule(const char* dir, const char* prefix, int code)
{
    const CStringExt path = LanguageModulePath(dir, prefix, code);
    if (CVersionInfo(path).GetString("FileDescription").CompareNoCase("Resource DLL") != 0)
        return nullptr;
    // Language modules export the same function names, so RTLD_LOCAL keeps them out of the symbol
    // look-up of libraries loaded later.
    return dlopen(path.Ptr(), RTLD_LAZY | RTLD_LOCAL);
}

void ScanLanguageModules(const char* dir, const char* prefix, std::vector<std::pair<int, CStringExt>>& found)
{
    CArray<CStringExt> names;
    FileSystem::GetFileNames(CStringExt(dir), CStringExt(prefix) + "*.so", names);
    const int skip = static_cast<int>(std::char_traits<char>::length(prefix));
    for (int i = 0; i < names.GetSize(); ++i) {
        int code = 0;
        const CStringExt rest = FileSystem::GetName(names[i]).Mid(skip);
        // What follows the prefix must be digits alone: with prefix "app", "app1031" gives 1031,
        // while "appHelp" and a bare "app" are skipped. The test on each character also turns away
        // signs and blanks before the conversion.
        bool digits = !rest.IsEmpty();
        for (int k = 0; k < rest.GetLength(); ++k)
            digits = digits && rest[k] >= '0' && rest[k] <= '9';
        if (!digits || !rest.Value(code, 10))
            continue;
        HINSTANCE module = LoadLanguageModule(dir, prefix, code);
        if (!module)
            continue;
        // The language name must be copied into its own string before dlclose, because the text
        // lies in the module's memory.
        found.emplace_back(code, ModuleMessageText(module, "CURRENT_LANGUAGE_NAME"));
        dlclose(module);
    }
}

// Moves each prefix entry to another language. A negative code unloads without loading anything.
// Entries stay in the list even when their module for this code is missing, so a later switch can
// fill them again.
void SwitchLanguageModules(int code)
{
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    for (CEntry& entry : m.list) {
        if (entry.prefix.empty())
            continue;
        // Views obtained from ModuleString for the old module end here, since they point into it.
        if (entry.instance)
            dlclose(entry.instance);
        entry.instance = code < 0 ? nullptr : LoadLanguageModule(entry.dir.c_str(), entry.prefix.c_str(), code);
    }
}

bool AnyLanguageModuleLoaded()
{
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    return std::any_of(m.list.begin(), m.list.end(), [](const CEntry& e) { return !e.prefix.empty() && e.instance; });
}

// The visitor runs on a copy of the list with the lock released, so it may add prefixes itself;
// such additions are not visited in this round.
void ForEachResourcePrefix(const std::function<void(const char* dir, const char* prefix)>& visit)
{
    std::vector<CEntry> entries;
    {
        CModules& m = Modules();
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        entries = m.list;
    }
    for (const CEntry& entry : entries)
        if (!entry.prefix.empty())
            visit(entry.dir.c_str(), entry.prefix.c_str());
}

// Fetches a message in a given language without changing the loaded one. Modules with their own
// resources are used as they are; language modules are opened just for the look-up. On false, text
// keeps its old value.
bool LoadMessageForLanguage(const char* name, int code, CStringExt& text)
{
    std::vector<CEntry> entries;
    {
        CModules& m = Modules();
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        entries = m.list;
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        HINSTANCE module = it->prefix.empty() ? it->instance : LoadLanguageModule(it->dir.c_str(), it->prefix.c_str(), code);
        if (!module)
            continue;
        const int id = HasMessageTable(module) ? MessageIdOf(module, name) : 0;
        std::u16string_view found;
        const bool loaded = id != 0 && ModuleString(module, static_cast<unsigned int>(id), found);
        // The view points into the module, so the copy must be made before the dlclose below.
        if (loaded)
            text = CStringExt(found.data(), static_cast<int>(found.size()));
        // Balances the load made in this round. dlopen counts its handles, so a language module
        // that is also the current one stays loaded for its list entry.
        if (!it->prefix.empty())
            dlclose(module);
        // The first module that knows the name decides, even if its string is missing; earlier
        // entries are then not asked.
        if (id != 0)
            return loaded;
    }
    return false;
}

// An unknown name, a module without tables and a missing string all come back as an empty text.
CStringExt ModuleMessageText(HINSTANCE module, const char* name)
{
    std::u16string_view text;
    const int id = MessageIdOf(module, name);
    if (id == 0 || !ModuleString(module, static_cast<unsigned int>(id), text))
        return CStringExt();
    return CStringExt(text.data(), static_cast<int>(text.size()));
}

bool ModuleString(HINSTANCE module, unsigned int id, std::u16string_view& text)
{
    const NObjResources* resources = ResourcesOf(module);
    if (!resources)
        return false;
    const NObjString* first = resources->strings;
    const NObjString* last = first + resources->stringCount;
    // The binary search needs the module's strings sorted by ascending id. With ids 3, 7 and 9, a
    // search for 8 stops at 9, and the comparison of ids below turns it down.
    const NObjString* found =
        std::lower_bound(first, last, id, [](const NObjString& s, unsigned int key) { return s.id < key; });
    if (found == last || found->id != id)
        return false;
    // The view borrows the module's memory and ends with its unloading. Its length comes from the
    // table, so readers must not count on a terminating zero.
    text = std::u16string_view(found->text, found->length);
    return true;
}

HINSTANCE FindResourceHandle(unsigned int id, unsigned int type)
{
    for (HINSTANCE module : Snapshot()) {
        if (type == RT_STRING) {
            std::u16string_view text;
            // An empty string counts as not found, so that a later module may still supply the
            // text.
            if (ModuleString(module, id, text) && !text.empty())
                return module;
            continue;
        }
        const NObjResources* resources = ResourcesOf(module);
        if (!resources)
            continue;
        // Entries with a name are passed over, as this look-up goes by number alone.
        for (std::uint32_t i = 0; i < resources->resourceCount; ++i)
            if (resources->resources[i].type == type && !resources->resources[i].name && resources->resources[i].number == id)
                return module;
    }
    return nullptr;
}

// Searches from the back, so a module added later overrides the messages of earlier ones. The two
// results are written just on success.
bool FindMessageResource(const char* name, HINSTANCE& module, int& id)
{
    const std::vector<HINSTANCE> modules = Snapshot();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        if (const int found = HasMessageTable(*it) ? MessageIdOf(*it, name) : 0) {
            module = *it;
            id = found;
            return true;
        }
    }
    return false;
}

// Replaces the contents of names. A name present in several modules is listed once for each, and a
// module lacking either export is passed over.
void ListResourceMessageNames(CArray<CStringExt>& names)
{
    names.DeleteAll();
    for (HINSTANCE module : Snapshot()) {
        auto count = reinterpret_cast<NObjNumberOfMessagesFn>(dlsym(module, "NumberOfMessages"));
        void* name = dlsym(module, "GetMessageName");
        if (!count || !name)
            continue;
        const bool wide = WideTable(module);
        for (int i = 0, n = count(); i < n; ++i) {
            if (wide) {
                if (const char16_t* text = reinterpret_cast<NObjGetMessageNameFn>(name)(i))
                    names.Add(CStringExt(text));
            } else if (const char* text = reinterpret_cast<TEarlierGetMessageName>(name)(i)) {
                names.Add(CStringExt(text));
            }
        }
    }
}

} // namespace NimboObjects
