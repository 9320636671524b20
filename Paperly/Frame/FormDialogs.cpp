#include "FormDialogs.h"

#include "FileDialogExt.h"
#include "WindowAdapters.h"

#include "Messages.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"

#include <utility>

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
class CCancelledViewDialogs : public IFormViewDialogs {
public:
    std::unique_ptr<IFindInBlocks> CreateFindInBlocks(IFindInBlocksHost&) override { return nullptr; }
    void ShowBlocksProperties() override {}
    bool IsBlocksPropertiesOpen() const override { return false; }
    void CloseBlocksProperties() override {}
    void UpdateBlocksProperties() override {}
    bool GotoField(ILayout*, IBlock*, IBlock*&) override { return false; }
};

class CCancelledPageDialogs : public IPageDialogs {
public:
    bool GotoPage(const CArray<CUnicodeString>&, int, int&) override { return false; }
    bool MovePages(const CArray<CUnicodeString>&, int, bool, CArray<int>&) override { return false; }
    bool InsertPages(CFormFile&, CPageTreeModel&) override { return false; }
    bool PageProperties(CPageDef&, const CArray<CUnicodeString>&, const CArray<CUnicodeString>&, bool, bool&) override
    {
        return false;
    }
};

class CCancelledFormSheets : public IFormSheets {
public:
    bool FormProperties(CFormFile&, bool) override { return false; }
    bool UserProperties(CFormFile&) override { return false; }
    bool ScriptEditor(CFormFile&, bool) override { return false; }
};

class CSaveOnlyFileDialogs : public IFileDialogs {
public:
    bool SaveImage(const CUnicodeString& proposedName, CUnicodeString& path) override
    {
        return AskSavePath(proposedName, MSG_QW_IMAGE_FILE_FILTER.UnicodeStr(), u".tif", path);
    }
    bool SaveQWData(const CUnicodeString& proposedName, CUnicodeString& path) override
    {
        return AskSavePath(proposedName, MSG_QW_QWDATA_FILE_FILTER.UnicodeStr(), u".qwdata", path);
    }
    bool SaveTemplate(bool, const CUnicodeString&, const CUnicodeString&, CUnicodeString&) override { return false; }
    bool SavePackage(const CUnicodeString&, CUnicodeString&) override { return false; }
    bool OpenImage(CUnicodeString&) override { return false; }
    bool OpenQWData(bool, CArray<CUnicodeString>&) override { return false; }
};

class CCancelledAppDialogs : public IAppDialogs {
public:
    bool NewForm(CUnicodeString&, int&, CUnicodeString&) override { return false; }
    bool PageSource(int&) override { return false; }
    void About() override {}
    bool HasOptionSheet(int) const override { return false; }
    bool OptionSheet(int) override { return false; }
};

// One seam: the installed implementation, or the default D.
template <class I, class D>
class CSeam {
public:
    I& Get() { return m_installed ? *m_installed : m_default; }
    I* Set(I* installed) { return std::exchange(m_installed, installed); }

private:
    D m_default;
    I* m_installed = nullptr;
};

CSeam<IFormViewDialogs, CCancelledViewDialogs> g_viewDialogs;
CSeam<IPageDialogs, CCancelledPageDialogs> g_pageDialogs;
CSeam<IFormSheets, CCancelledFormSheets> g_formSheets;
CSeam<IFileDialogs, CSaveOnlyFileDialogs> g_fileDialogs;
CSeam<IAppDialogs, CCancelledAppDialogs> g_appDialogs;

} // namespace

IFormViewDialogs& GetFormViewDialogs()
{
    return g_viewDialogs.Get();
}

IFormViewDialogs* SetFormViewDialogs(IFormViewDialogs* dialogs)
{
    return g_viewDialogs.Set(dialogs);
}

IPageDialogs& GetPageDialogs()
{
    return g_pageDialogs.Get();
}

IPageDialogs* SetPageDialogs(IPageDialogs* dialogs)
{
    return g_pageDialogs.Set(dialogs);
}

IFormSheets& GetFormSheets()
{
    return g_formSheets.Get();
}

IFormSheets* SetFormSheets(IFormSheets* sheets)
{
    return g_formSheets.Set(sheets);
}

IFileDialogs& GetFileDialogs()
{
    return g_fileDialogs.Get();
}

IFileDialogs* SetFileDialogs(IFileDialogs* dialogs)
{
    return g_fileDialogs.Set(dialogs);
}

IAppDialogs& GetAppDialogs()
{
    return g_appDialogs.Get();
}

IAppDialogs* SetAppDialogs(IAppDialogs* dialogs)
{
    return g_appDialogs.Set(dialogs);
}
