#include "OpenSsl.h"

#include <openssl/err.h>

#include <climits>
#include <filesystem>

namespace Signing {

CBio ReadingBio(std::string_view bytes)
{
    if (bytes.size() > size_t(INT_MAX))
        return nullptr;
    // A read-only BIO over an empty buffer needs some valid address.
    return CBio(BIO_new_mem_buf(bytes.empty() ? "" : bytes.data(), int(bytes.size())));
}

std::string ReadAll(BIO* bio)
{
    std::string bytes;
    char piece[16384];
    for (;;) {
        const int n = BIO_read(bio, piece, sizeof piece);
        if (n <= 0)
            break;
        bytes.append(piece, size_t(n));
    }
    return bytes;
}

bool IsFileOrMissing(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

std::string LibraryReason(const std::string& fallback)
{
    std::string reason;
    while (const unsigned long error = ERR_get_error()) {
        const char* library = ERR_lib_error_string(error);
        const char* why = ERR_reason_error_string(error);
        std::string text;
        if (why) {
            text = library ? std::string(library) + ": " + why : std::string(why);
        } else {
            char code[256];
            ERR_error_string_n(error, code, sizeof code);
            text = code;
        }
        if (!reason.empty())
            reason += "; ";
        reason += text;
    }
    return reason.empty() ? fallback : reason;
}

} // namespace Signing
