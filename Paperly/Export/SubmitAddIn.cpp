/*
 * Passes a form's data to the add-in named in the machine settings and returns the add-in's
 * answer. Submit reads the object and method names through Value, which shares one registry key
 * under a lock, and gives them to Call. Call loads the component, checks its table of functions,
 * creates the object, resolves the method and invokes it, in that order. Failures inside Call are
 * raised as exceptions, which Submit shows as warnings and turns into false.
 */
#include "SubmitAddIn.h"

#include "OLEObjects.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "RegistryKey.h"

#include <Components/SubmitAddIn.h>

#include <memory>
#include <mutex>

NObj::CError ERR_QW_INITIALIZE_OLE_OBJECT(u"ERR_QW_INITIALIZE_OLE_OBJECT", 0);
NObj::CError ERR_QW_SUBMIT_ADDIN_FAILED(u"ERR_QW_SUBMIT_ADDIN_FAILED", 1);

using NObj::CUnicodeString;
using ScriptObjects::Raise;

namespace {

const char16_t* const kSettingsKey = u"SOFTWARE\\Quorvel\\Paperly\\2.5\\SubmitAddIn";
const char16_t* const kObjectName = u"SubmitDataObjectName";
const char16_t* const kMethodName = u"SubmitDataMethodName";

// The machine's key, read-only; a key that does not exist reads as empty.
struct CSettings {
    // Guards both the key and the flag; Value and ReleaseSettings hold it for their whole use of
    // them.
    std::mutex lock;
    NObj::CRegistryKey key{true};
    bool opened = false;
};

CSettings& Settings()
{
    static CSettings settings;
    return settings;
}

CUnicodeString Value(const char16_t* name)
{
    CSettings& settings = Settings();
    const std::lock_guard<std::mutex> guard(settings.lock);
    if (!settings.opened) {
        settings.key.Open(NObj::ERoot::LocalMachine, kSettingsKey);
        // Set whatever came of Open, so a missing key is not tried again until ReleaseSettings
        // clears the flag. The values themselves are queried anew at each call.
        settings.opened = true;
    }
    return settings.key.QueryStringValue(name, u"");
}

// The add-in's object, released through the add-in.
struct CObjectRelease {
    // The table comes from the component, so the component must outlive this deleter.
    const PaperlySubmitAddInCalls* calls;
    void operator()(PaperlySubmitObject* object) const { calls->release(object); }
};

bool Call(const Components::CLoader& loader, const CUnicodeString& objectName, const CUnicodeString& methodName,
          const CUnicodeString& data)
{
    // Declared before the object, hence destroyed after it. The object name is used twice: to find
    // the component here and to tell create which object to make.
    const std::unique_ptr<Components::CComponent> component =
        loader.Load(ScriptObjects::Text(objectName), PAPERLY_SUBMIT_ADDIN_ENTRY);
    if (!component)
        Raise(ERR_QW_INITIALIZE_OLE_OBJECT);
    const PaperlySubmitAddInCalls* calls = reinterpret_cast<PaperlySubmitAddInEntry>(component->EntryPoint())();
    // The version is tested before the function pointers are read, because a table of another
    // version may be laid out differently.
    if (!calls || calls->version != PAPERLY_SUBMIT_ADDIN_VERSION || !calls->create || !calls->resolve ||
        !calls->invoke || !calls->release)
        Raise(ERR_QW_INITIALIZE_OLE_OBJECT);
    // Released before the component's module closes.
    const std::unique_ptr<PaperlySubmitObject, CObjectRelease> object(
        calls->create(objectName.Ptr(), size_t(objectName.Length())), CObjectRelease{calls});
    if (!object)
        Raise(ERR_QW_INITIALIZE_OLE_OBJECT);
    const int32_t method = calls->resolve(object.get(), methodName.Ptr(), size_t(methodName.Length()));
    if (method == PAPERLY_SUBMIT_NO_METHOD)
        Raise(ERR_QW_INITIALIZE_OLE_OBJECT);
    // The text goes whole, in UTF-16: no letter is lost on the way.
    int32_t result = 0;
    const int32_t status = calls->invoke(object.get(), method, data.Ptr(), size_t(data.Length()), &result);
    // The status tells whether the call worked, the result what the add-in answered. An add-in
    // that returns PAPERLY_SUBMIT_OK with result 0 gives false without a warning; any other status
    // is raised with its number.
    if (status != PAPERLY_SUBMIT_OK)
        Raise(ERR_QW_SUBMIT_ADDIN_FAILED, NObj::UnicodeStr(int(status)));
    return result != 0;
}

} // namespace

bool CSubmitAddIn::IsConfigured()
{
    return !Value(kObjectName).IsEmpty() && !Value(kMethodName).IsEmpty();
}

void CSubmitAddIn::ReleaseSettings()
{
    CSettings& settings = Settings();
    const std::lock_guard<std::mutex> guard(settings.lock);
    settings.key.Close();
    settings.opened = false;
}

bool CSubmitAddIn::Submit(const CUnicodeString& data)
{
    const CUnicodeString objectName = Value(kObjectName);
    const CUnicodeString methodName = Value(kMethodName);
    // The command is offered only when both are set.
    if (!NOBJ_ASSERT(!objectName.IsEmpty() && !methodName.IsEmpty()))
        return false;
    try {
        return Call(m_loader, objectName, methodName, data);
    } catch (NObj::CException* e) {
        // The warning is what sets a failure apart from an add-in that answered false; the caller
        // gets false for both. The exception is released after it has been shown.
        NObj::Warning(e);
        e->Delete();
        return false;
    }
}
