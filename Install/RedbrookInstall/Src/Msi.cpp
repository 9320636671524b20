#include "Msi.h"

#include "MsiLog.h"

#include <ERRORS.h>

#include <algorithm>
#include <cstdio>

namespace Msi {

namespace {

bool Deferred(Installer::Handle install)
{
    return Installer::GetMode(install, Installer::ModeScheduled) || Installer::GetMode(install, Installer::ModeRollback);
}

// An internal error naming the line that found the failure.
#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

const char16_t* Text(const NObj::CUnicodeString& text)
{
    return static_cast<const char16_t*>(text);
}

std::u16string_view View(const NObj::CUnicodeString& text)
{
    return std::u16string_view(Text(text), std::size_t(text.Length()));
}

// "MsiX( 0x0000002a, name" as every call's log line begins.
CMsiLogFile& Call(const char* function, Installer::Handle install, const NObj::CUnicodeString& name)
{
    return GetMsiLogFile().Write(function).Write("( ").WriteHandle(install).Write(", ").Write(name);
}

void Result(std::uint32_t status)
{
    if (status != 0)
        GetMsiLogFile().Write("  ERROR:").Write("\r\n");
    GetMsiLogFile().Write("  ret=").Write(status);
}

// The property's text as the engine gives it, read whole; *status its answer.
std::u16string Read(Installer::Handle install, std::u16string_view name, std::uint32_t* status)
{
    std::u16string buffer(256, u'\0');
    std::uint32_t size = 256;
    *status = Installer::GetProperty(install, name, buffer.data(), &size);
    if (*status == Installer::MoreData) {
        buffer.assign(size + 1, u'\0');
        size += 1;
        *status = Installer::GetProperty(install, name, buffer.data(), &size);
    }
    return *status == 0 ? buffer.substr(0, size) : std::u16string();
}

// Whether a property's value may not be logged: the database password and
// every name the package lists in MsiHiddenProperties. A deferred action
// cannot read the list: the names an immediate action of this run read stay known.
bool Hidden(Installer::Handle install, const NObj::CUnicodeString& name)
{
    static std::vector<std::u16string> listed;
    if (name.CompareNoCase(u"SERVER_OPTIONS_MSDE_SAPWD") == 0)
        return true;
    if (!Deferred(install)) {
        std::uint32_t status = 0;
        std::u16string list = Read(install, u"MsiHiddenProperties", &status);
        for (std::size_t at = 0; at < list.size();) {
            std::size_t semicolon = list.find(u';', at);
            std::u16string item = list.substr(at, semicolon == std::u16string::npos ? std::u16string::npos : semicolon - at);
            if (!item.empty() && std::find(listed.begin(), listed.end(), item) == listed.end())
                listed.push_back(item);
            if (semicolon == std::u16string::npos)
                break;
            at = semicolon + 1;
        }
    }
    return std::find(listed.begin(), listed.end(), View(name)) != listed.end();
}

// The lines of a read: the call, its answer and the value (or nothing of a hidden one).
void LogRead(Installer::Handle install, const NObj::CUnicodeString& name, std::uint32_t status,
             const NObj::CUnicodeString& shown)
{
    Call("MsiGetProperty", install, name).Write(" ) ").Write("\r\n");
    Result(status);
    GetMsiLogFile().Write("  value='").Write(shown).Write("' ").Write("\r\n\r\n");
}

} // namespace

NObj::CUnicodeString GetProperty(Installer::Handle install, const NObj::CUnicodeString& name)
{
    return Deferred(install) ? GetCustomActionDataProperty(install, name) : GetImmediateProperty(install, name);
}

NObj::CUnicodeString GetImmediateProperty(Installer::Handle install, const NObj::CUnicodeString& name)
{
    if (install == 0)
        Fail();
    std::uint32_t status = 0;
    std::u16string text = Read(install, View(name), &status);
    NObj::CUnicodeString value(text.c_str(), int(text.size()));
    // A hidden property's value stays out of the log; its name is enough.
    LogRead(install, name, status, Hidden(install, name) ? NObj::CUnicodeString() : value);
    if (status != 0)
        Fail();
    return value;
}

void SplitString(const NObj::CUnicodeString& text, char16_t separator, std::vector<NObj::CUnicodeString>& items)
{
    std::u16string_view all = View(text);
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t next = all.find(separator, at);
        std::u16string_view item = all.substr(at, next == std::u16string_view::npos ? std::u16string_view::npos : next - at);
        if (item.empty())
            Fail();
        items.emplace_back(std::u16string(item).c_str());
        if (next == std::u16string_view::npos)
            break;
        at = next + 1;
    }
}

NObj::CUnicodeString GetCustomActionDataProperty(Installer::Handle install, const NObj::CUnicodeString& name)
{
    Call("MsiGetProperty", install, name).Write(" ) ").Write("MsiGetMode(hInstall, MSIRUNMODE_SCHEDULED) = 1").Write("\r\n");
    if (name.IsEmpty() || !Deferred(install))
        Fail();
    const NObj::CUnicodeString dataName(u"CustomActionData");
    std::uint32_t status = 0;
    std::u16string text = Read(install, View(dataName), &status);
    NObj::CUnicodeString data(text.c_str(), int(text.size()));
    // Data that carries a hidden value is not written out.
    bool hidden = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(u';', at);
        std::u16string item = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
        std::u16string itemName = item.substr(0, item.find(u'='));
        hidden = hidden || Hidden(install, NObj::CUnicodeString(itemName.c_str(), int(itemName.size())));
        at = end == std::u16string::npos ? text.size() : end + 1;
    }
    LogRead(install, dataName, status, hidden ? NObj::CUnicodeString() : data);
    if (status != 0)
        Fail();
    std::vector<NObj::CUnicodeString> items;
    SplitString(data, u';', items);
    GetMsiLogFile().Write(hidden ? NObj::CUnicodeString() : data).Write("\r\n");
    int index = -1;
    NObj::CUnicodeString value;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::vector<NObj::CUnicodeString> parts;
        SplitString(items[i], u'=', parts);
        if (parts.size() != 1 && parts.size() != 2)
            Fail();
        if (parts[0].CompareNoCase(Text(name)) == 0) {
            value = parts.size() == 2 ? parts[1] : NObj::CUnicodeString();
            index = int(i);
        }
    }
    GetMsiLogFile().Write("index = ").Write(index).Write(" value = ").Write(Hidden(install, name) ? NObj::CUnicodeString() : value).Write("\r\n\r\n");
    if (index < 0)
        Fail();
    return value;
}

NObj::CUnicodeString GetTargetPath(Installer::Handle install, const NObj::CUnicodeString& folder)
{
    if (install == 0 || Installer::GetMode(install, Installer::ModeScheduled))
        Fail();
    Call("MsiGetTargetPath", install, folder).Write(" ) ").Write("\r\n");
    std::u16string buffer(1024, u'\0');
    std::uint32_t size = 1024;
    std::uint32_t status = Installer::GetTargetPath(install, View(folder), buffer.data(), &size);
    NObj::CUnicodeString path(status == 0 ? buffer.substr(0, size).c_str() : u"");
    Result(status);
    GetMsiLogFile().Write("  path='").Write(path).Write("' ").Write("\r\n\r\n");
    return path;
}

NObj::CUnicodeString GetSourcePath(Installer::Handle install, const NObj::CUnicodeString& folder)
{
    if (install == 0 || Installer::GetMode(install, Installer::ModeScheduled))
        Fail();
    std::u16string buffer(1024, u'\0');
    std::uint32_t size = 1024;
    if (Installer::GetSourcePath(install, View(folder), buffer.data(), &size) != 0)
        Fail();
    return NObj::CUnicodeString(buffer.substr(0, size).c_str());
}

bool IsPropertySet(Installer::Handle install, const NObj::CUnicodeString& name)
{
    return !GetProperty(install, name).IsEmpty();
}

bool IsPropertyYes(Installer::Handle install, const NObj::CUnicodeString& name)
{
    return GetProperty(install, name).CompareNoCase(u"Yes") == 0;
}

void SetBoolProperty(Installer::Handle install, const NObj::CUnicodeString& name, bool value)
{
    if (Installer::GetMode(install, Installer::ModeScheduled))
        Fail();
    SetProperty(install, name, NObj::CUnicodeString(value ? u"Yes" : u""));
}

void SetProperty(Installer::Handle install, const NObj::CUnicodeString& name, const NObj::CUnicodeString& value)
{
    if (install == 0 || Installer::GetMode(install, Installer::ModeScheduled))
        Fail();
    Call("MsiSetProperty", install, name).Write(", ").Write(Hidden(install, name) ? NObj::CUnicodeString() : value).Write(" ) ").Write("\r\n");
    std::uint32_t status = Installer::SetProperty(install, View(name), View(value));
    Result(status);
    GetMsiLogFile().Write("\r\n\r\n");
    if (status != 0)
        Fail();
}

void GetFeatureState(Installer::Handle install, const NObj::CUnicodeString& feature, int& installed, int& action)
{
    if (install == 0 || Installer::GetMode(install, Installer::ModeScheduled))
        Fail();
    Call("MsiGetFeatureState", install, feature).Write(" ) ").Write("\r\n");
    std::uint32_t status = Installer::GetFeatureState(install, View(feature), &installed, &action);
    Result(status);
    GetMsiLogFile().Write("  piInstalled='").Write(InstallStateName(installed)).Write("'  piAction='");
    GetMsiLogFile().Write(InstallStateName(action)).Write("' ").Write("\r\n\r\n");
    if (status != 0)
        Fail();
}

void SetFeatureState(Installer::Handle install, const NObj::CUnicodeString& feature, int state)
{
    if (install == 0 || Installer::GetMode(install, Installer::ModeScheduled))
        Fail();
    Call("MsiSetFeatureState", install, feature).Write(", ").Write(InstallStateName(state)).Write(" ) ").Write("\r\n");
    std::uint32_t status = Installer::SetFeatureState(install, View(feature), state);
    Result(status);
    GetMsiLogFile().Write("\r\n\r\n");
    if (status != 0)
        Fail();
}

const char* InstallStateName(int state)
{
    static const char* const names[] = {"INSTALLSTATE_BADCONFIG",   "INSTALLSTATE_INCOMPLETE", "INSTALLSTATE_SOURCEABSENT",
                                        "INSTALLSTATE_MOREDATA",    "INSTALLSTATE_INVALIDARG", "INSTALLSTATE_UNKNOWN",
                                        "INSTALLSTATE_BROKEN",      "INSTALLSTATE_ADVERTISED", "INSTALLSTATE_ABSENT",
                                        "INSTALLSTATE_LOCAL",       "INSTALLSTATE_SOURCE",     "INSTALLSTATE_DEFAULT"};
    if (state >= -6 && state <= 5)
        return names[state + 6];
    static char unknown[32];
    std::snprintf(unknown, sizeof unknown, "unknown (%d)", state);
    return unknown;
}

void DoAction(Installer::Handle install, const NObj::CUnicodeString& action, bool tolerateFailure)
{
    if (install == 0)
        Fail();
    if (Installer::DoAction(install, View(action)) != 0 && !tolerateFailure)
        Fail();
}

bool TryDoAction(Installer::Handle install, const NObj::CUnicodeString& action)
{
    if (install == 0)
        Fail();
    return Installer::DoAction(install, View(action)) == 0;
}

void RecordSetString(Installer::Handle record, unsigned field, const NObj::CUnicodeString& text)
{
    if (record == 0 || Installer::RecordSetString(record, field, View(text)) != 0)
        Fail();
}

void RecordSetInteger(Installer::Handle record, unsigned field, int value)
{
    if (record == 0 || Installer::RecordSetInteger(record, field, value) != 0)
        Fail();
}

void ProcessMessage(Installer::Handle install, std::uint32_t kind, Installer::Handle record)
{
    if (install == 0 || record == 0)
        Fail();
    Installer::ProcessMessage(install, kind, record);
}

void ShowErrorMessage(Installer::Handle install, const NObj::CUnicodeString& text)
{
    CMsiHandle record(Installer::CreateRecord(2));
    RecordSetString(record, 0, text);
    RecordSetInteger(record, 1, 0);
    ProcessMessage(install, Installer::MessageError | 0x10, record);
}

} // namespace Msi
