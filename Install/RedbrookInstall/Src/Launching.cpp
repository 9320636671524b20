// The product-family installer's command line, starting a program of the
// package and the product type of an installed product.
#include "Frame.h"
#include "Msi.h"
#include "MsiDatabase.h"
#include "MsiLog.h"
#include "SetComLines.h"
#include "SetupHelper.h"

#include <Exceptions.h>
#include <FileSystem.h>
#include <String.h>

#include <openssl/evp.h>

#include <fstream>

namespace {

using U = NObj::CUnicodeString;

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr int kLocal = 3;
const char16_t* const kTypeNames[] = {u"LOCAL", u"CLIENT", u"SERVER", u"CLIENTSERVER"};

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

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

} // namespace

namespace SetComLines {

void Quote(U& text)
{
    if (text.IsEmpty() || text[0] != u'"')
        text = U(u"\"").Append(text);
    if (text.Length() < 2 || text[text.Length() - 1] != u'"')
        text.Append(u"\"");
}

void AppendSwitch(U& commandLine, const U& name, const U& value)
{
    if (name.IsEmpty())
        NObj::GenerateInternalError(NObj::ieAssert, u"", u"SetComLines", __LINE__, 0);
    commandLine.Append(u" /").Append(name);
    if (value.IsEmpty())
        return;
    U quoted = value;
    Quote(quoted);
    commandLine.Append(u":").Append(quoted);
}

int GetProductType(Installer::Handle install)
{
    U type = Msi::GetProperty(install, U(u"PRTYPE"));
    for (int i = 0; i < 4; ++i)
        if (type.CompareNoCase(kTypeNames[i]) == 0)
            return i;
    Fail();
    return -1;
}

void SetProductTypeProperty(Installer::Handle install, int type)
{
    if (type < 0 || type > 3)
        Fail();
    Msi::SetProperty(install, U(u"PRTYPE"), U(kTypeNames[type]));
}

} // namespace SetComLines

REDBROOK_ACTION(SetRedbrookInstallComLine, Msi::ENameLine::Paragraph)
{
    int type = SetComLines::GetProductType(install);
    Log().Write("SetRedbrookInstallComLine - prType = ").Write("\r\n\r\n");
    Log().Write("SetRedbrookInstallComLine - prType = ").Write(U(kTypeNames[type])).Write("\r\n\r\n");
    U commandLine;
    if (type != Setup::ptServer)
        SetComLines::AppendSwitch(commandLine, U(u"install"), U());
    if (type == Setup::ptClient)
        Log().Write(commandLine).Write("\r\n\r\n");
    Msi::SetProperty(install, U(u"REDBROOKINSTALLCOMLINE"), commandLine);
    return 0;
}

REDBROOK_ACTION(Launch, Msi::ENameLine::Paragraph)
{
    U folder = Msi::GetProperty(install, U(u"LaunchSourceDir"));
    U name = Msi::GetProperty(install, U(u"LaunchExeName"));
    if (folder.IsEmpty() || name.IsEmpty())
        Fail();
    U parameters = Msi::GetProperty(install, U(u"LaunchComLine"));
    U program = NObj::FileSystem::Merge(folder, name);
    bool notStarted = true;
    if (IsTrustedProgram(install, program))
        notStarted = Setup::RunCommand({program, parameters, {}}, true); // true: it did not start
    Log().Write("Launch").Write("\r\n\r\n").Write(parameters).Write("\r\n\r\n");
    if (notStarted) {
        Log().Write("Launch ret= ").Write(1).Write("\r\n\r\n");
        return 1603;
    }
    return 0;
}

// The package names its server-side marker feature in PRTYPE_SERVER_FEATURE.
REDBROOK_ACTION(SetPrTypeInstalled, Msi::ENameLine::Paragraph)
{
    if (!Msi::IsPropertySet(install, U(u"Installed")))
        Fail();
    int markerInstalled = 0, markerAction = 0, hiddenInstalled = 0, hiddenAction = 0;
    Msi::GetFeatureState(install, Msi::GetProperty(install, U(u"PRTYPE_SERVER_FEATURE")), markerInstalled, markerAction);
    Msi::GetFeatureState(install, U(u"NotVisible"), hiddenInstalled, hiddenAction);
    if (markerInstalled != kLocal)
        SetComLines::SetProductTypeProperty(install, Setup::ptClient);
    else
        SetComLines::SetProductTypeProperty(install, hiddenInstalled == kLocal ? Setup::ptLocal : Setup::ptServer);
    return 0;
}
