#include "Run.h"

#include "Mime.h"

#include "Condition.h"
#include "Text.h"

#include "Installer/ProductStore.h"
#include "Installer/UserInterface.h"

#include <Unicode/Utf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Installer::Runner {

namespace {

std::string Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

std::string XdgFolder(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    return value && *value == '/' ? value : Home() + "/" + fallback;
}

std::string Number(std::uint32_t value)
{
    return std::to_string(value);
}

} // namespace

CRun::CRun(const CCommandLine& line, CTrace& trace) : m_line(line), m_trace(trace) {}

CRun::~CRun()
{
    UnloadModules();
    if (m_database)
        CloseHandle(m_database);
    if (m_install)
        CloseHandle(m_install);
}

std::u16string CRun::Property(std::u16string_view name) const
{
    std::u16string buffer(256, u'\0');
    std::uint32_t size = 256;
    std::uint32_t status = GetProperty(m_install, name, buffer.data(), &size);
    if (status == MoreData) {
        buffer.assign(size + 1, u'\0');
        size += 1;
        status = GetProperty(m_install, name, buffer.data(), &size);
    }
    return status == Success ? buffer.substr(0, size) : std::u16string();
}

void CRun::SetProperty(std::u16string_view name, std::u16string_view value)
{
    Installer::SetProperty(m_install, name, value);
}

std::vector<CRow> CRun::Rows(const std::string& query, const std::u16string& parameter) const
{
    std::vector<CRow> rows;
    Handle view = 0;
    if (DatabaseOpenView(m_database, std::string_view(query), &view) != Success)
        return rows;
    Handle parameters = 0;
    if (query.find('?') != std::string::npos) {
        parameters = CreateRecord(1);
        RecordSetString(parameters, 1, parameter);
    }
    if (ViewExecute(view, parameters) == Success) {
        for (Handle record = 0; ViewFetch(view, &record) == Success; CloseHandle(record)) {
            CRow row;
            std::uint32_t fields = RecordGetFieldCount(record);
            for (std::uint32_t field = 1; field <= fields; ++field) {
                std::uint32_t size = 0;
                std::u16string text;
                if (RecordGetString(record, field, nullptr, &size) == Success) {
                    text.assign(size + 1, u'\0');
                    size += 1;
                    RecordGetString(record, field, text.data(), &size);
                    text.resize(size);
                }
                row.push_back(text);
            }
            rows.push_back(std::move(row));
        }
    }
    if (parameters)
        CloseHandle(parameters);
    ViewClose(view);
    CloseHandle(view);
    return rows;
}

// "[NAME]" a property, "[#file]" a file's installed path, "[$component]" its
// folder, "[\x]" the character x; an unknown name gives nothing.
std::u16string CRun::Format(std::u16string_view text) const
{
    std::u16string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t close = text[at] == u'[' ? text.find(u']', at + 1) : std::u16string_view::npos;
        if (close == std::u16string_view::npos) {
            out += text[at++];
            continue;
        }
        std::u16string name(text.substr(at + 1, close - at - 1));
        if (name.size() == 2 && name[0] == u'\\') {
            out += name[1];
        } else if (!name.empty() && (name[0] == u'#' || name[0] == u'!')) {
            out += U16(FilePath(name.substr(1)));
        } else if (!name.empty() && name[0] == u'$') {
            auto rows = Rows("SELECT Directory_ FROM Component WHERE Component = ?", name.substr(1));
            if (!rows.empty())
                out += U16(TargetPath(rows[0][0]));
        } else {
            out += Property(name);
        }
        at = close + 1;
    }
    return out;
}

std::optional<bool> CRun::Condition(std::u16string_view condition, EConditionFault* fault) const
{
    CConditionContext context;
    context.property = [this](std::u16string_view name) { return Property(name); };
    context.state = [this](char16_t sign, std::u16string_view name) -> std::optional<int> {
        int installed = 0, action = 0;
        bool feature = sign == u'&' || sign == u'!';
        std::uint32_t status = feature ? GetFeatureState(m_install, name, &installed, &action)
                                       : GetComponentState(m_install, name, &installed, &action);
        if (status != Success)
            return std::nullopt;
        return sign == u'&' || sign == u'$' ? action : installed;
    };
    return EvaluateCondition(condition, context, fault);
}

std::string CRun::TargetPath(const std::u16string& folder) const
{
    return FolderPath(folder, GetTargetPath);
}

std::string CRun::SourcePath(const std::u16string& folder) const
{
    return FolderPath(folder, GetSourcePath);
}

std::string CRun::FolderPath(const std::u16string& folder,
                             std::uint32_t (*get)(Handle, std::u16string_view, char16_t*, std::uint32_t*)) const
{
    std::u16string buffer(4096, u'\0');
    std::uint32_t size = 4096;
    if (get(m_install, folder, buffer.data(), &size) != Success)
        return {};
    return U8(buffer.substr(0, size));
}

std::string CRun::FilePath(const std::u16string& fileKey) const
{
    auto rows = Rows("SELECT Component_, FileName FROM File WHERE File = ?", fileKey);
    if (rows.empty())
        return {};
    auto components = Rows("SELECT Directory_ FROM Component WHERE Component = ?", rows[0][0]);
    if (components.empty())
        return {};
    std::string folder = TargetPath(components[0][0]);
    return folder.empty() ? std::string() : folder + U8(LongName(rows[0][1]));
}

std::pair<int, int> CRun::ComponentStates(const std::u16string& component) const
{
    int installed = StateUnknown, action = StateUnknown;
    GetComponentState(m_install, component, &installed, &action);
    return {installed, action};
}

bool CRun::EndsLocal(const std::u16string& component) const
{
    auto [installed, action] = ComponentStates(component);
    return action == StateLocal || (installed == StateLocal && action == StateUnknown);
}

bool CRun::GoesLocal(const std::u16string& component) const
{
    return ComponentStates(component).second == StateLocal;
}

// ---- Set-up ------------------------------------------------------------------

std::uint32_t CRun::Open()
{
    m_package = m_line.package;
    m_removal = m_line.action == CCommandLine::Remove;
    m_advertise = m_line.action == CCommandLine::Advertise;
    m_admin = m_line.action == CCommandLine::Administrative;
    std::u16string source;
    if (m_removal && !m_package.empty() && m_package.front() == '{') {
        m_productCode = U16(m_package);
        if (!IsProductRegistered(m_productCode))
            return UnknownProduct;
        std::u16string buffer(4096, u'\0');
        std::uint32_t size = 4096;
        if (GetProductInfo(m_productCode, u"LocalPackage", buffer.data(), &size) != Success)
            return UnknownProduct;
        m_package = U8(buffer.substr(0, size));
        size = 4096;
        if (GetProductInfo(m_productCode, u"InstallSource", buffer.data(), &size) == Success)
            source = buffer.substr(0, size);
    }
    std::error_code error;
    if (!fs::is_regular_file(m_package, error))
        return PackageOpenFailed;
    auto properties = m_line.properties;
    if (m_removal)
        properties.emplace_back(u"REMOVE", u"ALL");
    m_transforms = m_line.transforms;
    std::uint32_t status = OpenInstallation(m_package, m_transforms, properties, &m_install);
    if (status == PackageInvalid)
        return PackageOpenFailed;
    if (status != Success)
        return status;
    std::u16string code = Property(u"ProductCode");
    // A later run of an installed product applies the transforms of its installation.
    if (m_transforms.empty() && IsProductRegistered(code))
        if (auto installed = ReadManifest(ProductCacheFolder(code)); installed && !installed->transforms.empty()) {
            CloseHandle(m_install);
            m_install = 0;
            m_transforms = installed->transforms;
            status = OpenInstallation(m_package, m_transforms, properties, &m_install);
            if (status != Success)
                return status == PackageInvalid ? PackageOpenFailed : status;
        }
    m_database = GetActiveDatabase(m_install);
    if (!m_productCode.empty() && code != m_productCode)
        return UnknownProduct;
    m_productCode = code;
    if (m_removal && !IsProductRegistered(m_productCode))
        return UnknownProduct;
    if (!source.empty())
        SetProperty(u"SourceDir", source);
    SetActionDispatcher(m_install, [this](Handle, std::u16string_view action) { return Dispatch(action); });
    return Success;
}

void CRun::SetDefaults()
{
    auto byDefault = [this](std::u16string_view name, const std::string& value) {
        if (Property(name).empty())
            SetProperty(name, U16(value));
    };
    bool machine = m_line.perMachine || Property(u"ALLUSERS") == u"1";
    if (m_line.perMachine)
        SetProperty(u"ALLUSERS", u"1");
    std::error_code error;
    byDefault(u"SourceDir", fs::absolute(m_package, error).parent_path().string() + "/");
    byDefault(u"TARGETDIR", machine ? "/opt" : Home() + "/.local/opt");
    byDefault(u"ProgramMenuFolder",
              machine ? "/usr/local/share/applications" : XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications");
    byDefault(u"DesktopFolder", XdgFolder("XDG_DESKTOP_DIR", "Desktop"));
    // Where programs look for their data and the desktop for icons, as the file types' own place.
    byDefault(u"DataFolder", DataFolder(machine) + "/");
    SetProperty(u"UILevel", U16(std::to_string(m_line.uiLevel)));
    SetProperty(u"CLIENTPROCESSID", m_line.uiLevel > 2 ? U16(std::to_string(getpid())) : u"");
    const char* action = m_removal || m_line.action == CCommandLine::Install ? "INSTALL"
                         : m_advertise                                     ? "ADVERTISE"
                                                                           : "ADMIN";
    SetProperty(u"ACTION", U16(action));
    if (IsProductRegistered(m_productCode))
        SetProperty(u"Installed", u"1");
    // Hidden values are known before anything is traced.
    std::u16string hidden = Property(u"MsiHiddenProperties");
    for (std::size_t at = 0; at <= hidden.size();) {
        std::size_t semicolon = hidden.find(u';', at);
        std::u16string name = hidden.substr(at, semicolon == std::u16string::npos ? std::u16string::npos : semicolon - at);
        if (!name.empty())
            m_trace.Hide(Property(name));
        if (semicolon == std::u16string::npos)
            break;
        at = semicolon + 1;
    }
    std::string cache = ProductCacheFolder(m_productCode);
    if (!cache.empty())
        m_old = ReadManifest(cache);
    // A removal works in the folder the product was installed into, wherever that was chosen.
    if (m_removal && m_old && !m_old->product.installLocation.empty() && Property(u"INSTALLDIR").empty())
        SetProperty(u"INSTALLDIR", m_old->product.installLocation + u"/");
}

std::uint32_t CRun::Execute()
{
    std::uint32_t status = Open();
    if (status != Success) {
        m_trace.Line("Cannot open the package " + m_package + ": " + Number(status));
        return status;
    }
    SetDefaults();
    m_trace.Line("Package: " + m_package);
    if (m_line.uiLevel >= 4)
        status = RunSequence("InstallUISequence");
    if (status == Success)
        status = RunSequence("InstallExecuteSequence");
    if (status == Success && m_inScript) {
        m_trace.Line("The script was never carried out: InstallFinalize is missing");
        status = InstallFailure;
    }
    for (const auto& [name, value] : SessionProperties(m_install))
        m_trace.Line("Property(S): " + U8(name) + " = " + U8(value));
    if (!m_line.dumpFile.empty()) {
        std::map<std::u16string, std::pair<int, int>> features;
        for (const CRow& row : Rows("SELECT Feature FROM Feature")) {
            int installed = 0, action = 0;
            GetFeatureState(m_install, row[0], &installed, &action);
            features[row[0]] = {installed, action};
        }
        auto properties = SessionProperties(m_install);
        WriteDump(m_line.dumpFile, m_trace, {properties.begin(), properties.end()}, features);
    }
    // A dialog cancelled inside an action that went on still ends the run as cancelled,
    // so the exit code says what the log says.
    if (status == Success && m_dialogCancelled)
        status = UserExit;
    if (status == Success && !Property(u"REBOOTREQUIRED").empty())
        status = 3010;
    const std::string product = "Product: " + U8(Property(u"ProductName")) + " -- ";
    const char* what = m_removal ? "Removal" : "Installation";
    m_trace.Line(product + what + (status == Success || status == 3010 ? " completed successfully."
                                   : status == UserExit               ? " cancelled by the user."
                                                                       : " failed."));
    m_trace.Line("Exit code: " + Number(status));
    return status;
}

// ---- Sequences -----------------------------------------------------------------

std::uint32_t CRun::RunSequence(const char* table)
{
    auto rows = Rows(std::string("SELECT Action, Condition, Sequence FROM ") + table);
    std::stable_sort(rows.begin(), rows.end(), [](const CRow& a, const CRow& b) {
        return std::atol(U8(a[2]).c_str()) < std::atol(U8(b[2]).c_str());
    });
    for (const CRow& row : rows) {
        if (std::atol(U8(row[2]).c_str()) <= 0)
            continue;
        EConditionFault fault = EConditionFault::None;
        std::optional<bool> holds = Condition(row[1], &fault);
        if (!holds) {
            const std::string why = fault == EConditionFault::TooDeep
                                        ? " is nested deeper than " + std::to_string(kConditionDepth) + " levels: "
                                        : " is malformed: ";
            m_trace.Line(std::string("The condition of ") + table + " row " + U8(row[0]) + why + U8(row[1]));
            return InstallFailure;
        }
        if (!*holds)
            continue;
        std::uint32_t status = Dispatch(row[0]);
        if (status == UserExit)
            return UserExit;
        if (status != Success)
            return InstallFailure;
    }
    return Success;
}

std::uint32_t CRun::Dispatch(std::u16string_view name)
{
    std::u16string action(name);
    m_trace.Line("Action start: " + U8(action));
    UserInterface()->ActionStarted(m_install, action);
    std::uint32_t status = 0;
    if (auto standard = Standard(action)) {
        status = *standard;
    } else if (auto rows = Rows("SELECT Action, Type, Source, Target FROM CustomAction WHERE Action = ?", action);
               !rows.empty()) {
        status = CustomAction(rows[0]);
    } else if (!Rows("SELECT Dialog FROM Dialog WHERE Dialog = ?", action).empty()) {
        status = UserInterface()->PackageDialog(m_install, action);
        m_dialogCancelled = m_dialogCancelled || status == UserExit;
    } else {
        m_trace.Line("Unknown action: " + U8(action));
        status = InstallFailure;
    }
    m_trace.Line("Action ended: " + U8(action) + ". Return value " + Number(status) + ".");
    return status;
}

std::optional<std::uint32_t> CRun::Standard(const std::u16string& action)
{
    auto inScript = [&](std::function<std::uint32_t()> act) { return Schedule(action, std::move(act)); };
    if (action == u"AppSearch" || action == u"CostInitialize" || action == u"InstallValidate")
        return Success;
    if (action == u"FindRelatedProducts")
        return FindRelatedProducts();
    if (action == u"CostFinalize")
        return Cost(m_install);
    if (action == u"ResolveSource")
        return ResolveSource();
    if (action == u"InstallInitialize") {
        m_inScript = true;
        ComputeManifest();
        return Success;
    }
    if (action == u"InstallFinalize")
        return InstallFinalize();
    if (action == u"InstallFiles")
        return inScript([this] { return InstallFiles(); });
    if (action == u"RemoveFiles")
        return inScript([this] { return RemoveStale(false); });
    if (action == u"RemoveShortcuts")
        return inScript([this] { return RemoveStale(true); });
    if (action == u"CreateShortcuts")
        return inScript([this] { return CreateShortcuts(); });
    if (action == u"WriteRegistryValues")
        return inScript([this] { return WriteRegistryValues(); });
    if (action == u"RemoveRegistryValues")
        return inScript([this] { return RemoveRegistryValues(); });
    if (action == u"RegisterProduct" || action == u"PublishProduct" || action == u"PublishFeatures")
        return inScript([this] { return PublishProduct(); });
    if (action == u"RemoveExistingProducts")
        return inScript([this] { return RemoveExistingProducts(); });
    if (action == u"RegisterMIMEInfo")
        return inScript([this] { return RegisterMime(); });
    if (action == u"UnregisterMIMEInfo")
        return inScript([this] { return UnregisterMime(); });
    return std::nullopt;
}

namespace {

struct CVersion {
    long parts[4] = {0, 0, 0, 0};
};

CVersion ParseVersion(const std::string& text)
{
    CVersion version;
    std::size_t at = 0;
    for (int i = 0; i < 4 && at < text.size(); ++i) {
        version.parts[i] = std::strtol(text.c_str() + at, nullptr, 10);
        std::size_t dot = text.find('.', at);
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return version;
}

int CompareVersions(const std::string& a, const std::string& b)
{
    CVersion x = ParseVersion(a), y = ParseVersion(b);
    for (int i = 0; i < 4; ++i)
        if (x.parts[i] != y.parts[i])
            return x.parts[i] < y.parts[i] ? -1 : 1;
    return 0;
}

} // namespace

// Each Upgrade row: the installed products of its code within its versions
// (minimum inclusive with 0x100, maximum with 0x200), joined by ";".
std::uint32_t CRun::FindRelatedProducts()
{
    for (const CRow& row :
         Rows("SELECT UpgradeCode, VersionMin, VersionMax, Language, Attributes, Remove, ActionProperty FROM Upgrade")) {
        long attributes = std::atol(U8(row[4]).c_str());
        std::u16string found;
        for (const std::u16string& code : RelatedProducts(row[0])) {
            if (code == m_productCode)
                continue;
            std::u16string buffer(256, u'\0');
            std::uint32_t size = 256;
            GetProductInfo(code, u"VersionString", buffer.data(), &size);
            std::string version = U8(buffer.substr(0, size));
            if (!row[1].empty()) {
                int order = CompareVersions(version, U8(row[1]));
                if (order < 0 || (order == 0 && !(attributes & 0x100)))
                    continue;
            }
            if (!row[2].empty()) {
                int order = CompareVersions(version, U8(row[2]));
                if (order > 0 || (order == 0 && !(attributes & 0x200)))
                    continue;
            }
            found += (found.empty() ? u"" : u";") + code;
        }
        if (!found.empty() && !row[6].empty()) {
            std::u16string earlier = Property(row[6]);
            SetProperty(row[6], earlier.empty() ? found : earlier + u";" + found);
        }
    }
    return Success;
}

// The source must be there; a gone one is replaced by a registered source that is.
std::uint32_t CRun::ResolveSource()
{
    std::error_code error;
    if (fs::is_directory(U8(Property(u"SourceDir")), error))
        return Success;
    for (const std::u16string& source : ProductSources(m_productCode))
        if (fs::is_directory(U8(source), error)) {
            SetProperty(u"SourceDir", source);
            return Success;
        }
    m_trace.Line("The installation source " + U8(Property(u"SourceDir")) + " is gone");
    return InstallFailure;
}

} // namespace Installer::Runner
