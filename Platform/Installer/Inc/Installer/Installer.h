// The installer engine: the package database, the installation session and
// the installed-product store, reached through one call per engine function.
//
// Every call keeps the engine's conventions so that callers' retry loops stay
// real: texts go out into the caller's buffer of *size UTF-16 units; a text
// that does not fit answers MoreData with *size set to its length (without
// the terminator) and the buffer holding as much as fits, terminated; on
// success *size is the length written. A null buffer only asks for the length.
// Handles are 32-bit, 0 is none; every handle is closed with CloseHandle.
// Each call stands for the engine function of the same name with the prefix
// "Msi" (and "W" where it takes text): GetProperty for MsiGetPropertyW,
// DatabaseOpenView for MsiDatabaseOpenViewW and, with an 8-bit query,
// MsiDatabaseOpenViewA. OpenInstallation, OpenDeferredContext, Cost and
// SetActionDispatcher are what the package runner does around them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Installer {

using Handle = std::uint32_t;

// Status numbers as the engine answers them.
enum : std::uint32_t {
    Success = 0,
    InvalidHandle = 6,
    InvalidParameter = 87,
    MoreData = 234,
    NoMoreItems = 259,
    UserExit = 1602,
    InstallFailure = 1603,
    UnknownProduct = 1605,
    UnknownFeature = 1606,
    UnknownComponent = 1607,
    UnknownProperty = 1608,
    BadQuerySyntax = 1615,
    PackageOpenFailed = 1619,
    PackageInvalid = 1620,
    TransformFailure = 1624,
    FunctionFailed = 1627,
};

// Feature and component states.
enum EInstallState : int {
    StateBadConfig = -6,
    StateIncomplete = -5,
    StateSourceAbsent = -4,
    StateMoreData = -3,
    StateInvalidArg = -2,
    StateUnknown = -1,
    StateBroken = 0,
    StateAdvertised = 1,
    StateAbsent = 2,
    StateLocal = 3,
    StateSource = 4,
    StateDefault = 5,
};

// Run modes that GetMode answers.
enum ERunMode : int {
    ModeMaintenance = 2,
    ModeScheduled = 16,
    ModeRollback = 17,
    ModeCommit = 18,
};

// Message kinds of ProcessMessage, in the top byte; the low bits are message-box flags.
enum : std::uint32_t {
    MessageFatalExit = 0x00000000,
    MessageError = 0x01000000,
    MessageWarning = 0x02000000,
    MessageUser = 0x03000000,
    MessageInfo = 0x04000000,
};

// An integer field that holds nothing.
constexpr int NullInteger = int(0x80000000u);

// ---- Opening ----------------------------------------------------------------

// An installation of a package ("*.msi") with transforms ("*.mst") applied in
// order and properties set over the Property table. Answers PackageOpenFailed
// for a file that cannot be read, PackageInvalid for one that is not a
// package, TransformFailure for a transform that cannot be applied.
std::uint32_t OpenInstallation(const std::string& packagePath, const std::vector<std::string>& transforms,
                               const std::vector<std::pair<std::u16string, std::u16string>>& properties,
                               Handle* install);
// A deferred (ModeScheduled), rollback or commit context: it reads only the
// property CustomActionData and refuses every change.
std::uint32_t OpenDeferredContext(ERunMode mode, std::u16string_view customActionData, Handle* install);
// A package or transform opened for reading its tables.
std::uint32_t OpenDatabase(const std::string& path, Handle* database);
std::uint32_t CloseHandle(Handle handle);

// What DoAction hands on: the runner's sequences and custom actions.
using ActionDispatcher = std::function<std::uint32_t(Handle install, std::u16string_view action)>;
std::uint32_t SetActionDispatcher(Handle install, ActionDispatcher dispatcher);

// Every property of an installation with its value, by name: what the
// runner's trace and dump show at the end of a run.
std::vector<std::pair<std::u16string, std::u16string>> SessionProperties(Handle install);

// Resolves the Directory table into target paths (each key becomes a
// property holding its path) and the action states of features and
// components from Level, INSTALLLEVEL, ADDLOCAL and REMOVE.
std::uint32_t Cost(Handle install);

// ---- Session ---------------------------------------------------------------

std::uint32_t GetProperty(Handle install, std::u16string_view name, char16_t* buffer, std::uint32_t* size);
// An empty value removes the property.
std::uint32_t SetProperty(Handle install, std::u16string_view name, std::u16string_view value);
bool GetMode(Handle install, ERunMode mode);
// Paths end with "/".
std::uint32_t GetTargetPath(Handle install, std::u16string_view folder, char16_t* buffer, std::uint32_t* size);
std::uint32_t SetTargetPath(Handle install, std::u16string_view folder, std::u16string_view path);
std::uint32_t GetSourcePath(Handle install, std::u16string_view folder, char16_t* buffer, std::uint32_t* size);
std::uint32_t GetFeatureState(Handle install, std::u16string_view feature, int* installed, int* action);
std::uint32_t SetFeatureState(Handle install, std::u16string_view feature, int state);
std::uint32_t GetComponentState(Handle install, std::u16string_view component, int* installed, int* action);
std::uint32_t SetComponentState(Handle install, std::u16string_view component, int state);
std::uint32_t DoAction(Handle install, std::u16string_view action);
// Errors, warnings and user messages go to the user-interface port as a box
// and answer its result; other kinds answer 0.
int ProcessMessage(Handle install, std::uint32_t kind, Handle record);
// Field 0 is the template: "[1]" takes field 1 (a number past the fields
// gives nothing), "[NAME]" the property.
std::uint32_t FormatRecord(Handle install, Handle record, char16_t* buffer, std::uint32_t* size);
// 0 for a deferred context, which has no database.
Handle GetActiveDatabase(Handle install);

// ---- Views and records -------------------------------------------------------

// SELECT columns FROM table [WHERE column = 'literal' | number | ? [AND ...]],
// names as the tables spell them, with or without backquotes; anything else
// is BadQuerySyntax. Rows come in the order they were added to the package.
std::uint32_t DatabaseOpenView(Handle database, std::u16string_view query, Handle* view);
std::uint32_t DatabaseOpenView(Handle database, std::string_view query, Handle* view);
// Each "?" takes the next field of parameters, from field 1; 0 for none.
std::uint32_t ViewExecute(Handle view, Handle parameters);
std::uint32_t ViewFetch(Handle view, Handle* record);
std::uint32_t ViewClose(Handle view);

Handle CreateRecord(std::uint32_t fields);
std::uint32_t RecordGetFieldCount(Handle record); // 0xFFFFFFFF for a bad handle
bool RecordIsNull(Handle record, std::uint32_t field);
std::uint32_t RecordDataSize(Handle record, std::uint32_t field);
std::uint32_t RecordSetString(Handle record, std::uint32_t field, std::u16string_view text);
std::uint32_t RecordSetInteger(Handle record, std::uint32_t field, int value);
std::uint32_t RecordGetString(Handle record, std::uint32_t field, char16_t* buffer, std::uint32_t* size);
int RecordGetInteger(Handle record, std::uint32_t field); // NullInteger when not a number
// Reads the next *size bytes of a stream field; *size becomes the count read,
// 0 at the end. A null buffer asks for the bytes left.
std::uint32_t RecordReadStream(Handle record, std::uint32_t field, char* buffer, std::uint32_t* size);

// ---- Installed products -------------------------------------------------------

// buffer of at least 39 units.
std::uint32_t EnumProducts(std::uint32_t index, char16_t* buffer, std::uint32_t bufferSize);
// Feature and parent buffers of at least 39 units each.
std::uint32_t EnumFeatures(std::u16string_view product, std::uint32_t index, char16_t* feature,
                           std::uint32_t featureSize, char16_t* parent, std::uint32_t parentSize);
int QueryFeatureState(std::u16string_view product, std::u16string_view feature);
// "ProductName", "VersionString", "InstallLocation", "LocalPackage", "InstallSource".
std::uint32_t GetProductInfo(std::u16string_view product, std::u16string_view property, char16_t* buffer,
                             std::uint32_t* size);
// StateLocal with the key path, StateMoreData with *size the length needed,
// StateUnknown for a component the product does not have.
int GetComponentPath(std::u16string_view product, std::u16string_view component, char16_t* buffer,
                     std::uint32_t* size);
std::uint32_t SourceListAddSource(std::u16string_view product, std::u16string_view user, std::uint32_t reserved,
                                  std::u16string_view source);
std::uint32_t SourceListEnumSources(std::u16string_view product, std::uint32_t index, char16_t* buffer,
                                    std::uint32_t* size);

} // namespace Installer

// The engine's version, asked by name: a record of five 32-bit fields (size,
// major, minor, build, platform) whose size field the caller sets to 20.
extern "C" std::int32_t DllGetVersion(void* info);
