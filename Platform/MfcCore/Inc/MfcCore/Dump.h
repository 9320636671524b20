// The debugger output and the window library's dump context over it. The
// text goes to stderr unless a sink is set (tests collect it there).
#pragma once

#include <cstdint>
#include <string_view>

namespace Mfc {

using TDebugSink = void (*)(std::string_view text);
void SetDebugSink(TDebugSink sink); // null puts stderr back
void DebugOutput(std::string_view text);

class CDumpContext {
public:
    constexpr CDumpContext() = default;

    CDumpContext& operator<<(std::string_view text);
    CDumpContext& operator<<(const char* text);
    CDumpContext& operator<<(long long value);
    CDumpContext& operator<<(unsigned long long value);
    CDumpContext& operator<<(int value) { return *this << static_cast<long long>(value); }
    CDumpContext& operator<<(unsigned int value) { return *this << static_cast<unsigned long long>(value); }
    CDumpContext& operator<<(const void* address);
    void Flush() {}
};

// The process's dump context, writing to the debugger output.
CDumpContext& afxDump();

} // namespace Mfc
