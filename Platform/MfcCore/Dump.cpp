/*
 * Sends diagnostic text to one sink for the whole process, or to stderr while none is set; each <<
 * turns its value into text and ends in DebugOutput.
 */
#include "MfcCore/Dump.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace Mfc {

namespace {

// Initialised at compile time, so constructors of other static objects can already write here.
constinit std::atomic<TDebugSink> g_sink{nullptr};
constinit CDumpContext g_dump;

} // namespace

void SetDebugSink(TDebugSink sink)
{
    g_sink.store(sink);
}

void DebugOutput(std::string_view text)
{
    // Loaded once, so that the test and the call see the same pointer even if another thread
    // changes the sink.
    if (const TDebugSink sink = g_sink.load()) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

CDumpContext& CDumpContext::operator<<(std::string_view text)
{
    DebugOutput(text);
    return *this;
}

CDumpContext& CDumpContext::operator<<(const char* text)
{
    return *this << std::string_view(text ? text : "(null)");
}

CDumpContext& CDumpContext::operator<<(long long value)
{
    return *this << std::string_view(std::to_string(value));
}

CDumpContext& CDumpContext::operator<<(unsigned long long value)
{
    return *this << std::string_view(std::to_string(value));
}

CDumpContext& CDumpContext::operator<<(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "$%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return *this << std::string_view(text);
}

CDumpContext& afxDump()
{
    return g_dump;
}

} // namespace Mfc
