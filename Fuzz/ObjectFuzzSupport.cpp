#include "ObjectFuzzSupport.h"

#include "Exceptions.h"
#include "MessageHandlers.h"
#include "String.h"

namespace Fuzzing {

namespace {

void CheckNotInternal(const NObj::CException* e)
{
    if (dynamic_cast<const NObj::CInternalError*>(e))
        Finding(NObj::CUnicodeString(e->GetMessageText()).CreateString(65001).Ptr());
}

class CAnsweringHandler : public NObj::CMessageHandler {
public:
    using NObj::CMessageHandler::ShowMessage;
    int ShowMessage(void*, const char16_t* text, const char16_t*, int flags) override
    {
        // The internal error's box: its Cancel would end the program.
        if ((flags & NObj::mbIconMask) == NObj::mbIconStop && (flags & NObj::mbSystemModal))
            Finding(NObj::CUnicodeString(text).CreateString(65001).Ptr());
        return NObj::DefaultAnswer(flags);
    }
    void ShowException(NObj::CException* e) override { CheckNotInternal(e); }
};

} // namespace

void SetUpObjects()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetUpProcess();
    static CAnsweringHandler handler;
    static NObj::CMessageHandlerSwitcher switcher(&handler, true, false);
}

void Guarded(const std::function<void()>& body)
{
    SetUpObjects();
    try {
        body();
    } catch (NObj::CException* e) {
        CheckNotInternal(e);
        e->Delete();
    }
}

NObj::CUnicodeString InputPath(const std::string& name, const uint8_t* data, size_t size)
{
    return NObj::CUnicodeString(WriteInput(name, data, size).c_str(), 65001);
}

} // namespace Fuzzing
