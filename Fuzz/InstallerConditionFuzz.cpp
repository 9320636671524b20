// The installer runner's conditions (sequences and components): any text
// as UTF-8, evaluated over a few properties and states. The answer is true,
// false or refused with its fault; nothing else.

#include "FuzzEnvironment.h"

#include "Runner/Condition.h"

#include <Unicode/Utf.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Installer::Runner;
    const std::u16string condition =
        Unicode::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    CConditionContext context;
    context.property = [](std::u16string_view name) -> std::u16string {
        if (name == u"VersionNT")
            return u"501";
        if (name == u"ProductName")
            return u"Paperly";
        if (name == u"Installed")
            return u"00:00";
        if (name == u"NEGATIVE")
            return u"-2147483649";
        return {};
    };
    context.state = [](char16_t sign, std::u16string_view name) -> std::optional<int> {
        if (name == u"Main")
            return sign == u'&' || sign == u'$' ? 3 : 2;
        if (name == u"Program")
            return -1;
        return std::nullopt;
    };
    EConditionFault fault = EConditionFault::None;
    const std::optional<bool> holds = EvaluateCondition(condition, context, &fault);
    if (holds.has_value() != (fault == EConditionFault::None))
        Fuzzing::Finding("a condition's answer and its fault disagree");
    return 0;
}
