// The installer operations every action uses, each with its log lines; a
// failed call the action cannot go on without is an internal error.
#pragma once

#include "Installer/Installer.h"

#include <UnicodeString.h>

#include <string>
#include <vector>

namespace Msi {

// Reads from CustomActionData when the action runs deferred or as rollback.
NObj::CUnicodeString GetProperty(Installer::Handle install, const NObj::CUnicodeString& name);
NObj::CUnicodeString GetImmediateProperty(Installer::Handle install, const NObj::CUnicodeString& name);
NObj::CUnicodeString GetCustomActionDataProperty(Installer::Handle install, const NObj::CUnicodeString& name);
// Items between separators; an empty item is an internal error, a separator at the end ends the text.
void SplitString(const NObj::CUnicodeString& text, char16_t separator, std::vector<NObj::CUnicodeString>& items);
NObj::CUnicodeString GetTargetPath(Installer::Handle install, const NObj::CUnicodeString& folder);
NObj::CUnicodeString GetSourcePath(Installer::Handle install, const NObj::CUnicodeString& folder);
bool IsPropertySet(Installer::Handle install, const NObj::CUnicodeString& name);
bool IsPropertyYes(Installer::Handle install, const NObj::CUnicodeString& name);
void SetBoolProperty(Installer::Handle install, const NObj::CUnicodeString& name, bool value);
void SetProperty(Installer::Handle install, const NObj::CUnicodeString& name, const NObj::CUnicodeString& value);
void GetFeatureState(Installer::Handle install, const NObj::CUnicodeString& feature, int& installed, int& action);
void SetFeatureState(Installer::Handle install, const NObj::CUnicodeString& feature, int state);
// The text lives in one buffer that the next call for an unknown state overwrites.
const char* InstallStateName(int state);
void DoAction(Installer::Handle install, const NObj::CUnicodeString& action, bool tolerateFailure);
bool TryDoAction(Installer::Handle install, const NObj::CUnicodeString& action);
void RecordSetString(Installer::Handle record, unsigned field, const NObj::CUnicodeString& text);
void RecordSetInteger(Installer::Handle record, unsigned field, int value);
void ProcessMessage(Installer::Handle install, std::uint32_t kind, Installer::Handle record);
void ShowErrorMessage(Installer::Handle install, const NObj::CUnicodeString& text);

// Closes the handle it holds when not 0.
class CMsiHandle {
public:
    explicit CMsiHandle(Installer::Handle handle = 0) : m_handle(handle) {}
    ~CMsiHandle()
    {
        if (m_handle)
            Installer::CloseHandle(m_handle);
    }
    CMsiHandle(const CMsiHandle&) = delete;
    CMsiHandle& operator=(const CMsiHandle&) = delete;
    operator Installer::Handle() const { return m_handle; }

private:
    Installer::Handle m_handle;
};

} // namespace Msi
