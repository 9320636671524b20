#pragma once
// Start-up glue of a code module built on the library. Put
//     NOBJ_MODULE_STARTUP(initialize, terminate)
// (either may be nullptr) in the source file that the module lists last, so
// that its static object is built after every other static object of the
// module: the earliest constructor opens the thread's static part, in which
// internal errors are shown instead of thrown, and that object closes it and
// registers the module. A module whose static construction reported an error
// fails to load. At unload the object reopens the static part and unregisters
// the module; the latest destructor closes the part. Every module so marked
// exports "__NimboObjUsed"; a program must be linked with its symbols
// exported (CMake ENABLE_EXPORTS) for it to be seen. The marker lives in a
// section of its own, and clang's address sanitizer leaves it alone: every
// module defines the same name on purpose, which the sanitizer would
// otherwise report as a violated definition rule.

#include "NimboObjects.h"
#include "ThreadData.h"

namespace NObj::Detail {

// The library version the glue was built against; a test builds a module
// against another one by defining NOBJ_BUILT_LIBRARY_VERSION.
#ifdef NOBJ_BUILT_LIBRARY_VERSION
constexpr int kBuiltLibraryVersion = NOBJ_BUILT_LIBRARY_VERSION;
#else
constexpr int kBuiltLibraryVersion = 854;
#endif

void BeginModuleStaticPart();
void EndModuleStaticPart();

class CModuleStartup {
public:
    CModuleStartup(const void* anchor, TModuleFunction initialize, TModuleFunction terminate, int builtVersion);
    ~CModuleStartup();
    CModuleStartup(const CModuleStartup&) = delete;
    CModuleStartup& operator=(const CModuleStartup&) = delete;

private:
    TModuleHandle m_module;
};

} // namespace NObj::Detail

#if defined(__clang__)
#define NOBJ_MARKER_UNCHECKED __attribute__((no_sanitize("address")))
#else
#define NOBJ_MARKER_UNCHECKED
#endif

#define NOBJ_MODULE_STARTUP(initialize, terminate)                                                        \
    extern "C" __attribute__((visibility("default"), section(".rodata.nimboobj"))) NOBJ_MARKER_UNCHECKED  \
        const int __NimboObjUsed = 1;                                                                     \
    __attribute__((constructor(101))) static void nobjModuleEarly() { ::NObj::Detail::BeginModuleStaticPart(); } \
    __attribute__((destructor(101))) static void nobjModuleLate() { ::NObj::Detail::EndModuleStaticPart(); }   \
    static ::NObj::Detail::CModuleStartup nobjModuleStartup(reinterpret_cast<const void*>(&nobjModuleEarly),  \
                                                            (initialize), (terminate),                        \
                                                            ::NObj::Detail::kBuiltLibraryVersion)
