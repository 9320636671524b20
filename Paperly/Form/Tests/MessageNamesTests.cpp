// Every message constant of the foundation, the image library and the form
// side has its text in both language modules, so that no text is shown in
// its built-in English alone.

#include "Messages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

namespace {

using TGetResourceID = int (*)(const char16_t*);

// The names the Lithuanian module leaves to the English one: look-ups for
// them fall through to the next module.
const std::set<std::u16string> kOnlyInEnglish = {
    u"ERR_FILE_ACCESS_DENIED", u"ERR_FILE_ALREADY_EXISTS", u"ERR_FILE_BAD_PATH", u"ERR_FILE_BAD_SEEK",
    u"ERR_FILE_DIRECTORY_FULL", u"ERR_FILE_DISK_FULL", u"ERR_FILE_END_OF_FILE", u"ERR_FILE_GENERIC",
    u"ERR_FILE_HARD_IO", u"ERR_FILE_INVALID_FILE", u"ERR_FILE_LOCK_VIOLATION", u"ERR_FILE_NOT_FOUND",
    u"ERR_FILE_REMOVE_CURRENT_DIR", u"ERR_FILE_SHARING_VIOLATION", u"ERR_FILE_TOO_MANY_OPEN_FILES",
    u"ERR_BAD_ARCHIVE", u"ERR_BAD_ARCHIVE_VERSION", u"ERR_CANT_LOAD_RESOURCE", u"ERR_NO_GDI_RESOURCE",
    u"QW_ERR_NO_ACCESS"};

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

class CModule {
public:
    explicit CModule(const char* name) : m_handle(dlopen((std::string(PROGRAM_DIR) + "/" + name).c_str(), RTLD_NOW))
    {
        if (m_handle)
            getResourceID = reinterpret_cast<TGetResourceID>(dlsym(m_handle, "GetResourceID"));
    }
    ~CModule()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    void* Handle() const { return m_handle; }
    bool Holds(const std::u16string& name) const { return getResourceID && getResourceID(name.c_str()) != 0; }

    TGetResourceID getResourceID = nullptr;

private:
    void* m_handle;
};

TEST(MessageNames, EveryConstantIsInBothModules)
{
    // Loaded, the image library's constants join the list.
    const CModule image("Image.so");
    ASSERT_NE(image.Handle(), nullptr) << dlerror();
    const CModule english("PaperlyRes0.so");
    const CModule lithuanian("PaperlyRes18.so");
    ASSERT_NE(english.getResourceID, nullptr);
    ASSERT_NE(lithuanian.getResourceID, nullptr);

    std::set<std::u16string> names;
    NObj::CMessage::ForEach([&](const NObj::CMessage& message) { names.insert(message.Name()); });
    for (const char16_t* expected : {u"ERR_FILE_NOT_FOUND", u"MSG_IMG32_PUMP_STATUS_OK", u"MSG_QW_FIELD_VALUE_REFUSED"})
        ASSERT_TRUE(names.count(expected)) << Narrow(expected);

    for (const std::u16string& name : names) {
        // The image library's test double is no part of the program.
        if (name.starts_with(u"ERR_DOUBLE_"))
            continue;
        EXPECT_TRUE(english.Holds(name)) << Narrow(name);
        if (!kOnlyInEnglish.count(name)) {
            EXPECT_TRUE(lithuanian.Holds(name)) << Narrow(name);
        }
    }
}

} // namespace
