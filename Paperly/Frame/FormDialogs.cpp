#include "FormDialogs.h"

#include "FileDialogExt.h"
#include "WindowAdapters.h"

#include "Messages.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"

NObj::CMessage MSG_QW_QWDATA_FILE_FILTER(u"MSG_QW_QWDATA_FILE_FILTER", 0);
NObj::CMessage MSG_QW_IMAGE_FILE_FILTER(u"MSG_QW_IMAGE_FILE_FILTER", 0);

using NObj::CArray;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

// The window library's "Save As".
constexpr int kSaveAsCaption = 0xF001;

QWidget* MainWindow()
{
    Wnd::Application* app = Wnd::Application::Instance();
    return app ? app->MainWindow() : nullptr;
}

bool AskSavePath(const CUnicodeString& proposedName, const CUnicodeString& description, const char16_t* extension,
                 CUnicodeString& path)
{
    CUnicodeString chosen = proposedName;
    if (!SaveFileAs(chosen, description, CUnicodeString(extension), proposedName, FromQt(Wnd::LoadString(kSaveAsCaption)),
                    MainWindow()))
        return false;
    path = chosen;
    return true;
}

// What a program without the dialogs of its own can do: save, nothing else.
class CSaveOnlyDialogs : public IFormDialogs {
public:
    void ShowBlocksProperties() override {}
    bool GotoField(ILayout*, IBlock*, IBlock*&) override { return false; }
    bool GotoPage(const CArray<CUnicodeString>&, int, int&) override { return false; }
    bool MovePages(const CArray<CUnicodeString>&, int, bool, CArray<int>&) override { return false; }
    bool InsertPages(CFormFile&, CPageTreeModel&) override { return false; }
    bool PageProperties(CPageDef&, const CArray<CUnicodeString>&, const CArray<CUnicodeString>&, bool, bool&) override
    {
        return false;
    }
    bool FormProperties(CFormFile&) override { return false; }
    bool UserProperties(CFormFile&) override { return false; }
    bool ScriptEditor(CFormFile&) override { return false; }
    bool SaveImage(const CUnicodeString& proposedName, CUnicodeString& path) override
    {
        return AskSavePath(proposedName, MSG_QW_IMAGE_FILE_FILTER.UnicodeStr(), u".tif", path);
    }
    bool SaveQWData(const CUnicodeString& proposedName, CUnicodeString& path) override
    {
        return AskSavePath(proposedName, MSG_QW_QWDATA_FILE_FILTER.UnicodeStr(), u".qwdata", path);
    }
};

IFormDialogs* g_dialogs = nullptr;

} // namespace

IFormDialogs& GetFormDialogs()
{
    static CSaveOnlyDialogs defaults;
    return g_dialogs ? *g_dialogs : defaults;
}

IFormDialogs* SetFormDialogs(IFormDialogs* dialogs)
{
    IFormDialogs* previous = g_dialogs;
    g_dialogs = dialogs;
    return previous;
}
