#pragma once
// A branch of the registry as registry-editor text (version 5: UTF-16LE with
// a byte-order mark, CR LF lines), the lock a running editor holds, and the
// filter that keeps secrets out of every export and collected text.

#include "Registry.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace NRegistry {

// "HKEY_CURRENT_USER\Software\Quorvel": the root's name and the path below it.
bool SplitKeyPath(std::u16string_view full, ERoot& root, std::u16string& path);

// The whole text, byte-order mark first; the values of every key in
// enumeration order, then its sub-keys. Secrets are removed.
EStatus ExportText(ERoot root, std::u16string_view path, std::string& utf16le);
// Written beside the file and renamed over it; NotFound for a missing key,
// StoreError when the file cannot be written.
EStatus ExportToFile(ERoot root, std::u16string_view path, const std::filesystem::path& file);

// The editor's lock in the registry folder: held while an editor runs.
class CEditorLock {
public:
    // Waits for no one: false when another editor holds the lock.
    bool TryHold();
    ~CEditorLock();

private:
    int m_fd = -1;
};
// Whether an editor holds its lock now.
bool IsEditorRunning();

// A value named with password, passwd, pwd, secret, token or credential.
bool IsSecretName(std::u16string_view name);
// "Password=…" and "Pwd=…" items (to the next ";") become "Password=<removed>".
std::u16string RemoveSecretItems(std::u16string_view text);
std::string RemoveSecretItems(std::string_view text);
// Line by line: "name=value" with a secret name keeps "name=<removed>";
// items inside every line are removed as above.
std::string RemoveSecretsFromText(std::string_view text);
inline constexpr std::u16string_view kRemoved = u"<removed>";

} // namespace NRegistry
