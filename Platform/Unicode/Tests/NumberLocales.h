#pragma once
// The locales whose numbers differ from the C locale's, and the process put
// under one of them for a while: what files, drawings and protocols carry
// must come out the same under each.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace LocaleTesting {

// A decimal comma, with spaces (lt_LT) or points (de_DE) between thousands.
inline const char* const kCommaLocales[] = {"lt_LT.UTF-8", "de_DE.UTF-8"};

// Every category of the process's locale while it lives; the locale before
// comes back after. A locale the system lacks fails the test.
class CProcessLocale {
public:
    explicit CProcessLocale(const char* name) : m_before(std::setlocale(LC_ALL, nullptr))
    {
        if (!std::setlocale(LC_ALL, name))
            ADD_FAILURE() << "the locale " << name << " is not installed (\"./run test\" generates it)";
    }
    ~CProcessLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    CProcessLocale(const CProcessLocale&) = delete;
    CProcessLocale& operator=(const CProcessLocale&) = delete;

private:
    std::string m_before;
};

} // namespace LocaleTesting
