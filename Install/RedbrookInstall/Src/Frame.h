// The frame every exported action runs in: the log switch, the message
// handlers, the module's own messages, the name line and the result.
#pragma once

#include "Installer/Installer.h"

#include <ModuleData.h>

#include <cstdint>

namespace Msi {

enum class ENameLine { Paragraph, Line, None }; // name and "\r\n\r\n", name and "\r\n", nothing

// 0, 1602 or 1603 from the body; a foundation exception that leaves the
// body is shown (and, with the log on, logged), deleted, and gives 1603.
std::uint32_t RunAction(const char* name, ENameLine line, Installer::Handle install,
                        std::uint32_t (*body)(Installer::Handle));

} // namespace Msi

// One exported custom action over its body.
#define REDBROOK_ACTION(name, line)                                                                  \
    static std::uint32_t name##Body(Installer::Handle install);                                      \
    extern "C" NOBJ_MODULE_EXPORT std::uint32_t name(Installer::Handle install)                      \
    {                                                                                                \
        return ::Msi::RunAction(#name, (line), install, &name##Body);                                \
    }                                                                                                \
    static std::uint32_t name##Body([[maybe_unused]] Installer::Handle install)
