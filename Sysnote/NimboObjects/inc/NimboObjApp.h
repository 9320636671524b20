// The application class of programs and modules built on the library: it
// registers with the library when made, so that a module loaded through
// LoadModule is initialised with the library and ended with it.
#pragma once

#include "StringExt.h"

#include "Wnd/Application.h"

namespace NimboObjects {

class CNimboObjApp : public Wnd::Application {
public:
    CNimboObjApp();
    ~CNimboObjApp() override;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    HINSTANCE ModuleHandle() const { return m_module; }
    void SetModuleHandle(HINSTANCE module) { m_module = module; }

private:
    HINSTANCE m_module = nullptr;
};

// Called by the application class: the object of the module being built on
// this thread (one per module), kept for InitRegisteredApps unless it is the
// program's own.
void RegisterApp(HINSTANCE module, CNimboObjApp* app);
void UnregisterApp(CNimboObjApp* app);
CNimboObjApp* FindApp(HINSTANCE module);
CNimboObjApp* GetModuleApp();
// The module whose static objects this thread builds; clears its application.
void SetModuleInstance(HINSTANCE module);
HINSTANCE GetModuleInstance();
bool IsLibraryModule(HINSTANCE module);

// Every registered object not yet initialised gets InitInstance; false at the
// first failure. True at once while the library is not started.
bool InitRegisteredApps();
// ExitInstance of the initialised ones, last first; then the modules that
// LoadModule loaded are freed as often as they were loaded.
void ExitRegisteredApps();
// Loads a module and initialises its application; null when it does not
// load or its application fails (the module then stays loaded).
HINSTANCE LoadModule(const char* name);

} // namespace NimboObjects
