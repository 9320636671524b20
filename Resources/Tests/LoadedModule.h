#pragma once
// A resource module loaded with dlopen and read through its exports only,
// as a client of the module sees it.

#include "ModuleData.h"
#include "ResourceSource.h"

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The English messages of the first edition, names and texts, sorted: the
// English module keeps every one of them as it is and may hold more.
inline const std::vector<ResGen::CMessageEntry>& FirstEditionMessages()
{
    static const std::vector<ResGen::CMessageEntry> messages = [] {
        std::ifstream file(TEST_DATA_DIR "/FirstEditionMessages.txt", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        std::vector<ResGen::CMessageEntry> parsed = ResGen::ParseMessages("FirstEditionMessages.txt", text.str());
        ResGen::NumberMessages(parsed);
        return parsed;
    }();
    return messages;
}

// One resource module as a client sees it.
class CLoadedModule {
public:
    explicit CLoadedModule(const char* fileName)
    {
        std::string path = std::string(PROGRAM_DIR) + "/" + fileName;
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            m_error = dlerror();
            return;
        }
        getResourceID = reinterpret_cast<NObjGetResourceIDFn>(dlsym(m_handle, "GetResourceID"));
        numberOfMessages = reinterpret_cast<NObjNumberOfMessagesFn>(dlsym(m_handle, "NumberOfMessages"));
        getMessageName = reinterpret_cast<NObjGetMessageNameFn>(dlsym(m_handle, "GetMessageName"));
        getMessageSystemVersion
            = reinterpret_cast<NObjGetMessageSystemVersionFn>(dlsym(m_handle, "GetMessageSystemVersion"));
        auto version = reinterpret_cast<NObjGetModuleVersionFn>(dlsym(m_handle, "NObjGetModuleVersion"));
        auto resources = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(m_handle, "NObjGetModuleResources"));
        if (!getResourceID || !numberOfMessages || !getMessageName || !getMessageSystemVersion || !version
            || !resources) {
            m_error = std::string(fileName) + " lacks an export";
            return;
        }
        versionBlock = version();
        data = resources();
    }
    ~CLoadedModule()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    CLoadedModule(const CLoadedModule&) = delete;
    CLoadedModule& operator=(const CLoadedModule&) = delete;

    bool Ready() const { return data != nullptr; }
    const std::string& Error() const { return m_error; }

    const NObjString* String(uint32_t id) const
    {
        const NObjString* end = data->strings + data->stringCount;
        const NObjString* found = std::lower_bound(
            data->strings, end, id, [](const NObjString& s, uint32_t value) { return s.id < value; });
        return found != end && found->id == id ? found : nullptr;
    }

    // The text of a message, or null when the module has no such name.
    const char16_t* Message(const char16_t* name) const
    {
        int id = getResourceID(name);
        const NObjString* s = id == 0 ? nullptr : String(static_cast<uint32_t>(id));
        return s ? s->text : nullptr;
    }

    std::vector<std::u16string> Names() const
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < numberOfMessages(); ++i)
            names.push_back(getMessageName(i));
        return names;
    }

    std::u16string VersionValue(const char16_t* name) const
    {
        for (uint32_t i = 0; i < versionBlock->valueCount; ++i)
            if (std::u16string(versionBlock->values[i].name) == name)
                return versionBlock->values[i].value;
        return u"<none>";
    }

    const NObjResource* Find(uint16_t type, uint16_t number, const char16_t* name) const
    {
        for (uint32_t i = 0; i < data->resourceCount; ++i) {
            const NObjResource& r = data->resources[i];
            if (r.type == type
                && (name ? r.name && std::u16string(r.name) == name : !r.name && r.number == number))
                return &r;
        }
        return nullptr;
    }

    const NObjResource* Counterpart(const NObjResource& other) const
    {
        return Find(other.type, other.number, other.name);
    }

    NObjGetResourceIDFn getResourceID = nullptr;
    NObjNumberOfMessagesFn numberOfMessages = nullptr;
    NObjGetMessageNameFn getMessageName = nullptr;
    NObjGetMessageSystemVersionFn getMessageSystemVersion = nullptr;
    const NObjVersionBlock* versionBlock = nullptr;
    const NObjResources* data = nullptr;

private:
    void* m_handle = nullptr;
    std::string m_error;
};
