// The server component: each method is one call to the server's service,
// POST <address>/<method> with its inputs, answered with its outputs.
#include "ServerSetup/IServerSetup.h"

#include <Http/Transfer.h>
#include <Unicode/Utf.h>
#include <XmlDocument.h>
#include <XmlNode.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kServerUnavailable = static_cast<std::int32_t>(0x800706BAu);
constexpr std::int32_t kDisconnected = static_cast<std::int32_t>(0x80010108u);
constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

using CInputs = std::vector<std::pair<std::u16string, std::u16string>>;
using COutputs = std::map<std::u16string, std::u16string>;

std::u16string Number(long long value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

std::optional<long long> ParseNumber(const std::u16string& text)
{
    const std::string narrow = Unicode::Utf16ToUtf8Lenient(text);
    try {
        std::size_t used = 0;
        long long value = std::stoll(narrow, &used, 10);
        if (used == narrow.size())
            return value;
    } catch (...) {
    }
    return std::nullopt;
}

Http::CLimits Limits()
{
    Http::CLimits limits;
    limits.connect = std::chrono::seconds(10);
    limits.stall = std::chrono::seconds(60);
    limits.total = std::chrono::minutes(30);
    limits.maxBytes = 1 << 20;
    limits.maxRedirects = 0;
    return limits;
}

class CServerSetup final : public IServerSetup, public IServerComponent {
public:
    explicit CServerSetup(std::string address) : m_address(std::move(address))
    {
        while (!m_address.empty() && m_address.back() == '/')
            m_address.pop_back();
    }

    std::int32_t Run() override
    {
        Http::CTransfer transfer;
        Http::CRequest request;
        request.url = m_address + "/ping";
        request.agent = "ServerSetup";
        request.limits = Limits();
        return transfer.Perform(request, {}) && transfer.StatusCode() == 200 ? 0 : kServerUnavailable;
    }
    IServerSetup* ServerSetup() override { return this; }

    std::int32_t CreateNewDatabase(const std::u16string& logFile, const std::u16string& computerName,
                                   const std::u16string& databaseName, std::int32_t language,
                                   const std::u16string& serverFolder, const std::u16string& fileServerPath,
                                   const std::u16string& templateFolder, std::u16string& errorText,
                                   std::int16_t& result) override
    {
        COutputs out;
        std::int32_t hr = Call(u"CreateNewDatabase", logFile,
                               {{u"computerName", computerName}, {u"databaseName", databaseName},
                                {u"language", Number(language)}, {u"serverFolder", serverFolder},
                                {u"fileServerPath", fileServerPath}, {u"templateFolder", templateFolder}},
                               out, result);
        Text(out, u"errorText", errorText);
        return hr;
    }

    std::int32_t RegistrationWorkstation(const std::u16string& logFile, std::int32_t language,
                                         const std::u16string& computerName, const std::u16string& installFolder,
                                         const std::u16string& batchFolder, const std::u16string& productVersion,
                                         std::int16_t tuning, std::int16_t exporting, std::int16_t scanning,
                                         std::int16_t recognition, std::int16_t verification, std::int16_t correction,
                                         std::u16string& errorText, std::int16_t& result) override
    {
        COutputs out;
        std::int32_t hr = Call(u"RegistrationWorkstation", logFile,
                               {{u"language", Number(language)}, {u"computerName", computerName},
                                {u"installFolder", installFolder}, {u"batchFolder", batchFolder},
                                {u"productVersion", productVersion}, {u"tuning", Number(tuning)},
                                {u"export", Number(exporting)}, {u"scanning", Number(scanning)},
                                {u"recognition", Number(recognition)}, {u"verification", Number(verification)},
                                {u"correction", Number(correction)}},
                               out, result);
        Text(out, u"errorText", errorText);
        return hr;
    }

    std::int32_t CheckIfRBE6DBExists(std::int32_t packageLanguage, std::u16string& serverName,
                                     std::u16string& databaseName, std::u16string& fileServerPath,
                                     const std::u16string& logFile, std::int16_t& result) override
    {
        COutputs out;
        std::int32_t hr = Call(u"CheckIfRBE6DBExists", logFile, {{u"packageLanguage", Number(packageLanguage)}}, out, result);
        Text(out, u"serverName", serverName);
        Text(out, u"databaseName", databaseName);
        Text(out, u"fileServerPath", fileServerPath);
        return hr;
    }

    std::int32_t GetDBLanguage(std::int32_t packageLanguage, std::int32_t& databaseLanguage, std::u16string& errorText,
                               const std::u16string& logFile, std::int16_t& result) override
    {
        COutputs out;
        std::int32_t hr = Call(u"GetDBLanguage", logFile, {{u"packageLanguage", Number(packageLanguage)}}, out, result);
        Text(out, u"errorText", errorText);
        if (hr == 0 && out.count(u"databaseLanguage")) {
            auto value = ParseNumber(out[u"databaseLanguage"]);
            if (!value)
                return kFail;
            databaseLanguage = static_cast<std::int32_t>(*value);
        }
        return hr;
    }

    std::int32_t CheckIfRBE6DBFromOldRelease(std::int32_t packageLanguage, std::int16_t& earlierRelease,
                                             std::u16string& errorText, const std::u16string& logFile,
                                             std::int16_t& result) override
    {
        COutputs out;
        std::int32_t hr =
            Call(u"CheckIfRBE6DBFromOldRelease", logFile, {{u"packageLanguage", Number(packageLanguage)}}, out, result);
        Text(out, u"errorText", errorText);
        if (hr == 0 && out.count(u"earlierRelease")) {
            auto value = ParseNumber(out[u"earlierRelease"]);
            if (!value)
                return kFail;
            earlierRelease = *value != 0 ? 1 : 0;
        }
        return hr;
    }

    std::int32_t UpdateDBFromOldRelease(std::int32_t packageLanguage, std::u16string& errorText,
                                        const std::u16string& logFile, std::int16_t& result) override
    {
        COutputs out;
        std::int32_t hr = Call(u"UpdateDBFromOldRelease", logFile, {{u"packageLanguage", Number(packageLanguage)}}, out, result);
        Text(out, u"errorText", errorText);
        return hr;
    }

    std::int32_t ConnectToExistingDB(std::int32_t language, const std::u16string& serverName,
                                     const std::u16string& databaseName, const std::u16string& serverFolder,
                                     std::u16string& errorText, const std::u16string& logFile,
                                     std::int16_t& result) override
    {
        COutputs out;
        std::int32_t hr = Call(u"ConnectToExistingDB", logFile,
                               {{u"language", Number(language)}, {u"serverName", serverName},
                                {u"databaseName", databaseName}, {u"serverFolder", serverFolder}},
                               out, result);
        Text(out, u"errorText", errorText);
        return hr;
    }

private:
    static void Text(const COutputs& out, const char16_t* name, std::u16string& text)
    {
        if (auto found = out.find(name); found != out.end())
            text = found->second;
    }

    // One line per call, the method and its outcome; the inputs stay out,
    // as a connection may carry credentials.
    static void LogCall(const std::u16string& logFile, const std::u16string& method, const std::string& outcome)
    {
        if (logFile.empty())
            return;
        std::ofstream log(Unicode::Utf16ToUtf8Lenient(logFile), std::ios::app);
        log << Unicode::Utf16ToUtf8Lenient(method) << ": " << outcome << "\n";
    }

    std::int32_t Call(const std::u16string& method, const std::u16string& logFile, const CInputs& inputs,
                      COutputs& outputs, std::int16_t& result)
    {
        std::int32_t hr = Exchange(method, inputs, outputs, result);
        LogCall(logFile, method, hr != 0 ? "failed " + std::to_string(hr) : "result " + std::to_string(result));
        return hr;
    }

    std::int32_t Exchange(const std::u16string& method, const CInputs& inputs, COutputs& outputs, std::int16_t& result)
    {
        Xml::CXmlDocument request;
        Xml::CXmlNode call = request.CreateElement(u"Call");
        request.Node().AppendChild(call);
        SetAttribute(request, call, u"method", method);
        for (const auto& [name, value] : inputs) {
            Xml::CXmlNode in = request.CreateElement(u"In");
            SetAttribute(request, in, u"name", name);
            in.AppendChild(request.CreateTextNode(value));
            call.AppendChild(in);
        }
        Http::CTransfer transfer;
        Http::CRequest post;
        post.url = m_address + "/" + Unicode::Utf16ToUtf8Lenient(method);
        post.verb = "POST";
        post.agent = "ServerSetup";
        post.headers = {"Content-Type: application/xml; charset=utf-8"};
        post.body = Unicode::Utf16ToUtf8Lenient(call.Xml());
        post.limits = Limits();
        std::string body;
        Http::CEvents events;
        events.chunk = [&](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        };
        if (!transfer.Perform(post, events))
            return kDisconnected;
        if (transfer.StatusCode() != 200)
            return kFail;
        Xml::CXmlDocument reply;
        if (!reply.LoadXml(Unicode::Utf8ToUtf16(body)))
            return kFail;
        Xml::CXmlNode root = reply.DocumentElement();
        if (!root || root.Name() != u"Reply")
            return kFail;
        Xml::CXmlNode flag = root.Attributes().GetNamedItem(u"result");
        auto value = flag ? flag.Value() : std::nullopt;
        if (!value || (*value != u"0" && *value != u"1"))
            return kFail;
        result = *value == u"1" ? 1 : 0;
        for (const Xml::CXmlNode& out : root.SelectNodes(u"Out")) {
            Xml::CXmlNode name = out.Attributes().GetNamedItem(u"name");
            if (!name || !name.Value())
                return kFail;
            outputs[*name.Value()] = out.Text();
        }
        return 0;
    }

    static void SetAttribute(Xml::CXmlDocument& document, Xml::CXmlNode& element, const char16_t* name,
                             const std::u16string& value)
    {
        Xml::CXmlNode attribute = document.CreateAttribute(name);
        attribute.SetValue(value);
        element.Attributes().SetNamedItem(attribute);
    }

    std::string m_address;
};

} // namespace

extern "C" __attribute__((visibility("default"))) IServerComponent* ServerSetupCreateInstance(const char* serviceAddress)
{
    if (!serviceAddress)
        return nullptr;
    const std::string address = serviceAddress;
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0)
        return nullptr;
    return new CServerSetup(address);
}
