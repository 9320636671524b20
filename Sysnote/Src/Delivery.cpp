#include "Delivery.h"

#include "SysnoteMessages.h"
#include "SystemQueries.h"

#include "Errors.h"
#include "FileSystem.h"
#include "ResourceModules.h"

#include "Folders/Folders.h"
#include "MfcCore/Path.h"
#include "Unicode/Utf.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;
using NimboObjects::CUnicodeString;

namespace {

int g_mailAvailable = -1;
CStringExt g_savePath = "SYSNOTE.~S~";

// xdg-email returns once the composer has the message; allow for a slow start.
constexpr int kMailTimeoutMs = 60000;

enum : unsigned int { kNoMailSystemString = 61840, kSendFailedString = 61842 };

// A numbered string of the window library from the resource modules.
CUnicodeString WindowString(unsigned int id, const char16_t* fallback)
{
    std::u16string_view text;
    NimboObjects::HINSTANCE module = NimboObjects::FindResourceHandle(id, NimboObjects::RT_STRING);
    if (module && NimboObjects::ModuleString(module, id, text))
        return CUnicodeString(std::u16string(text).c_str());
    return CUnicodeString(fallback);
}

std::string Utf8(const CUnicodeString& text)
{
    return Unicode::Utf16ToUtf8Lenient(text.View());
}

// The failure, and where the archive is now.
void ShowFailure(const CUnicodeString& failure, const CStringExt& kept)
{
    CUnicodeString text = failure;
    if (!kept.IsEmpty())
        text += CUnicodeString(u"\n\n") + MSG_ARCHIVE_KEPT.SubstParam(kept.UnicodeStrLenient());
    NimboObjects::MessageBox(text.Ptr(), Mfc::MB_OK | Mfc::MB_ICONEXCLAMATION);
}

int CacheKind()
{
    for (int kind = 0; kind < Folders::kKindCount; ++kind)
        if (Folders::KindName(kind) == "INTERNET_CACHE")
            return kind;
    return -1;
}

} // namespace

bool IsMailAvailable()
{
    if (g_mailAvailable < 0)
        g_mailAvailable = FindOnPath("xdg-email").empty() ? 0 : 1;
    return g_mailAvailable == 1;
}

void ForgetMailAvailability()
{
    g_mailAvailable = -1;
}

bool IsPlainMailAddress(const CStringExt& address)
{
    const std::string_view text = address.View();
    const std::size_t at = text.find('@');
    if (text.empty() || text[0] == '-' || at == std::string_view::npos || at == 0 || at + 1 == text.size() ||
        text.find('@', at + 1) != std::string_view::npos)
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    return true;
}

CStringExt KeptArchiveFolder()
{
    const std::string cache = Folders::SpecialFolder(CacheKind());
    if (cache.empty())
        return {};
    return CStringExt(std::string_view(Mfc::FromNativePath(cache + "/Quorvel/Sysnote/")));
}

CStringExt KeepArchive(const CStringExt& archivePath)
{
    const CStringExt folder = KeptArchiveFolder();
    if (folder.IsEmpty())
        return {};
    std::error_code error;
    const std::filesystem::path native = Mfc::NativePath(folder.View());
    std::filesystem::create_directories(native, error);
    // The archive is the user's alone.
    std::filesystem::permissions(native, std::filesystem::perms::owner_all, error);
    const CStringExt kept = FileSystem::Merge(folder, FileSystem::GetNameExt(archivePath));
    try {
        FileSystem::RemoveIgnoreErrors(kept);
        FileSystem::Move(kept, archivePath);
    } catch (Mfc::CException* e) {
        e->Delete();
        return {};
    }
    return kept;
}

EMailResult SendReportMail(const CReportState& state, const CStringExt& archivePath)
{
    if (archivePath.IsEmpty())
        NIMBO_INTERNAL_ERROR();
    const std::string program = FindOnPath("xdg-email");
    if (program.empty()) {
        ShowFailure(WindowString(kNoMailSystemString, u"Unable to load mail system support."), KeepArchive(archivePath));
        return EMailResult::NoMailSystem;
    }
    CStringExt address = state.mailAddress;
    if (address.GetLength() >= 5 && address.Left(5).CompareNoCase("SMTP:") == 0)
        address = address.Mid(5);
    // The composer reads the attachment later, so it must outlive this call.
    const CStringExt kept = KeepArchive(archivePath);
    const CUnicodeString failed = WindowString(kSendFailedString, u"Send Mail failed to send message.");
    if (kept.IsEmpty() || !IsPlainMailAddress(address)) {
        ShowFailure(failed, kept);
        return EMailResult::Failed;
    }
    const std::vector<std::string> arguments = {
        "--utf8", "--subject", Utf8(MSG_SUBJ_MAIL.UnicodeStr()), "--body", Utf8(MSG_BODY_MAIL.UnicodeStr()),
        "--attach", Mfc::NativePath(kept.View()), Mfc::NativePath(address.View())};
    const CProcessResult run = RunBounded(program, arguments, kMailTimeoutMs, false);
    if (!run.started || run.exitCode != 0) {
        ShowFailure(failed, kept);
        return EMailResult::Failed;
    }
    return EMailResult::Sent;
}

bool SaveReportAs(const CStringExt& archivePath, const CStringExt& target)
{
    if (target.IsEmpty()) {
        FileSystem::RemoveIgnoreErrors(archivePath);
        return true;
    }
    try {
        FileSystem::RemoveIgnoreErrors(target);
        FileSystem::Move(target, archivePath);
    } catch (Mfc::CException* e) {
        CStringExt reason = NimboObjects::GetExceptionText(e);
        e->Delete();
        ShowFailure(reason.UnicodeStrLenient(), KeepArchive(archivePath));
        return false;
    }
    g_savePath = target;
    return true;
}

CStringExt ProposedSavePath()
{
    return g_savePath;
}

} // namespace Sysnote
