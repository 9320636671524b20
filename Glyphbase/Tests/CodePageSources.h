#pragma once
// The Debian data the code pages are made from, read the way the tests need
// it: glibc's character maps, glibc's converters and Python's codecs, each
// as a map from the bytes of a character to its UTF-16 value.

#include <gtest/gtest.h>
#include <iconv.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <cstring>
#include <vector>
#include <string>

namespace GlyphbaseTesting {

using CByteMap = std::map<std::string, char16_t>;

// "<UXXXX> /xNN/xNN ..." lines and "<U..>..<U..> /x.." ranges of a map in
// /usr/share/i18n/charmaps; the first line of each byte sequence counts.
inline CByteMap ReadCharmap(const std::string& name)
{
    CByteMap map;
    gzFile file = gzopen(("/usr/share/i18n/charmaps/" + name + ".gz").c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "no character map " << name;
        return map;
    }
    char buffer[512];
    while (gzgets(file, buffer, sizeof buffer)) {
        const char* p = buffer;
        if (std::strncmp(p, "END CHARMAP", 11) == 0)
            break;
        unsigned long first = 0, last = 0;
        int used = 0;
        if (std::sscanf(p, "<U%lX>%n", &first, &used) != 1)
            continue;
        p += used;
        last = first;
        if (std::sscanf(p, "..<U%lX>%n", &last, &used) == 1)
            p += used;
        while (*p == ' ' || *p == '\t')
            ++p;
        std::string bytes;
        unsigned byte = 0;
        while (std::sscanf(p, "/x%2x%n", &byte, &used) == 1) {
            bytes += static_cast<char>(byte);
            p += used;
        }
        if (bytes.empty())
            continue;
        for (unsigned long u = first; u <= last && u <= 0xFFFF; ++u) {
            map.emplace(bytes, static_cast<char16_t>(u));
            bytes.back() = static_cast<char>(bytes.back() + 1);
        }
    }
    gzclose(file);
    return map;
}

// What glibc's converter makes of each sequence that gives one UTF-16 unit.
inline CByteMap ReadIconv(const char* encoding, const std::vector<std::string>& sequences)
{
    CByteMap map;
    iconv_t cd = iconv_open("UTF-16LE", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter " << encoding;
        return map;
    }
    for (const std::string& s : sequences) {
        char in[4];
        char out[16];
        s.copy(in, s.size());
        char* inp = in;
        char* outp = out;
        std::size_t inLeft = s.size(), outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
            sizeof out - outLeft != 2)
            continue;
        map.emplace(s, static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8));
    }
    iconv_close(cd);
    return map;
}

// The 256 bytes through a codec of Python's standard library.
inline CByteMap ReadPythonCodec(const std::string& codec)
{
    CByteMap map;
    const std::string command = "/usr/bin/python3 -c \"import sys\nfor b in range(256):\n try: print(b, ord(bytes([b])"
                                ".decode('" + codec + "')))\n except UnicodeDecodeError: pass\"";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "python3 did not start";
        return map;
    }
    int b = 0;
    unsigned u = 0;
    while (std::fscanf(pipe, "%d %u", &b, &u) == 2)
        map.emplace(std::string(1, static_cast<char>(b)), static_cast<char16_t>(u));
    EXPECT_EQ(pclose(pipe), 0);
    return map;
}

} // namespace GlyphbaseTesting
