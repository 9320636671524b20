#include "ShellLinkFile.h"

#include <Exceptions.h>
#include <String.h>
#include <File.h>
#include <FileSystem.h>
#include <Setup.h>

#include <algorithm>
#include <sstream>

namespace {

using U = NObj::CUnicodeString;

constexpr long kFailed = long(0x80004005u); // E_FAIL
const std::string kGroup = "[Desktop Entry]";

std::string Utf8(const U& text)
{
    return static_cast<const char*>(text.CreateString(65001));
}

U FromUtf8(const std::string& text)
{
    return U(text.c_str(), 65001);
}

// Desktop-entry values escape "\s", "\n", "\t", "\r" and "\\".
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\\\") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// The program of an Exec line: the first argument, quoted or not.
std::string ExecProgram(const std::string& exec)
{
    std::string program;
    std::size_t i = exec.find_first_not_of(' ');
    if (i == std::string::npos)
        return program;
    if (exec[i] != '"')
        return exec.substr(i, exec.find(' ', i) - i);
    for (++i; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size())
            ++i;
        program += exec[i];
    }
    return program;
}

U ComponentPath(const std::string& product, const std::string& component)
{
    const std::u16string productText = static_cast<const char16_t*>(FromUtf8(product));
    const std::u16string componentText = static_cast<const char16_t*>(FromUtf8(component));
    std::u16string buffer(260, u'\0');
    std::uint32_t size = std::uint32_t(buffer.size());
    int state = Installer::GetComponentPath(productText, componentText, buffer.data(), &size);
    if (state == Installer::StateMoreData) {
        buffer.assign(size + 1, u'\0');
        size = std::uint32_t(buffer.size());
        state = Installer::GetComponentPath(productText, componentText, buffer.data(), &size);
    }
    if (state != Installer::StateLocal)
        return U();
    return U(buffer.substr(0, size).c_str());
}

// A file error of the link is the failure of the link object.
[[noreturn]] void RaiseAsLinkFailure(NObj::CException* e)
{
    U message = e->GetMessageText();
    e->Delete();
    NObj::ThrowCOMException(kFailed, message, U(), 0);
}

} // namespace

CShellLinkFile::CShellLinkFile(const U& path) : m_path(path)
{
    std::string text;
    try {
        NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
        std::string bytes(std::size_t(file.GetLength()), '\0');
        if (!bytes.empty())
            bytes.resize(std::size_t(file.Read(bytes.data(), int(bytes.size()))));
        text = bytes;
    } catch (NObj::CException* e) {
        RaiseAsLinkFailure(e);
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        m_lines.push_back(line);
    const std::string product = Value("X-Quorvel-Product"), component = Value("X-Quorvel-Component");
    if (!product.empty() && !component.empty())
        m_target = ComponentPath(product, component);
    else
        m_target = FromUtf8(ExecProgram(Value("Exec")));
}

std::string CShellLinkFile::Value(const std::string& key) const
{
    bool inGroup = false;
    for (const std::string& line : m_lines) {
        if (!line.empty() && line[0] == '[')
            inGroup = line == kGroup;
        else if (inGroup && line.starts_with(key + "="))
            return Unescape(line.substr(key.size() + 1));
    }
    return {};
}

void CShellLinkFile::SetValue(const std::string& key, const std::string& value)
{
    const std::string line = key + "=" + Escape(value);
    auto group = std::find(m_lines.begin(), m_lines.end(), kGroup);
    if (group == m_lines.end())
        group = m_lines.insert(m_lines.begin(), kGroup);
    auto at = group + 1;
    for (; at != m_lines.end() && (at->empty() || (*at)[0] != '['); ++at) {
        if (at->starts_with(key + "=")) {
            *at = line;
            return;
        }
    }
    m_lines.insert(at, line);
}

bool CShellLinkFile::ResolveIcon()
{
    U ext = NObj::FileSystem::GetExt(m_target);
    if (ext.IsEmpty())
        return false;
    NObj::CSetup<U> type(static_cast<const char16_t*>(ext), u"", U(), NObj::stClassesRoot);
    U className = type.Get();
    if (className.IsEmpty())
        return false;
    NObj::CSetup<U> icon(static_cast<const char16_t*>(U(className).Append(u"\\DefaultIcon")), u"", U(), NObj::stClassesRoot);
    std::u16string location = static_cast<const char16_t*>(icon.Get());
    const std::size_t comma = location.rfind(u',');
    if (location.empty() || comma == std::u16string::npos || comma == 0 || comma + 1 == location.size())
        return false;
    int index = 0;
    if (!U(location.substr(comma + 1).c_str()).Value(index, 10))
        return false;
    SetValue("Icon", Utf8(U(location.substr(0, comma).c_str())));
    SetValue("X-Quorvel-IconIndex", std::to_string(index));
    return true;
}

void CShellLinkFile::Save() const
{
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\n";
    try {
        NObj::CFile file(m_path, NObj::ofWrite | NObj::ofCreate);
        file.Write(text.data(), int(text.size()));
        file.Close();
    } catch (NObj::CException* e) {
        RaiseAsLinkFailure(e);
    }
}
