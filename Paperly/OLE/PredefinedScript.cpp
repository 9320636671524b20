#include "PredefinedScript.h"

#include <Automation/Dispatch.h>

namespace {

// The library's bytes, written into the build from its one source file.
#include "PredefinedScriptData.inc"

const struct {
    const char16_t* type;
    const char16_t* name;
    std::string_view bytes;
} kResources[] = {
    {u"SCRIPTS", u"PREDEFINED_SCRIPT",
     std::string_view(reinterpret_cast<const char*>(kPredefinedScript), sizeof kPredefinedScript)},
};

} // namespace

std::string_view FindProgramResource(std::u16string_view type, std::u16string_view name)
{
    for (const auto& resource : kResources)
        if (Automation::NamesEqual(type, resource.type) && Automation::NamesEqual(name, resource.name))
            return resource.bytes;
    return {};
}
