// A server module for the registration tests: each entry point appends
// "<module> <entry>" to the file REDBROOK_REGISTRATIONS names and answers
// PROBE_RESULT.
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

std::int32_t Record(const char* entry)
{
    if (const char* file = std::getenv("REDBROOK_REGISTRATIONS"))
        std::ofstream(file, std::ios::app) << PROBE_NAME << " " << entry << "\n";
    return std::int32_t(PROBE_RESULT);
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer()
{
    return Record("DllRegisterServer");
}

extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer()
{
    return Record("DllUnregisterServer");
}
