#pragma once
// The signer: a private key with its certificate and the further
// certificates of its chain, read from a PKCS#12 file or a PEM file.

#include "OpenSsl.h"

#include <functional>
#include <string>

namespace Signing {

struct CSigner {
    CKey key;
    CCert certificate;
    // May be null.
    CCerts chain;
};

// Asks for the password of an encrypted file: at most size bytes into
// buffer; the length, or -1 when none is given.
using TAskPassword = std::function<int(char* buffer, size_t size)>;

// The signer of the file; false with the reason when the file cannot be
// read, holds no usable key and certificate, or the password is wrong.
// The password is asked only when the file is encrypted.
bool LoadSigner(const std::string& path, const TAskPassword& ask, CSigner& signer, std::string& reason);

} // namespace Signing
