// The server component of the product family: its set-up interface, as the
// installation's server actions call it. Every method returns an HRESULT;
// `result` is non-zero when the operation succeeded. Text outputs arrive
// pre-sized by the caller (256 characters) and are replaced whole.
#pragma once

#include <cstdint>
#include <string>

class IServerSetup {
public:
    virtual ~IServerSetup() = default;
    virtual std::int32_t CreateNewDatabase(const std::u16string& logFile, const std::u16string& computerName,
                                           const std::u16string& databaseName, std::int32_t language,
                                           const std::u16string& serverFolder, const std::u16string& fileServerPath,
                                           const std::u16string& templateFolder, std::u16string& errorText,
                                           std::int16_t& result) = 0;
    virtual std::int32_t RegistrationWorkstation(const std::u16string& logFile, std::int32_t language,
                                                 const std::u16string& computerName, const std::u16string& installFolder,
                                                 const std::u16string& batchFolder, const std::u16string& productVersion,
                                                 std::int16_t tuning, std::int16_t exporting, std::int16_t scanning,
                                                 std::int16_t recognition, std::int16_t verification,
                                                 std::int16_t correction, std::u16string& errorText,
                                                 std::int16_t& result) = 0;
    virtual std::int32_t CheckIfRBE6DBExists(std::int32_t packageLanguage, std::u16string& serverName,
                                             std::u16string& databaseName, std::u16string& fileServerPath,
                                             const std::u16string& logFile, std::int16_t& result) = 0;
    virtual std::int32_t GetDBLanguage(std::int32_t packageLanguage, std::int32_t& databaseLanguage,
                                       std::u16string& errorText, const std::u16string& logFile, std::int16_t& result) = 0;
    virtual std::int32_t CheckIfRBE6DBFromOldRelease(std::int32_t packageLanguage, std::int16_t& earlierRelease,
                                                     std::u16string& errorText, const std::u16string& logFile,
                                                     std::int16_t& result) = 0;
    virtual std::int32_t UpdateDBFromOldRelease(std::int32_t packageLanguage, std::u16string& errorText,
                                                const std::u16string& logFile, std::int16_t& result) = 0;
    virtual std::int32_t ConnectToExistingDB(std::int32_t language, const std::u16string& serverName,
                                             const std::u16string& databaseName, const std::u16string& serverFolder,
                                             std::u16string& errorText, const std::u16string& logFile,
                                             std::int16_t& result) = 0;
};

// The component object the module's entry point makes: running it reaches
// its service; the set-up interface is null when the object has none.
class IServerComponent {
public:
    virtual ~IServerComponent() = default;
    virtual std::int32_t Run() = 0;
    virtual IServerSetup* ServerSetup() = 0;
};

// The module's entry point: the component for the service at the address.
extern "C" using ServerSetupCreateFunction = IServerComponent*(const char* serviceAddress);
inline constexpr const char* kServerSetupEntryPoint = "ServerSetupCreateInstance";
