// The package's interface language, the interface-language features and the
// data-access components.
#include "Frame.h"
#include "Msi.h"
#include "MsiLog.h"

#include <Exceptions.h>
#include <String.h>
#include <Languages.h>
#include <Messages.h>
#include <NimboObjects.h>

#include <charconv>
#include <string_view>

namespace {

using U = NObj::CUnicodeString;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr int kLocal = 3;
constexpr int kAbsent = 2;
constexpr int kLanguageFeatures = 100;

const char16_t kNoTransform[] = u"No transform with user interface language specified.\n"
                                u"This installation package can't run without language transform.\n";
const char16_t kCannotDisplay[] =
    u"The selected interface language is not supported in current code page of the operating system.";

U LanguageFeature(const U& number)
{
    return U(u"UILang").Append(number);
}

// The number at the start of the text, "." and "," both a decimal point; 0 when there is none.
double LeadingNumber(const U& text)
{
    std::string bytes = static_cast<const char*>(text.CreateString(65001));
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return 0;
    bytes = bytes.substr(first);
    for (char& c : bytes)
        if (c == ',')
            c = '.';
    double number = 0;
    std::from_chars(bytes.data(), bytes.data() + bytes.size(), number);
    return number;
}

} // namespace

REDBROOK_ACTION(CheckUILanguage, Msi::ENameLine::Paragraph)
{
    NObj::SetAppTitle(Msi::GetProperty(install, U(u"ProductName")));
    int languageId = 0;
    if (!Msi::GetProperty(install, U(u"ProductLanguage")).Value(languageId, 10) || languageId < 0 || languageId > 0xFFFF) {
        NObj::MessageBoxW(kNoTransform, 0);
        return 1602;
    }
    int index = NObj::LanguageCodeFromLangId(std::uint16_t(languageId));
    if (index < 0)
        Fail();
    if (Msi::IsPropertySet(install, U(u"Installed")) || NObj::CanDisplayLanguage(index)) {
        Msi::SetProperty(install, U(u"QUORVELLANGID"), NObj::UnicodeStr(index, 10));
        return 0;
    }
    Msi::ShowErrorMessage(install, U(kCannotDisplay));
    return 1602;
}

REDBROOK_ACTION(SetOneUILang, Msi::ENameLine::Paragraph)
{
    for (int number = 0; number < kLanguageFeatures; ++number) {
        U feature = LanguageFeature(NObj::UnicodeStr(number, 10));
        int installed = 0, action = 0;
        if (Installer::GetFeatureState(install, static_cast<const char16_t*>(feature), &installed, &action) ==
                Installer::Success &&
            action == kLocal)
            return 0;
    }
    U feature = LanguageFeature(Msi::GetProperty(install, U(u"INTERFACE_LANGUAGE")));
    if (Installer::SetFeatureState(install, static_cast<const char16_t*>(feature), kLocal) == Installer::Success)
        return 0;
    Installer::SetFeatureState(install, u"UILang0", kAbsent);
    if (Installer::SetFeatureState(install, u"UILang0", kLocal) != Installer::Success)
        Fail();
    return 0;
}

REDBROOK_ACTION(CheckMDACVersion, Msi::ENameLine::Line)
{
    double version = LeadingNumber(Msi::GetProperty(install, U(u"MDAC_VERSION")));
    char text[32];
    std::to_chars_result end = std::to_chars(text, text + sizeof text, version, std::chars_format::general, 10);
    Msi::GetMsiLogFile().Write("MDAC Version = ").Write(std::string_view(text, std::size_t(end.ptr - text))).Write("\r\n");
    if (version < 2.7)
        Msi::SetBoolProperty(install, U(u"IS_MDAC_FORINSTALL"), true);
    return 0;
}
