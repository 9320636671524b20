#include "Installer/UserInterface.h"

#include <Unicode/Utf.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>

namespace Installer {

namespace {

enum { IDOK = 1, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO };

struct CButtonName {
    const char16_t* name;
    int id;
};
constexpr CButtonName buttonNames[] = {{u"IDOK", IDOK},         {u"IDCANCEL", IDCANCEL}, {u"IDABORT", IDABORT},
                                       {u"IDRETRY", IDRETRY},   {u"IDIGNORE", IDIGNORE}, {u"IDYES", IDYES},
                                       {u"IDNO", IDNO}};

std::optional<long> Number(std::u16string_view text)
{
    std::string digits = Unicode::Utf16ToUtf8Lenient(text);
    char* end = nullptr;
    long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end)
        return std::nullopt;
    return value;
}

int ButtonAnswer(std::u16string_view answer)
{
    for (const CButtonName& button : buttonNames)
        if (answer == button.name)
            return button.id;
    return int(Number(answer).value_or(IDCANCEL));
}

std::string_view KindName(CExpectedPrompt::EKind kind)
{
    switch (kind) {
    case CExpectedPrompt::Message:
        return "message";
    case CExpectedPrompt::Folder:
        return "folder";
    case CExpectedPrompt::Dialog:
        return "dialog";
    default:
        return "package-dialog";
    }
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::mutex portLock;
std::shared_ptr<IUserInterface>& Port()
{
    static std::shared_ptr<IUserInterface> port;
    return port;
}

// The port the environment names; an answers file that cannot be read
// leaves a scripted port that expects nothing, so the first prompt fails.
std::shared_ptr<IUserInterface> FromEnvironment()
{
    const char* answers = std::getenv("PAPERLY_INSTALL_ANSWERS");
    if (!answers || !*answers)
        return std::make_shared<CSilentUserInterface>();
    try {
        int width = 1280;
        int height = 1024;
        auto prompts = LoadAnswers(answers, &width, &height);
        return std::make_shared<CScriptedUserInterface>(std::move(prompts), width, height);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return std::make_shared<CScriptedUserInterface>(std::vector<CExpectedPrompt>{});
    }
}

} // namespace

int DefaultButton(std::uint32_t flags)
{
    static const int answers[6][3] = {
        {IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDOK},   {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},      {IDYES, IDNO, IDYES},     {IDRETRY, IDCANCEL, IDRETRY},
    };
    std::uint32_t type = flags & 0x0F;
    if (type >= 6)
        return IDABORT;
    std::uint32_t defaultFlags = flags & 0x0F00;
    int column = defaultFlags == 0x100 ? 1 : defaultFlags == 0x200 ? 2 : 0;
    return answers[type][column];
}

std::vector<CTopWindow> CSilentUserInterface::TopLevelWindows()
{
    return {};
}

int CSilentUserInterface::MessageBox(WindowId, std::u16string_view, std::u16string_view, std::uint32_t flags)
{
    return DefaultButton(flags);
}

std::optional<std::u16string> CSilentUserInterface::ChooseFolder(WindowId, std::u16string_view, std::u16string_view,
                                                                 std::uint32_t)
{
    return std::nullopt;
}

int CSilentUserInterface::ModuleDialog(WindowId, const NObjDialog&, CDialogContent&)
{
    return -1;
}

void CSilentUserInterface::ShowPicture(WindowId, std::span<const unsigned char>, std::string_view, std::uint32_t) {}

int CSilentUserInterface::ScreenWidth()
{
    return 0;
}

int CSilentUserInterface::ScreenHeight()
{
    return 0;
}

std::uint32_t CSilentUserInterface::PackageDialog(SessionHandle, std::u16string_view)
{
    return 0;
}

void CSilentUserInterface::BringToFront(WindowId) {}

CScriptedUserInterface::CScriptedUserInterface(std::vector<CExpectedPrompt> prompts, int screenWidth, int screenHeight)
    : m_prompts(std::move(prompts)), m_screenWidth(screenWidth), m_screenHeight(screenHeight)
{
}

const CExpectedPrompt& CScriptedUserInterface::Next(CExpectedPrompt::EKind kind, std::u16string_view shown)
{
    if (m_next < m_prompts.size()) {
        const CExpectedPrompt& expected = m_prompts[m_next];
        if (expected.kind == kind && shown.find(expected.text) != std::u16string_view::npos) {
            ++m_next;
            return expected;
        }
    }
    std::string text = "Unexpected " + std::string(KindName(kind)) + " prompt: " + Unicode::Utf16ToUtf8Lenient(shown);
    if (m_next < m_prompts.size())
        text += " (expected " + std::string(KindName(m_prompts[m_next].kind)) + " holding \"" +
                Unicode::Utf16ToUtf8Lenient(m_prompts[m_next].text) + "\")";
    std::cerr << text << '\n';
    throw CUnexpectedPrompt(text);
}

int CScriptedUserInterface::MessageBox(WindowId, std::u16string_view text, std::u16string_view caption, std::uint32_t)
{
    std::u16string shown = std::u16string(caption) + u": " + std::u16string(text);
    return ButtonAnswer(Next(CExpectedPrompt::Message, shown).answer);
}

std::optional<std::u16string> CScriptedUserInterface::ChooseFolder(WindowId, std::u16string_view prompt,
                                                                   std::u16string_view, std::uint32_t)
{
    const CExpectedPrompt& expected = Next(CExpectedPrompt::Folder, prompt);
    if (expected.answer.empty())
        return std::nullopt;
    return expected.answer;
}

int CScriptedUserInterface::ModuleDialog(WindowId, const NObjDialog& dialog, CDialogContent& content)
{
    std::u16string shown = dialog.caption ? dialog.caption : u"";
    for (const auto& [id, text] : content.texts)
        shown += u"\n" + text;
    const CExpectedPrompt& expected = Next(CExpectedPrompt::Dialog, shown);
    std::u16string_view answer = expected.answer;
    std::size_t colon = answer.find(u':');
    if (colon != std::u16string_view::npos) {
        long index = Number(answer.substr(colon + 1)).value_or(-1);
        for (auto& [id, items] : content.lists) {
            content.selection[id] = index >= 0 && std::size_t(index) < items.size() ? int(index) : -1;
            if (content.onSelect && content.selection[id] >= 0)
                content.onSelect(content, id, content.selection[id]);
        }
        answer = answer.substr(0, colon);
    }
    return ButtonAnswer(answer);
}

int CScriptedUserInterface::ScreenWidth()
{
    return m_screenWidth;
}

int CScriptedUserInterface::ScreenHeight()
{
    return m_screenHeight;
}

std::uint32_t CScriptedUserInterface::PackageDialog(SessionHandle, std::u16string_view name)
{
    return std::uint32_t(Number(Next(CExpectedPrompt::PackageDialog, name).answer).value_or(0));
}

std::size_t CScriptedUserInterface::Remaining() const
{
    return m_prompts.size() - m_next;
}

std::vector<CExpectedPrompt> LoadAnswers(const std::string& path, int* screenWidth, int* screenHeight)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error(path + ": cannot be read");
    std::vector<CExpectedPrompt> prompts;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        std::size_t first = text.find('|');
        std::size_t second = first == std::string_view::npos ? first : text.find('|', first + 1);
        auto where = path + ":" + std::to_string(number) + ": ";
        if (second == std::string_view::npos)
            throw std::runtime_error(where + "expected \"kind | text | answer\"");
        std::string_view kind = Trimmed(text.substr(0, first));
        CExpectedPrompt prompt;
        prompt.text = Unicode::Utf8ToUtf16(Trimmed(text.substr(first + 1, second - first - 1)));
        prompt.answer = Unicode::Utf8ToUtf16(Trimmed(text.substr(second + 1)));
        if (kind == "screen-width" || kind == "screen-height") {
            const bool across = kind == "screen-width";
            auto pixels = Number(prompt.answer);
            if (!pixels)
                throw std::runtime_error(where + (across ? "the screen width is not a number" : "the screen height is not a number"));
            if (int* size = across ? screenWidth : screenHeight)
                *size = int(*pixels);
            continue;
        }
        if (kind == "message")
            prompt.kind = CExpectedPrompt::Message;
        else if (kind == "folder")
            prompt.kind = CExpectedPrompt::Folder;
        else if (kind == "dialog")
            prompt.kind = CExpectedPrompt::Dialog;
        else if (kind == "package-dialog")
            prompt.kind = CExpectedPrompt::PackageDialog;
        else
            throw std::runtime_error(where + "unknown kind \"" + std::string(kind) + "\"");
        prompts.push_back(std::move(prompt));
    }
    return prompts;
}

std::shared_ptr<IUserInterface> UserInterface()
{
    std::lock_guard guard(portLock);
    if (!Port())
        Port() = FromEnvironment();
    return Port();
}

void SetUserInterface(std::shared_ptr<IUserInterface> port)
{
    std::lock_guard guard(portLock);
    Port() = std::move(port);
}

} // namespace Installer
