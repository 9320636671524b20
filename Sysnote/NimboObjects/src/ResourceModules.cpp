// The list of resource modules and the look-ups of strings and message names in it.

#include "ResourceModules.h"

#include "Errors.h"
#include "alloc.h"

#include "NimboObjects/Inc/ModuleData.h"

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>

namespace NimboObjects {

namespace {

struct CModules {
    std::recursive_mutex lock;
    std::vector<HINSTANCE> list;
};

CModules& Modules()
{
    static CModules modules;
    return modules;
}

std::vector<HINSTANCE> Snapshot()
{
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    return m.list;
}

const NObjResources* ResourcesOf(HINSTANCE module)
{
    auto get = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(module, "NObjGetModuleResources"));
    const NObjResources* resources = get ? get() : nullptr;
    return resources && resources->dataVersion == NOBJ_MODULE_DATA_VERSION ? resources : nullptr;
}

} // namespace

HINSTANCE ProgramModule()
{
    static HINSTANCE program = dlopen(nullptr, RTLD_NOW);
    return program;
}

void AddResourceModule(HINSTANCE module)
{
    if (!NIMBO_ASSERT(module))
        return;
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    if (std::find(m.list.begin(), m.list.end(), module) != m.list.end())
        return;
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    m.list.push_back(module);
}

void RemoveResourceModule(HINSTANCE module)
{
    CModules& m = Modules();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    m.list.erase(std::remove(m.list.begin(), m.list.end(), module), m.list.end());
}

bool ModuleString(HINSTANCE module, unsigned int id, std::u16string_view& text)
{
    const NObjResources* resources = ResourcesOf(module);
    if (!resources)
        return false;
    const NObjString* first = resources->strings;
    const NObjString* last = first + resources->stringCount;
    const NObjString* found =
        std::lower_bound(first, last, id, [](const NObjString& s, unsigned int key) { return s.id < key; });
    if (found == last || found->id != id)
        return false;
    text = std::u16string_view(found->text, found->length);
    return true;
}

HINSTANCE FindResourceHandle(unsigned int id, unsigned int type)
{
    for (HINSTANCE module : Snapshot()) {
        if (type == RT_STRING) {
            std::u16string_view text;
            if (ModuleString(module, id, text) && !text.empty())
                return module;
            continue;
        }
        const NObjResources* resources = ResourcesOf(module);
        if (!resources)
            continue;
        for (std::uint32_t i = 0; i < resources->resourceCount; ++i)
            if (resources->resources[i].type == type && !resources->resources[i].name && resources->resources[i].number == id)
                return module;
    }
    return nullptr;
}

bool FindMessageResource(const char* name, HINSTANCE& module, int& id)
{
    const std::vector<HINSTANCE> modules = Snapshot();
    const std::u16string wide(name, name + std::char_traits<char>::length(name));
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        auto getResourceId = reinterpret_cast<NObjGetResourceIDFn>(dlsym(*it, "GetResourceID"));
        if (!getResourceId)
            continue;
        if (const int found = getResourceId(wide.c_str())) {
            module = *it;
            id = found;
            return true;
        }
    }
    return false;
}

void ListResourceMessageNames(CArray<CStringExt>& names)
{
    names.DeleteAll();
    for (HINSTANCE module : Snapshot()) {
        auto count = reinterpret_cast<NObjNumberOfMessagesFn>(dlsym(module, "NumberOfMessages"));
        auto name = reinterpret_cast<NObjGetMessageNameFn>(dlsym(module, "GetMessageName"));
        if (!count || !name)
            continue;
        for (int i = 0, n = count(); i < n; ++i)
            if (const char16_t* text = name(i))
                names.Add(CStringExt(text));
    }
}

} // namespace NimboObjects
