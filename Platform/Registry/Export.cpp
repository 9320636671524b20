#include "RegistryExport.h"

#include "Folder.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace NRegistry {
namespace {

void Append(std::u16string& out, std::u16string_view text)
{
    out.append(text);
}

void AppendAscii(std::u16string& out, std::string_view text)
{
    for (char c : text)
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// A string value's text between quotes: "\" and the quote escaped.
void AppendQuoted(std::u16string& out, std::u16string_view text)
{
    out += u'"';
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

void AppendHex(std::u16string& out, const std::vector<std::uint8_t>& data)
{
    char digits[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(digits, sizeof digits, i ? ",%02x" : "%02x", data[i]);
        AppendAscii(out, digits);
    }
}

std::u16string StringOf(const CValue& value)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
        text += static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

EStatus ExportKey(const CKey& key, const std::u16string& name, std::u16string& out)
{
    out += u"\r\n[";
    Append(out, name);
    out += u"]\r\n";
    std::vector<CValueInfo> values;
    if (EStatus s = key.EnumValues(values); s != EStatus::Ok)
        return s;
    for (const CValueInfo& info : values) {
        CValue value;
        if (EStatus s = key.ReadValue(info.name, value); s != EStatus::Ok)
            return s;
        if (info.name.empty())
            out += u'@';
        else
            AppendQuoted(out, info.name);
        out += u'=';
        if (IsSecretName(info.name)) {
            AppendQuoted(out, kRemoved);
        } else if (value.type == EValueType::String) {
            AppendQuoted(out, RemoveSecretItems(StringOf(value)));
        } else if (value.type == EValueType::Number32 && value.data.size() == 4) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "dword:%08x",
                          value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                              (static_cast<unsigned>(value.data[3]) << 24));
            AppendAscii(out, digits);
        } else {
            if (value.type == EValueType::Binary) {
                AppendAscii(out, "hex:");
            } else {
                char prefix[24];
                std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
                AppendAscii(out, prefix);
            }
            if (value.type == EValueType::ExpandString) {
                const std::u16string text = RemoveSecretItems(StringOf(value)) + u'\0';
                std::vector<std::uint8_t> bytes;
                for (char16_t c : text) {
                    bytes.push_back(static_cast<std::uint8_t>(c));
                    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
                }
                AppendHex(out, bytes);
            } else {
                AppendHex(out, value.data);
            }
        }
        out += u"\r\n";
    }
    std::vector<std::u16string> subKeys;
    if (EStatus s = key.EnumSubKeys(subKeys); s != EStatus::Ok)
        return s;
    for (const std::u16string& sub : subKeys) {
        CKey child;
        if (EStatus s = child.Open(key, sub, EAccess::Read); s != EStatus::Ok)
            return s;
        if (EStatus s = ExportKey(child, name + u'\\' + sub, out); s != EStatus::Ok)
            return s;
    }
    return EStatus::Ok;
}

} // namespace

bool SplitKeyPath(std::u16string_view full, ERoot& root, std::u16string& path)
{
    const std::size_t slash = full.find(u'\\');
    const auto named = RootFromName(full.substr(0, slash));
    if (!named)
        return false;
    root = *named;
    path = slash == std::u16string_view::npos ? std::u16string() : std::u16string(full.substr(slash + 1));
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    return true;
}

EStatus ExportText(ERoot root, std::u16string_view path, std::string& utf16le)
{
    CKey key;
    if (EStatus s = key.Open(root, path, EAccess::Read); s != EStatus::Ok)
        return s;
    std::u16string text = u"\uFEFFWindows Registry Editor Version 5.00\r\n";
    std::u16string name(RootName(root));
    if (!path.empty())
        name += u'\\' + std::u16string(path);
    if (EStatus s = ExportKey(key, name, text); s != EStatus::Ok)
        return s;
    text += u"\r\n";
    utf16le.clear();
    for (char16_t c : text) {
        utf16le += static_cast<char>(c & 0xFF);
        utf16le += static_cast<char>(c >> 8);
    }
    return EStatus::Ok;
}

EStatus ExportToFile(ERoot root, std::u16string_view path, const std::filesystem::path& file)
{
    std::string bytes;
    if (EStatus s = ExportText(root, path, bytes); s != EStatus::Ok)
        return s;
    std::filesystem::path temporary = file;
    temporary += ".new";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return EStatus::StoreError;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return EStatus::StoreError;
    }
    return EStatus::Ok;
}

namespace {

int OpenLockFile()
{
    const std::filesystem::path folder = RegistryFolder();
    if (!EnsureFolder(folder))
        return -1;
    return open((folder / "regedit.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

bool CEditorLock::TryHold()
{
    if (m_fd < 0)
        m_fd = OpenLockFile();
    return m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

CEditorLock::~CEditorLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool IsEditorRunning()
{
    const int fd = OpenLockFile();
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

} // namespace NRegistry
