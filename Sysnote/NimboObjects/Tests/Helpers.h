// What the tests of the earlier foundation share: a folder of their own for
// each test, and catching the library's pointer exceptions.
#pragma once

#include "Errors.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace SysnoteTests {

// The exception body threw, as the type asked for, or null when it threw
// nothing or something else. The caller owns it.
template <class E>
std::unique_ptr<E, void (*)(E*)> Raised(const std::function<void()>& body)
{
    auto release = [](E* e) {
        if (e)
            e->Delete();
    };
    try {
        body();
    } catch (Mfc::CException* e) {
        if (auto* wanted = dynamic_cast<E*>(e))
            return {wanted, release};
        e->Delete();
    }
    return {nullptr, release};
}

// A fresh folder, removed with everything in it at the end of the test.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline NimboObjects::CStringExt S(const std::string& text)
{
    return NimboObjects::CStringExt(text.c_str());
}

std::string Contents(const std::string& path);
void Put(const std::string& path, const std::string& bytes);

// The memory tests need the library's own allocator, which the sanitizer's replaces.
bool UnderSanitizer();

} // namespace SysnoteTests
