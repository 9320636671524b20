// The program's version block, found through its exports; every program
// that runs the application carries it.

#include "ModuleData.h"

namespace {

// Messages go to a message box, or to standard error while there is no window.
const NObjVersionValue values[] = {
    {u"FileDescription", u"Quorvel ePaperly 2.5 v6"},
    {u"ProductName", u"Quorvel Quillet 2.5"},
    {u"FileVersion", u"6.5.1.190"},
    {u"ProductVersion", u"6.5.1.190"},
    {u"CompanyName", u"Quorvel Software House"},
    {u"MessageHandler", u"MessageBox"},
};
const NObjVersionBlock block = {NOBJ_MODULE_DATA_VERSION, 0x0409, 1200, 6, values};

} // namespace

extern "C" NOBJ_MODULE_EXPORT const NObjVersionBlock* NObjGetModuleVersion(void)
{
    return &block;
}
