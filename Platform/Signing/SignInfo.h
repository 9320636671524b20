#pragma once
// What a container says about its signature, as text for the user in the
// component's language.

#include "OpenSsl.h"

#include <string>

namespace Signing {

enum class TLanguage { english, lithuanian };

// Per signer: subject, issuer, validity of the certificate and signing time,
// one to a line; signers are parted by an empty line. Times are UTC.
std::string DescribeSigners(CMS_ContentInfo* cms, TLanguage language);

} // namespace Signing
