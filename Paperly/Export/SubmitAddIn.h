#pragma once
// The submit add-in that an installation names in the machine settings
// ("SOFTWARE\Quorvel\Paperly\2.5\SubmitAddIn": "SubmitDataObjectName" and
// "SubmitDataMethodName"): an outside component that receives the filled
// data of a form. Made on the stack for one call; the component is released
// on every path.

#include "Messages.h"
#include "UnicodeString.h"

#include <Components/Loader.h>

extern NObj::CError ERR_QW_INITIALIZE_OLE_OBJECT;
extern NObj::CError ERR_QW_SUBMIT_ADDIN_FAILED;

class CSubmitAddIn {
public:
    // Components are looked for by the loader: the program folder's.
    explicit CSubmitAddIn(const Components::CLoader& loader = Components::ProgramLoader()) : m_loader(loader) {}
    CSubmitAddIn(const CSubmitAddIn&) = delete;
    CSubmitAddIn& operator=(const CSubmitAddIn&) = delete;

    // Both values are set: the transfer-data command is offered.
    static bool IsConfigured();
    // Hands the whole text to the add-in's method and gives its answer. A
    // component, object or method that cannot be had, or a failed call, is
    // shown as a warning and gives false. Not configured: an internal error.
    bool Submit(const NObj::CUnicodeString& data);

    // The settings' key is opened once, at its first use; this closes it, so
    // that the next use opens it again (at exit, or for another registry).
    static void ReleaseSettings();

private:
    const Components::CLoader& m_loader;
};
