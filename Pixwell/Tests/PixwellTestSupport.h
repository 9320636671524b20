#pragma once
// The library's tests run over a scratch registry and data folder with the
// foundation started and the English module giving the texts.

#include "FileTestSupport.h"
#include "Reports.h"
#include "SanitizerBuild.h"

#include "Archive.h"
#include "HeapManager.h"
#include "MemoryFile.h"
#include "NimboObjects.h"
#include "ResourceInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <vector>

namespace PixwellTesting {

class CLibraryTest : public NObj::Testing::CScratchFolder {
protected:
    void SetUp() override
    {
        CScratchFolder::SetUp();
        for (const char* name : {"PAPERLY_REGISTRY", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("PAPERLY_REGISTRY", Path("registry").c_str(), 1);
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
        ASSERT_TRUE(NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5"));
        static void* const english = dlopen(PROGRAM_DIR "/PaperlyRes0.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(english, nullptr) << dlerror();
        NObj::AddResourceModule(english);
    }

    void TearDown() override
    {
        NObj::Clean();
        for (const auto& [name, value, had] : m_saved)
            had ? setenv(name, value.c_str(), 1) : unsetenv(name);
        CScratchFolder::TearDown();
    }

private:
    struct CSaved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<CSaved> m_saved;
};

// A manager that serves from malloc and counts what it serves.
class CCountingManager : public NObj::IMemoryManager {
public:
    void* Alloc(std::size_t size) override
    {
        ++allocations;
        return std::malloc(size ? size : 1);
    }
    void Free(void* block) override
    {
        ++frees;
        std::free(block);
    }
    int allocations = 0;
    int frees = 0;
};

using TBytes = std::vector<uint8_t>;

// The bytes that write puts through a storing archive.
inline TBytes Stored(const std::function<void(NObj::CArchive&)>& write)
{
    NObj::CMemoryFile file;
    {
        NObj::CArchive archive(&file, NObj::CArchive::store);
        write(archive);
        archive.Close();
    }
    TBytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.Seek(0, NObj::CBaseFile::begin);
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// Lets read take the bytes through a loading archive.
inline void Load(const TBytes& bytes, const std::function<void(NObj::CArchive&)>& read)
{
    NObj::CMemoryFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<int>(bytes.size()));
    file.Seek(0, NObj::CBaseFile::begin);
    NObj::CArchive archive(&file, NObj::CArchive::load);
    read(archive);
}

// 32-bit little-endian values as bytes.
inline TBytes Ints(std::initializer_list<int32_t> values)
{
    TBytes b;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return b;
}

} // namespace PixwellTesting
