#include "WindowServices.h"

#include <utility>

namespace {

class CNoWindow : public IWindowServices {
public:
    void EnableMainWindow(bool) override {}
    bool AskSaveFilePath(const CSaveFileRequest&, NObj::CUnicodeString&) override { return false; }
    bool AskOpenFilePath(const COpenFileRequest&, NObj::CUnicodeString&) override { return false; }
    void OpenFile(const NObj::CUnicodeString&) override {}
};

CNoWindow noWindow;
// The form model runs on the user-interface thread only.
IWindowServices* current = &noWindow;

} // namespace

IWindowServices& GetWindowServices()
{
    return *current;
}

IWindowServices* SetWindowServices(IWindowServices* services)
{
    IWindowServices* previous = current == &noWindow ? nullptr : current;
    current = services ? services : &noWindow;
    return previous;
}
