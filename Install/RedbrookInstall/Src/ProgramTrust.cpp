// Programs from a network folder count as downloads: they run only with
// the digest the package lists for them.
#include "Msi.h"
#include "MsiDatabase.h"
#include "SetupHelper.h"

#include <FileSystem.h>

#include <openssl/evp.h>

#include <cctype>
#include <fstream>
#include <string>

namespace Setup {

namespace {

using U = NObj::CUnicodeString;

// The SHA-256 digest of the file in lower-case hexadecimal; empty when it cannot be read.
std::string FileDigest(const U& path)
{
    std::ifstream in(static_cast<const char*>(NObj::FileSystem::SystemPath(path).CreateString(65001)), std::ios::binary);
    if (!in)
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        EVP_DigestUpdate(context, buffer, std::size_t(in.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i)
        text += std::string{hex[digest[i] >> 4], hex[digest[i] & 15]};
    return text;
}

} // namespace

// A program on a network folder counts as downloaded: it runs only when the
// package's ProgramHash table lists its file name with its digest.
bool IsTrustedProgram(Installer::Handle install, const U& program)
{
    Setup::CFolderPath folder;
    folder.Set(program);
    if (!folder.IsRemote())
        return true;
    Msi::CMsiDatabase database;
    database.OpenActive(install);
    Installer::Handle view = 0;
    if (Installer::DatabaseOpenView(database.Handle(), std::string_view("SELECT `Hash` FROM `ProgramHash` WHERE `File`=?"),
                                    &view) != 0)
        return false; // the package has no such table
    Msi::CMsiHandle viewHandle(view);
    Msi::CMsiHandle parameters(Installer::CreateRecord(1));
    Msi::RecordSetString(parameters, 1, NObj::FileSystem::GetNameExt(program));
    Installer::Handle row = 0;
    if (Installer::ViewExecute(view, parameters) != 0 || Installer::ViewFetch(view, &row) != 0)
        return false;
    Msi::CMsiHandle rowHandle(row);
    char16_t hash[129] = {};
    std::uint32_t size = 128;
    if (Installer::RecordGetString(row, 1, hash, &size) != 0)
        return false;
    std::string listed = static_cast<const char*>(U(hash).CreateString(65001));
    for (char& c : listed)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string actual = FileDigest(program);
    return !actual.empty() && listed == actual;
}

} // namespace Setup
