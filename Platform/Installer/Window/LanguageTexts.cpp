// One language's generated message table, reached under a name of its own:
// the build compiles this file once per language, with ResModule naming that
// language's generated data and TEXTS_TABLE the function.
#include "ModuleTables.h"
#include "Texts.h"

namespace Installer::Window {

CLanguageTable TEXTS_TABLE()
{
    return {&ResModule::g_resources, ResModule::g_messageCount,
            [](int position) { return ResModule::g_messages[position].name; },
            [](std::u16string_view name) {
                return ResModule::FindMessageId([name](int at) { return name.compare(ResModule::g_messages[at].name); });
            }};
}

} // namespace Installer::Window
