// The code page in which the path functions step through text: the ANSI
// one, unless the UTF-16 functions run them over UTF-8 for a while, so that
// no character is lost on the way.
#pragma once

#include "StringExt.h"

#include <string>
#include <string_view>

namespace NimboObjects::FileSystem {

unsigned int PathPage();
// A path of that page as the system takes it, and back.
std::string PathToNative(std::string_view path);
CStringExt PathFromNative(const std::string& native);

class CPathPage {
public:
    explicit CPathPage(unsigned int page);
    ~CPathPage();
    CPathPage(const CPathPage&) = delete;
    CPathPage& operator=(const CPathPage&) = delete;

private:
    unsigned int m_saved;
};

} // namespace NimboObjects::FileSystem
