#pragma once
// The real signing component for the shell's tests: the module of the build's
// program folder, the test's own keys and authority in the user's settings,
// and the password of the PKCS#12 file through the environment.

#include "SigningComponent.h"
#include "SigningTestSupport.h"
#include "ShellTestSupport.h"

#include "Setup.h"

#include <Components/Loader.h>

namespace ShellTesting {

class CSigningSetup {
public:
    // After the library is initialised: the settings go into its registry.
    CSigningSetup(const std::string& folder, CScopedEnvironment& env) : keys(folder)
    {
        static const Components::CLoader programFolder(PROGRAM_DIR);
        m_previous = SetSigningLoader(&programFolder);
        UseSigner("signer.p12");
        Set(u"TrustFile", keys.File("ca.pem"));
        env.Set("PAPERLY_SIGNING_PASSWORD", SigningTesting::kPassword);
    }
    ~CSigningSetup() { SetSigningLoader(m_previous); }
    CSigningSetup(const CSigningSetup&) = delete;
    CSigningSetup& operator=(const CSigningSetup&) = delete;

    // A file of the keys' folder, or none when empty.
    void UseSigner(const std::string& name) { Set(u"SignerFile", name.empty() ? "" : keys.File(name)); }

    static void Set(const char16_t* name, const std::string& value)
    {
        NObj::CSetup<NObj::CUnicodeString>(u"Shell\\Options\\Signing", name, u"", NObj::stUserApplication)
            .Set(NObj::CUnicodeString(value.c_str(), 65001));
    }

    SigningTesting::CSigningKeys keys;

private:
    const Components::CLoader* m_previous = nullptr;
};

} // namespace ShellTesting
