/*
 * Each scope points the process-wide PAPERLY_REGISTRY variable at a fresh temporary folder before
 * initialising the library, then writes the settings through Store. Destruction runs the other
 * way: library cleanup, the variable, then the folder. Because the environment is shared by the
 * whole process, scopes must not overlap across threads, and nested ones must end in reverse
 * order.
 */
#pragma once
// A registry of the test's own, the library initialised over it, and the
// binarization settings stored there, for as long as the object lives.

#include "BinarSettings.h"

#include "NimboObjects.h"
#include "Setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace BinarTesting {

class CBinarSettingsScope {
public:
    explicit CBinarSettingsScope(const CBinarSettings& settings = {})
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "binar-registry-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the real folder name
        // only after this call.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        const char* saved = std::getenv("PAPERLY_REGISTRY");
        m_hadRegistry = saved != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        m_savedRegistry = saved ? saved : "";
        setenv("PAPERLY_REGISTRY", m_folder.c_str(), 1);
        m_initialized = NObj::Initialize(kKey, kKey);
        EXPECT_TRUE(m_initialized);
        Store(settings);
    }

    ~CBinarSettingsScope()
    {
        if (m_initialized)
            NObj::Clean();
        // The flag tells a variable that was unset from one set to an empty value.
        m_hadRegistry ? setenv("PAPERLY_REGISTRY", m_savedRegistry.c_str(), 1) : unsetenv("PAPERLY_REGISTRY");
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing filesystem_error
        // out of the destructor.
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A copy would clean up the library and remove the folder a second time.
    CBinarSettingsScope(const CBinarSettingsScope&) = delete;
    CBinarSettingsScope& operator=(const CBinarSettingsScope&) = delete;

    // Stores the values as the settings' own objects write them.
    static void Store(const CBinarSettings& s)
    {
        using NObj::stUserApplication;
        const char16_t* section = u"Binarization";
        NObj::CSetup<bool>(section, u"FitToSingleCluster", false, stUserApplication).Set(s.FitToSingleCluster);
        NObj::CSetup<bool>(section, u"UsePredefinedThreshold", false, stUserApplication).Set(s.UsePredefinedThreshold);
        NObj::CSetup<int>(section, u"PredefinedThreshold", 128, stUserApplication).Set(s.PredefinedThreshold);
        NObj::CSetup<bool>(section, u"ShouldCorrectThreshold", false, stUserApplication).Set(s.ShouldCorrectThreshold);
        NObj::CSetup<int>(section, u"ThresholdDelta", 0, stUserApplication).Set(s.ThresholdDelta);
    }

    // Every pixel from the threshold on is black.
    static CBinarSettings Predefined(int threshold = 128)
    {
        CBinarSettings s;
        s.UsePredefinedThreshold = true;
        s.PredefinedThreshold = threshold;
        return s;
    }

private:
    static constexpr const char16_t* kKey = u"Software\\Quorvel\\Paperly\\2.5";

    std::string m_folder;
    std::string m_savedRegistry;
    bool m_hadRegistry = false;
    bool m_initialized = false;
};

} // namespace BinarTesting
