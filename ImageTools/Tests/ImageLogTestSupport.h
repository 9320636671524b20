#pragma once
// Image-tools tests that start the foundation and the image logs on a
// scratch registry and data folder, and read what the logs wrote.

#include "ImageLog.h"
#include "ImageTools.h"

#include "FileTestSupport.h"

#include "NimboObjects.h"
#include "Setup.h"
#include "SystemSeam.h"
#include "Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// A scratch registry and data folder, and the foundation started on them.
class ImageToolsSettings : public NObj::Testing::CScratchFolder {
protected:
    void SetUp() override
    {
        CScratchFolder::SetUp();
        for (const char* name : {"PAPERLY_REGISTRY", "XDG_DATA_HOME", "TZ"}) {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("PAPERLY_REGISTRY", Path("registry").c_str(), 1);
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
        ASSERT_TRUE(NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5"));
    }

    void TearDown() override
    {
        ShutdownImageTools();
        NObj::SystemSeam::SetClock(nullptr);
        NObj::Clean();
        for (const auto& [name, value, had] : m_saved)
            had ? setenv(name, value.c_str(), 1) : unsetenv(name);
        tzset();
        CScratchFolder::TearDown();
    }

    static NObj::CSetup<bool> Switch(const char16_t* log, bool absent = false)
    {
        return NObj::CSetup<bool>(u"Pixwell\\LogOptions", log, absent, NObj::stUserApplication);
    }

    // The log file as text: UTF-16 after its byte-order mark.
    std::u16string LogText(const std::string& name) const
    {
        const std::string bytes = ReadBytes("data/Pixwell/" + name);
        if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0)
            return u"(no byte-order mark)";
        std::u16string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        return text;
    }

    static void FixClock()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        NObj::SystemSeam::SetClock([] { return NObj::CTime(2024, 3, 14, 9, 26, 53, 0, 0).Value(); });
    }

    struct CSaved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<CSaved> m_saved;
};

// The image logs switched on and open for the test, as the library's start-up opens them.
class ImageLogsOn : public ImageToolsSettings {
protected:
    void SetUp() override
    {
        ImageToolsSettings::SetUp();
        for (const char16_t* log : {u"ImageFileLog", u"ImageCalcDustLog"})
            Switch(log).Set(true);
        FixClock();
        InitializeImageTools(u"Pixwell", NObj::CString());
    }

    // What the log wrote after its start line.
    std::u16string Written(const std::string& file) const
    {
        const std::u16string text = LogText(file);
        const std::size_t start = text.find(u"\r\n\r\n");
        return start == std::u16string::npos ? text : text.substr(start + 4);
    }
};
