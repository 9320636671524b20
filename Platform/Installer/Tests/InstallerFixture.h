#pragma once
// Every test runs on its own registry and Windows folder in a temporary
// folder, with the sample product built there by the package builder.

#include "Installer/Installer.h"
#include "Installer/PackageBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Installer {

class CInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "paperly-installer-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_temp = pattern;
        setenv("PAPERLY_REGISTRY", (m_temp / "registry").c_str(), 1);
        setenv("PAPERLY_WINDOWS_DIR", (m_temp / "Windows").c_str(), 1);
    }

    void TearDown() override
    {
        for (Handle handle : m_handles)
            CloseHandle(handle);
        unsetenv("PAPERLY_REGISTRY");
        unsetenv("PAPERLY_WINDOWS_DIR");
        std::filesystem::remove_all(m_temp);
    }

    // A package or transform built from a description in Tests/Data.
    std::string Built(const std::string& description, bool transform = false)
    {
        std::string output = (m_temp / (description + (transform ? ".mst" : ".msi"))).string();
        std::string error = BuildPackage(std::string(TEST_DATA_DIR) + "/" + description, output, transform);
        EXPECT_EQ(error, "");
        return output;
    }

    // A description written here, for the cases that need a line of their own.
    std::string Written(const std::string& name, const std::string& text)
    {
        std::filesystem::path path = m_temp / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    Handle Kept(Handle handle)
    {
        m_handles.push_back(handle);
        return handle;
    }

    Handle Installation(const std::vector<std::string>& transforms = {},
                        std::vector<std::pair<std::u16string, std::u16string>> properties = {})
    {
        properties.insert(properties.begin(), {u"TARGETDIR", u"/opt/target"});
        Handle install = 0;
        EXPECT_EQ(OpenInstallation(Built("Product.txt"), transforms, properties, &install), Success);
        return Kept(install);
    }

    // A property read the way callers do: a small buffer first, then the size asked for.
    static std::u16string Property(Handle install, std::u16string_view name, std::uint32_t* status = nullptr)
    {
        std::u16string buffer(4, u'\0');
        std::uint32_t size = 4;
        std::uint32_t result = GetProperty(install, name, buffer.data(), &size);
        if (result == MoreData) {
            buffer.resize(size + 1);
            size += 1;
            result = GetProperty(install, name, buffer.data(), &size);
        }
        if (status)
            *status = result;
        return result == Success ? buffer.substr(0, size) : std::u16string();
    }

    std::filesystem::path m_temp;
    std::vector<Handle> m_handles;
};

} // namespace Installer
