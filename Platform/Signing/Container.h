#pragma once
// The signed container: an S/MIME multipart/signed message holding the data
// exactly as given (binary, line ends untouched) and a detached CMS
// signature over them (SHA-256) with the signer's certificate and chain.

#include "OpenSsl.h"
#include "Signer.h"

#include <string>
#include <string_view>

namespace Signing {

bool MakeContainer(const CSigner& signer, std::string_view data, std::string& container, std::string& reason);

// The signed message in the container with the data it signs; null when the
// container is no signed S/MIME message.
CCms ReadContainer(std::string_view container, std::string& data);

enum class TCheck { notSigned, holds, fails };

// Whether the container's signature holds for its data against the trusted
// certificates (a PEM file, or the system's when empty); the data in either
// case, with the reason when it fails.
TCheck CheckContainer(std::string_view container, const std::string& trustFile, std::string& data,
                      std::string& reason);

} // namespace Signing
