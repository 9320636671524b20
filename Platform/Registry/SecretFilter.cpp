#include "RegistryExport.h"

#include <algorithm>
#include <cctype>

namespace NRegistry {
namespace {

template <class Char>
Char Lower(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
bool ContainsNoCase(std::basic_string_view<Char> text, std::string_view word)
{
    if (word.size() > text.size())
        return false;
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < word.size() && Lower(text[at + k]) == static_cast<Char>(word[k]))
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

template <class Char>
bool SecretName(std::basic_string_view<Char> name)
{
    for (std::string_view word : {"password", "passwd", "pwd", "secret", "token", "credential"})
        if (ContainsNoCase(name, word))
            return true;
    return false;
}

template <class Char>
bool StartsNoCase(std::basic_string_view<Char> text, std::size_t at, std::string_view word)
{
    return at + word.size() <= text.size() && ContainsNoCase(text.substr(at, word.size()), word);
}

template <class Char>
std::basic_string<Char> Items(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    std::size_t at = 0;
    while (at < text.size()) {
        // An item starts the text or follows ";", blanks allowed.
        const bool itemStart = at == 0 || text[at - 1] == ';' || text[at - 1] == ' ' || text[at - 1] == '"';
        std::size_t keyLength = 0;
        if (itemStart) {
            if (StartsNoCase(text, at, "password="))
                keyLength = 9;
            else if (StartsNoCase(text, at, "pwd="))
                keyLength = 4;
        }
        if (keyLength == 0) {
            out += text[at++];
            continue;
        }
        out.append(text.substr(at, keyLength));
        for (char c : std::string_view("<removed>"))
            out += static_cast<Char>(c);
        at += keyLength;
        while (at < text.size() && text[at] != ';' && text[at] != '"' && text[at] != '\r' && text[at] != '\n')
            ++at;
    }
    return out;
}

} // namespace

bool IsSecretName(std::u16string_view name)
{
    return SecretName(name);
}

std::u16string RemoveSecretItems(std::u16string_view text)
{
    return Items(text);
}

std::string RemoveSecretItems(std::string_view text)
{
    return Items(text);
}

std::string RemoveSecretsFromText(std::string_view text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(at, end - at);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && SecretName(line.substr(0, equals))) {
            std::size_t tail = line.size();
            while (tail > equals + 1 && (line[tail - 1] == '\n' || line[tail - 1] == '\r'))
                --tail;
            out.append(line.substr(0, equals + 1));
            out += "<removed>";
            out.append(line.substr(tail));
        } else {
            out += RemoveSecretItems(line);
        }
        at = end;
    }
    return out;
}

} // namespace NRegistry
