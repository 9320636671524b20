// The installation session: properties, modes, paths, feature and component
// states, actions and messages.
#include "Engine.h"
#include "Installer/ProductStore.h"
#include "Installer/UserInterface.h"

#include <Unicode/Utf.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

namespace Installer {

namespace {

std::shared_ptr<CSession> Session(Handle install)
{
    return Find<CSession>(install);
}

std::u16string Property(const CSession& session, const std::u16string& name)
{
    auto found = session.properties.find(name);
    return found == session.properties.end() ? std::u16string() : found->second;
}

std::u16string WithSlash(std::u16string path)
{
    if (path.empty() || path.back() != u'/')
        path += u'/';
    return path;
}

struct CDirectory {
    std::u16string parent, target, source;
};

std::map<std::u16string, CDirectory> Directories(CDatabase& database)
{
    std::map<std::u16string, CDirectory> directories;
    for (const CRecord& row : SelectAll(database, "SELECT Directory, Directory_Parent, DefaultDir FROM Directory")) {
        std::u16string_view name = row.fields[3].text;
        std::size_t bar = name.find(u'|');
        CDirectory directory{row.fields[2].text, std::u16string(name.substr(0, bar)),
                             std::u16string(bar == std::u16string_view::npos ? name : name.substr(bar + 1))};
        directories.emplace(row.fields[1].text, std::move(directory));
    }
    return directories;
}

// A folder's path: the override or property of its own name where one is
// set, else its parent's path and its own name ("." adds none). Nothing for
// an unknown folder, a root without a path or a loop.
std::optional<std::u16string> ResolvePath(const CSession& session, const std::map<std::u16string, CDirectory>& directories,
                                          const std::u16string& folder, bool target, std::size_t depth = 0)
{
    auto found = directories.find(folder);
    if (found == directories.end() || depth > directories.size())
        return std::nullopt;
    if (target) {
        if (auto set = session.targetPaths.find(folder); set != session.targetPaths.end())
            return set->second;
        if (std::u16string value = Property(session, folder); !value.empty())
            return WithSlash(value);
    }
    const CDirectory& directory = found->second;
    const std::u16string& name = target ? directory.target : directory.source;
    if (directory.parent.empty() || directory.parent == folder) {
        std::u16string root = target ? std::u16string() : Property(session, u"SourceDir");
        if (root.empty() && !target)
            root = Unicode::Utf8ToUtf16(session.packageFolder);
        if (root.empty())
            return std::nullopt;
        return WithSlash(root);
    }
    auto parent = ResolvePath(session, directories, directory.parent, target, depth + 1);
    if (!parent)
        return std::nullopt;
    return name.empty() || name == u"." ? *parent : WithSlash(*parent + name);
}

std::uint32_t PathOut(Handle install, std::u16string_view folder, char16_t* buffer, std::uint32_t* size, bool target)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred || folder.empty())
        return session->deferred ? FunctionFailed : InvalidParameter;
    std::lock_guard guard(session->lock);
    auto path = ResolvePath(*session, Directories(*session->database), std::u16string(folder), target);
    if (!path)
        return FunctionFailed;
    return CopyOut(*path, buffer, size);
}

std::set<std::u16string> ListOf(const std::u16string& text)
{
    std::set<std::u16string> items;
    std::size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        std::size_t comma = text.find(u',', at);
        std::u16string item = text.substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at);
        if (!item.empty())
            items.insert(item);
        if (comma == std::u16string::npos)
            break;
        at = comma + 1;
    }
    return items;
}

bool Listed(const std::set<std::u16string>& list, const std::u16string& name)
{
    return list.contains(u"ALL") || list.contains(name);
}

bool EndsLocal(const CStates& states)
{
    return states.action == StateLocal || (states.installed == StateLocal && states.action == StateUnknown);
}

std::uint32_t SetState(std::map<std::u16string, CStates>& states, std::u16string_view name, int state,
                       std::uint32_t unknown)
{
    auto found = states.find(std::u16string(name));
    if (found == states.end())
        return unknown;
    if (state < StateAdvertised || state > StateDefault)
        return InvalidParameter;
    found->second.action = state == StateDefault ? StateLocal : state;
    return Success;
}

// Replaces "[1]" by fields and "[NAME]" by properties; "[\x]" is x.
std::u16string Format(const CSession* session, const CRecord& record)
{
    const CField& pattern = record.fields[0];
    auto fieldText = [&](std::size_t index) -> std::u16string {
        if (index >= record.fields.size())
            return {};
        const CField& field = record.fields[index];
        if (field.kind == CField::Integer) {
            std::string digits = std::to_string(field.integer);
            return std::u16string(digits.begin(), digits.end());
        }
        return field.kind == CField::Text ? field.text : std::u16string();
    };
    if (pattern.kind != CField::Text) {
        std::u16string text;
        for (std::size_t i = 1; i < record.fields.size(); ++i) {
            std::string number = std::to_string(i) + ": ";
            text += std::u16string(number.begin(), number.end()) + fieldText(i) + u" ";
        }
        return text;
    }
    const std::u16string& text = pattern.text;
    std::u16string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t close = text[at] == u'[' ? text.find(u']', at + 1) : std::u16string::npos;
        if (close == std::u16string::npos) {
            out += text[at++];
            continue;
        }
        std::u16string name = text.substr(at + 1, close - at - 1);
        if (name.size() == 2 && name[0] == u'\\') {
            out += name[1];
        } else if (!name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
            // A number past every field (however long) gives nothing.
            const std::string digits = Unicode::Utf16ToUtf8Lenient(name);
            std::size_t index = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            out += error == std::errc() ? fieldText(index) : std::u16string();
        } else if (session && !session->deferred && !name.empty()) {
            out += Property(*session, name);
        }
        at = close + 1;
    }
    return out;
}

} // namespace

std::uint32_t OpenInstallation(const std::string& packagePath, const std::vector<std::string>& transforms,
                               const std::vector<std::pair<std::u16string, std::u16string>>& properties,
                               Handle* install)
{
    if (!install)
        return InvalidParameter;
    *install = 0;
    auto session = std::make_shared<CSession>();
    std::string kind;
    std::uint32_t status = LoadDatabase(packagePath, session->database, &kind);
    if (status == Success && kind != "package")
        status = PackageInvalid;
    if (status != Success)
        return status;
    for (const std::string& transform : transforms)
        if (ApplyTransform(*session->database, transform) != Success)
            return TransformFailure;
    std::error_code error;
    session->packageFolder = std::filesystem::absolute(packagePath, error).parent_path().string();
    for (const CRecord& row : SelectAll(*session->database, "SELECT Property, Value FROM Property"))
        if (!row.fields[2].text.empty())
            session->properties[row.fields[1].text] = row.fields[2].text;
    for (const auto& [name, value] : properties) {
        if (value.empty())
            session->properties.erase(name);
        else
            session->properties[name] = value;
    }
    std::u16string product = Property(*session, u"ProductCode");
    bool registered = IsProductRegistered(product);
    for (const CRecord& row : SelectAll(*session->database, "SELECT Feature FROM Feature")) {
        CStates states;
        if (registered) {
            int state = QueryFeatureState(product, row.fields[1].text);
            states.installed = state == StateUnknown ? StateAbsent : state;
        }
        session->features[row.fields[1].text] = states;
    }
    for (const CRecord& row : SelectAll(*session->database, "SELECT Component, ComponentId FROM Component")) {
        CStates states;
        if (registered && GetComponentPath(product, row.fields[2].text, nullptr, nullptr) == StateLocal)
            states.installed = StateLocal;
        session->components[row.fields[1].text] = states;
    }
    *install = AddHandle(session);
    return Success;
}

std::uint32_t OpenDeferredContext(ERunMode mode, std::u16string_view customActionData, Handle* install)
{
    if (!install)
        return InvalidParameter;
    *install = 0;
    if (mode != ModeScheduled && mode != ModeRollback && mode != ModeCommit)
        return InvalidParameter;
    auto session = std::make_shared<CSession>();
    session->deferred = true;
    session->deferredMode = mode;
    session->customActionData = customActionData;
    *install = AddHandle(session);
    return Success;
}

std::uint32_t SetActionDispatcher(Handle install, ActionDispatcher dispatcher)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    std::lock_guard guard(session->lock);
    session->dispatcher = std::move(dispatcher);
    return Success;
}

std::vector<std::pair<std::u16string, std::u16string>> SessionProperties(Handle install)
{
    auto session = Session(install);
    if (!session)
        return {};
    std::lock_guard guard(session->lock);
    if (session->deferred)
        return {};
    return {session->properties.begin(), session->properties.end()};
}

std::uint32_t Cost(Handle install)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred)
        return FunctionFailed;
    std::lock_guard guard(session->lock);
    CDatabase& database = *session->database;
    auto directories = Directories(database);
    std::map<std::u16string, std::u16string> resolved;
    for (const auto& [name, directory] : directories) {
        auto path = ResolvePath(*session, directories, name, true);
        if (!path)
            return FunctionFailed;
        resolved[name] = *path;
    }
    for (const auto& [name, path] : resolved) {
        session->targetPaths[name] = path;
        session->properties[name] = path;
    }
    session->costed = true;

    long level = 1;
    if (std::u16string text = Property(*session, u"INSTALLLEVEL"); !text.empty())
        level = std::strtol(Unicode::Utf16ToUtf8Lenient(text).c_str(), nullptr, 10);
    bool maintenance = !Property(*session, u"Installed").empty();
    auto add = ListOf(Property(*session, u"ADDLOCAL"));
    auto remove = ListOf(Property(*session, u"REMOVE"));
    for (const CRecord& row : SelectAll(database, "SELECT Feature, Level FROM Feature")) {
        CStates& states = session->features[row.fields[1].text];
        int featureLevel = row.fields[2].kind == CField::Integer ? row.fields[2].integer : 0;
        if (Listed(remove, row.fields[1].text))
            states.action = states.installed == StateAbsent ? StateUnknown : StateAbsent;
        else if (Listed(add, row.fields[1].text))
            states.action = states.installed == StateLocal ? StateUnknown : StateLocal;
        else if (!maintenance && states.installed != StateLocal && featureLevel > 0 && featureLevel <= level)
            states.action = StateLocal;
        else
            states.action = StateUnknown;
    }
    std::set<std::u16string> local;
    for (const CRecord& row : SelectAll(database, "SELECT Feature_, Component_ FROM FeatureComponents")) {
        auto feature = session->features.find(row.fields[1].text);
        if (feature != session->features.end() && EndsLocal(feature->second))
            local.insert(row.fields[2].text);
    }
    for (auto& [name, states] : session->components) {
        if (local.contains(name))
            states.action = states.installed == StateLocal ? StateUnknown : StateLocal;
        else
            states.action = states.installed == StateLocal ? StateAbsent : StateUnknown;
    }
    return Success;
}

std::uint32_t GetProperty(Handle install, std::u16string_view name, char16_t* buffer, std::uint32_t* size)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    std::lock_guard guard(session->lock);
    if (session->deferred) {
        if (name != u"CustomActionData")
            return FunctionFailed;
        return CopyOut(session->customActionData, buffer, size);
    }
    return CopyOut(Property(*session, std::u16string(name)), buffer, size);
}

std::uint32_t SetProperty(Handle install, std::u16string_view name, std::u16string_view value)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred)
        return FunctionFailed;
    if (name.empty())
        return InvalidParameter;
    std::lock_guard guard(session->lock);
    if (value.empty())
        session->properties.erase(std::u16string(name));
    else
        session->properties[std::u16string(name)] = value;
    return Success;
}

bool GetMode(Handle install, ERunMode mode)
{
    auto session = Session(install);
    if (!session)
        return false;
    std::lock_guard guard(session->lock);
    if (mode == ModeMaintenance)
        return !session->deferred && !Property(*session, u"Installed").empty();
    return session->deferred && session->deferredMode == mode;
}

std::uint32_t GetTargetPath(Handle install, std::u16string_view folder, char16_t* buffer, std::uint32_t* size)
{
    return PathOut(install, folder, buffer, size, true);
}

std::uint32_t GetSourcePath(Handle install, std::u16string_view folder, char16_t* buffer, std::uint32_t* size)
{
    return PathOut(install, folder, buffer, size, false);
}

std::uint32_t SetTargetPath(Handle install, std::u16string_view folder, std::u16string_view path)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred)
        return FunctionFailed;
    if (path.empty() || path.front() != u'/')
        return InvalidParameter;
    std::lock_guard guard(session->lock);
    auto directories = Directories(*session->database);
    std::u16string moved(folder);
    if (!directories.contains(moved))
        return FunctionFailed;
    // The folders below the moved one move with it.
    auto below = [&](std::u16string name) {
        for (std::size_t depth = 0; depth <= directories.size(); ++depth) {
            const std::u16string& parent = directories[name].parent;
            if (parent.empty() || parent == name)
                return false;
            if (parent == moved)
                return true;
            name = parent;
        }
        return false;
    };
    std::vector<std::u16string> children;
    for (const auto& [name, directory] : directories)
        if (below(name))
            children.push_back(name);
    for (const std::u16string& child : children)
        session->targetPaths.erase(child);
    std::u16string value = WithSlash(std::u16string(path));
    session->targetPaths[moved] = value;
    session->properties[moved] = value;
    if (session->costed)
        for (const std::u16string& child : children) {
            session->properties.erase(child);
            if (auto resolved = ResolvePath(*session, directories, child, true)) {
                session->targetPaths[child] = *resolved;
                session->properties[child] = *resolved;
            }
        }
    return Success;
}

std::uint32_t GetFeatureState(Handle install, std::u16string_view feature, int* installed, int* action)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred)
        return FunctionFailed;
    if (!installed || !action)
        return InvalidParameter;
    std::lock_guard guard(session->lock);
    auto found = session->features.find(std::u16string(feature));
    if (found == session->features.end())
        return UnknownFeature;
    *installed = found->second.installed;
    *action = found->second.action;
    return Success;
}

std::uint32_t SetFeatureState(Handle install, std::u16string_view feature, int state)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred)
        return FunctionFailed;
    std::lock_guard guard(session->lock);
    return SetState(session->features, feature, state, UnknownFeature);
}

std::uint32_t GetComponentState(Handle install, std::u16string_view component, int* installed, int* action)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred)
        return FunctionFailed;
    if (!installed || !action)
        return InvalidParameter;
    std::lock_guard guard(session->lock);
    auto found = session->components.find(std::u16string(component));
    if (found == session->components.end())
        return UnknownComponent;
    *installed = found->second.installed;
    *action = found->second.action;
    return Success;
}

std::uint32_t SetComponentState(Handle install, std::u16string_view component, int state)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred)
        return FunctionFailed;
    std::lock_guard guard(session->lock);
    return SetState(session->components, component, state, UnknownComponent);
}

std::uint32_t DoAction(Handle install, std::u16string_view action)
{
    auto session = Session(install);
    if (!session)
        return InvalidHandle;
    if (session->deferred || action.empty())
        return session->deferred ? FunctionFailed : InvalidParameter;
    ActionDispatcher dispatcher;
    {
        std::lock_guard guard(session->lock);
        dispatcher = session->dispatcher;
    }
    // The dispatcher calls back into the session, so no lock is held here.
    if (dispatcher)
        return dispatcher(install, action);
    if (SelectAll(*session->database, "SELECT Dialog FROM Dialog WHERE Dialog = ?", {std::u16string(action)}).empty())
        return FunctionFailed;
    return UserInterface()->PackageDialog(install, action);
}

std::uint32_t FormatRecord(Handle install, Handle record, char16_t* buffer, std::uint32_t* size)
{
    auto session = install ? Session(install) : nullptr;
    auto found = Find<CRecord>(record);
    if ((install && !session) || !found)
        return InvalidHandle;
    if (!session)
        return CopyOut(Format(nullptr, *found), buffer, size);
    std::lock_guard guard(session->lock);
    return CopyOut(Format(session.get(), *found), buffer, size);
}

int ProcessMessage(Handle install, std::uint32_t kind, Handle record)
{
    auto session = Session(install);
    auto found = Find<CRecord>(record);
    if (!session || !found)
        return -1;
    std::u16string text, caption;
    {
        std::lock_guard guard(session->lock);
        text = Format(session.get(), *found);
        if (!session->deferred)
            caption = Property(*session, u"ProductName");
    }
    std::uint32_t type = kind & 0xFF000000u;
    if (type != MessageFatalExit && type != MessageError && type != MessageWarning && type != MessageUser)
        return 0;
    return UserInterface()->MessageBox(0, text, caption, kind & 0x00FFFFFFu);
}

Handle GetActiveDatabase(Handle install)
{
    auto session = Session(install);
    if (!session || !session->database)
        return 0;
    return AddHandle(session->database);
}

} // namespace Installer
