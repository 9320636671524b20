#include "FormFuzzSupport.h"

#include "AppServices.h"
#include "TiffImageDocument.h"

#include "Exceptions.h"
#include "Object.h"

namespace Fuzzing {

namespace {

void Report(const NObj::CException* e)
{
    if (dynamic_cast<const NObj::CInternalError*>(e))
        Finding("an internal error reported by the form document");
}

} // namespace

void SetUpForms()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetUpObjects();
    SetExceptionReporter(&Report);
    // As in a batch check: no form update is asked for over the network.
    SetBatchCommand(bcCheck);
    // Programs that link the image library use it; the others its stand-in.
    if (!NObj::IsRegisteredClassName(u"Pixwell"))
        static PixwellDouble::CRegistration registration;
}

} // namespace Fuzzing
