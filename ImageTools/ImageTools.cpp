/*
 * Keeps the library's settings in one static object that the getters read. InitializeImageTools
 * fills in the mode, the source text and the log-options key before it opens the logs, because
 * opening a log reads that key; ShutdownImageTools closes them again. Most getters return
 * references into the shared object, so a later change shows through them.
 */
#include "ImageTools.h"

#include "ImageLog.h"

#include "ERRORS.h"

using NObj::CString;
using NObj::CUnicodeString;

namespace {

struct CImageToolsState {
    int mode = 0;
    CImageToolsTags tags;
    CString copyPageMarker;
    CString sourceInformation;
    CUnicodeString logOptionsKey;
};

CImageToolsState& State()
{
    // Built on the first call, so it is ready whichever function is used first.
    static CImageToolsState state;
    return state;
}

} // namespace

void InitializeImageTools(CUnicodeString settingsKey, const CString& sourceInformation)
{
    if (!NOBJ_ASSERT(!settingsKey.IsEmpty()))
        return;
    SetImageToolsMode(1);
    CImageToolsState& state = State();
    state.sourceInformation = sourceInformation;
    state.logOptionsKey = settingsKey + u"\\LogOptions";
    CImageLog::OpenAll();
}

void ShutdownImageTools()
{
    CImageLog::CloseAll();
}

void SetImageToolsMode(int mode)
{
    CImageToolsState& state = State();
    // The mode is stored before the check; with a value other than 1 the tags and the marker keep
    // their former contents.
    state.mode = mode;
    if (!NOBJ_ASSERT(mode == 1))
        return;
    state.copyPageMarker = CString("ClearmontBinarCopyPage");
    state.tags.imageParams = 32950;
    state.tags.copyPageMarker = 32938;
    state.tags.sourceImage = 32309;
    state.tags.serializedObject = 32280;
}

int GetImageToolsMode()
{
    return State().mode;
}

const CImageToolsTags& GetImageToolsTags()
{
    return State().tags;
}

const CString& GetCopyPageMarker()
{
    return State().copyPageMarker;
}

const CString& GetImageSourceInformation()
{
    return State().sourceInformation;
}

const CUnicodeString& GetImageLogOptionsKey()
{
    return State().logOptionsKey;
}

const char16_t* GetImageToolsFilePrefix()
{
    return u"ImT";
}
