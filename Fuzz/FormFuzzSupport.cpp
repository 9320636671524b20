#include "FormFuzzSupport.h"

#include "AppServices.h"
#include "PixwellFuzzSupport.h"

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
    // Page images go through the image library itself.
    SetUpPixwell();
}

} // namespace Fuzzing
