// A stand-in for Ghostscript's library beside a copy of the converter: its
// revision comes from the file "revision" beside it (10000 without one), and
// starting an interpreter leaves the file "started" there, holding the
// process's address-space limit, and fails.

#include <dlfcn.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace {

std::string Beside(const char* name)
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&Beside), &info);
    const std::string self = info.dli_fname ? info.dli_fname : "";
    return self.substr(0, self.rfind('/') + 1) + name;
}

struct CRevision {
    const char* product;
    const char* copyright;
    long revision;
    long revisiondate;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int gsapi_revision(CRevision* revision, int length)
{
    if (length < int(sizeof *revision))
        return 1;
    long number = 10000;
    std::ifstream(Beside("revision")) >> number;
    *revision = {"stand-in", "", number, 20220921};
    return 0;
}

extern "C" __attribute__((visibility("default"))) int gsapi_new_instance(void** instance, void*)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    std::ofstream(Beside("started")) << limit.rlim_cur << "\n";
    *instance = nullptr;
    return -100;
}

extern "C" __attribute__((visibility("default"))) void gsapi_delete_instance(void*) {}
extern "C" __attribute__((visibility("default"))) int gsapi_set_stdio(void*, void*, void*, void*)
{
    return 0;
}
extern "C" __attribute__((visibility("default"))) int gsapi_set_arg_encoding(void*, int)
{
    return 0;
}
extern "C" __attribute__((visibility("default"))) int gsapi_init_with_args(void*, int, char**)
{
    return -100;
}
extern "C" __attribute__((visibility("default"))) int gsapi_exit(void*)
{
    return 0;
}
