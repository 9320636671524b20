// Application objects of the program and of the modules it loads.

#include "NimboObjApp.h"

#include "Errors.h"
#include "FileSystem.h"
#include "Library.h"
#include "MessageHandlers.h"
#include "ResourceModules.h"

#include <algorithm>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace NimboObjects {

namespace {

struct CApps {
    std::recursive_mutex lock;
    std::vector<std::pair<CNimboObjApp*, bool>> list; // object, initialised
    std::map<std::string, std::pair<HINSTANCE, int>> loaded; // lower-case path: module, loads
    HINSTANCE libraryModule = nullptr;
};

CApps& Apps()
{
    static CApps apps;
    return apps;
}

thread_local HINSTANCE t_constructingModule = nullptr;
thread_local CNimboObjApp* t_moduleApp = nullptr;

template <class F>
bool Reported(F&& step)
{
    try {
        return step();
    } catch (Mfc::CException* e) {
        ShowExceptionByCurrentHandler(e);
        e->Delete();
        return false;
    }
}

} // namespace

CNimboObjApp::CNimboObjApp()
{
    RegisterApp(t_constructingModule ? t_constructingModule : ProgramModule(), this);
}

CNimboObjApp::~CNimboObjApp()
{
    UnregisterApp(this);
}

void RegisterApp(HINSTANCE module, CNimboObjApp* app)
{
    if (!NIMBO_ASSERT(app && !t_moduleApp))
        return;
    t_moduleApp = app;
    app->SetModuleHandle(module);
    if (module == ProgramModule())
        return;
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    a.list.emplace_back(app, false);
}

void UnregisterApp(CNimboObjApp* app)
{
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    auto found = std::find_if(a.list.begin(), a.list.end(), [&](const auto& e) { return e.first == app; });
    if (found != a.list.end())
        a.list.erase(found);
    if (t_moduleApp == app)
        t_moduleApp = nullptr;
}

CNimboObjApp* FindApp(HINSTANCE module)
{
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    for (const auto& [app, initialised] : a.list)
        if (app->ModuleHandle() == module)
            return app;
    return nullptr;
}

CNimboObjApp* GetModuleApp()
{
    return t_moduleApp;
}

void SetModuleInstance(HINSTANCE module)
{
    t_constructingModule = module;
    t_moduleApp = nullptr;
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    a.libraryModule = module;
}

HINSTANCE GetModuleInstance()
{
    return t_constructingModule;
}

bool IsLibraryModule(HINSTANCE module)
{
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    return module == (a.libraryModule ? a.libraryModule : ProgramModule());
}

bool InitRegisteredApps()
{
    if (!IsInitialized())
        return true;
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    for (std::size_t i = 0; i < a.list.size(); ++i) {
        if (a.list[i].second)
            continue;
        a.list[i].second = true;
        CNimboObjApp* app = a.list[i].first;
        if (!Reported([&] { return app->InitInstance(); }))
            return false;
    }
    return true;
}

void ExitRegisteredApps()
{
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    for (std::size_t i = a.list.size(); i-- > 0;) {
        if (!a.list[i].second)
            continue;
        a.list[i].second = false;
        CNimboObjApp* app = a.list[i].first;
        Reported([&] {
            app->ExitInstance();
            return true;
        });
    }
    for (auto& [path, entry] : a.loaded)
        for (int n = 0; n < entry.second; ++n)
            dlclose(entry.first);
    a.loaded.clear();
}

HINSTANCE LoadModule(const char* name)
{
    CApps& a = Apps();
    std::lock_guard<std::recursive_mutex> lock(a.lock);
    CStringExt path(name);
    FileSystem::MakeFullPath(path);
    HINSTANCE module = dlopen(path.Ptr(), RTLD_LAZY | RTLD_LOCAL);
    if (!module)
        return nullptr;
    // Names are kept without case; the file is opened as it is spelt.
    path.MakeLower();
    auto& entry = a.loaded[path.Ptr()];
    entry.first = module;
    ++entry.second;
    return InitRegisteredApps() ? module : nullptr;
}

} // namespace NimboObjects
