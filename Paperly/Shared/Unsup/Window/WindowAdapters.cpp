#include "WindowAdapters.h"

#include "AppServices.h"
#include "LongOperation.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "ModuleData.h"
#include "NimboObjects.h"
#include "PipeLine.h"
#include "ResourceInfo.h"
#include "WindowServices.h"
#include "WindowSystem.h"

#include "Wnd/Application.h"
#include "Wnd/FileDialog.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/Images.h"
#include "Wnd/MessageBox.h"
#include "Wnd/SystemMetrics.h"

#include <QApplication>
#include <QPalette>
#include <QThread>
#include <QWidget>

#include <dlfcn.h>

namespace Unsup {

namespace {

constexpr int kSaveAsCaption = 0xF001; // "Save As"

// The widget a window handle names, null when it is gone.
QWidget* Live(NObj::TWindow window)
{
    if (!window)
        return nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget == window)
            return widget;
    return nullptr;
}

// A top-level window's owner: the window of its parent widget.
QWidget* OwnerOf(QWidget* window)
{
    return window->isWindow() && window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

bool Owns(QWidget* owner, QWidget* window)
{
    for (QWidget* w = OwnerOf(window); w; w = OwnerOf(w))
        if (w == owner)
            return true;
    return false;
}

QPixmap IconOfResource(int iconId)
{
    NObj::TModuleHandle module = NObj::FindResourceW(iconId, NOBJ_RT_GROUP_ICON);
    const auto* image = module ? static_cast<const NObjImage*>(NObj::GetResourceData(module, iconId, NOBJ_RT_GROUP_ICON))
                               : nullptr;
    return image ? Wnd::PixmapFromBytes(image->format, image->bytes, image->size) : QPixmap();
}

class CQtWindowSystem : public NObj::IWindowSystem {
public:
    void TopLevelWindows(NObj::CArray<NObj::TWindow>& windows) override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            windows.Add(widget);
    }
    bool IsChildWindow(NObj::TWindow window) override
    {
        QWidget* w = Live(window);
        return w && !w->isWindow();
    }
    NObj::TWindow Parent(NObj::TWindow window) override
    {
        QWidget* w = Live(window);
        return w && !w->isWindow() ? w->parentWidget() : nullptr;
    }
    NObj::TWindow Owner(NObj::TWindow window) override
    {
        QWidget* w = Live(window);
        return w ? OwnerOf(w) : nullptr;
    }
    bool IsEnabled(NObj::TWindow window) override
    {
        QWidget* w = Live(window);
        return w && w->isEnabled();
    }
    void Enable(NObj::TWindow window, bool enable) override { Wnd::EnableWindow(Live(window), enable); }
    NObj::TWindow LastActivePopup(NObj::TWindow window) override
    {
        QWidget* w = Live(window);
        if (!w)
            return nullptr;
        for (QWidget* popup : {QApplication::activeModalWidget(), QApplication::activeWindow()})
            if (popup && popup != w && Owns(w, popup))
                return popup;
        return w;
    }
    bool IsVisible(NObj::TWindow window) override
    {
        QWidget* w = Live(window);
        return w && w->isVisible();
    }
    int MessageBox(NObj::TWindow owner, const char16_t* text, const char16_t* caption, int flags, int iconId) override
    {
        return Wnd::MessageBox(Live(owner), QString::fromUtf16(text), QString::fromUtf16(caption), flags,
                               iconId ? IconOfResource(iconId) : QPixmap());
    }
    uint32_t SystemColor(int index) override
    {
        const QColor color = Wnd::GetSysColor(index);
        return color.isValid() ? Wnd::RefFromColor(color) : IWindowSystem::SystemColor(index);
    }
};

class CQtWindowServices : public IWindowServices {
public:
    void EnableMainWindow(bool enable) override { Wnd::EnableWindow(Live(NObj::GetMainWindow()), enable); }
    bool AskSaveFilePath(const CSaveFileRequest& request, NObj::CUnicodeString& path) override
    {
        Wnd::FileDialogRequest asked;
        asked.caption = Wnd::LoadString(kSaveAsCaption);
        asked.folder = ToQt(request.folder);
        asked.fileName = ToQt(request.fileName);
        if (!request.filter.IsEmpty())
            asked.nameFilters << ToQt(request.filter);
        asked.defaultSuffix = ToQt(request.defaultExtension);
        QString chosen;
        if (!Wnd::AskSaveFile(Live(NObj::GetMainWindow()), asked, chosen))
            return false;
        path = FromQt(chosen);
        return true;
    }
    bool AskOpenFilePath(const COpenFileRequest& request, NObj::CUnicodeString& path) override
    {
        Wnd::FileDialogRequest asked;
        asked.caption = ToQt(request.caption);
        asked.folder = ToQt(request.folder);
        if (!request.filter.IsEmpty()) {
            const QString patterns = ToQt(request.filter).replace(u';', u' ');
            asked.nameFilters << (request.filterTitle.IsEmpty() ? patterns
                                                                : ToQt(request.filterTitle) + " (" + patterns + ")");
        }
        QString chosen;
        if (!Wnd::AskOpenFile(Live(NObj::GetMainWindow()), asked, chosen))
            return false;
        path = FromQt(chosen);
        return true;
    }
    void OpenFile(const NObj::CUnicodeString& path) override { Wnd::OpenWithDesktop(ToQt(path)); }
};

// Shows the wait cursor on the GUI thread; a worker's request is queued there.
class CGuiWaitCursor : public IWaitCursor {
public:
    void* ShowWaitCursor() override
    {
        OnGuiThread([] { Wnd::Application* app = Wnd::Application::Instance();
                         app ? app->BeginWaitCursor() : QGuiApplication::setOverrideCursor(Qt::WaitCursor); });
        return nullptr;
    }
    void RestoreCursor(void*) override
    {
        OnGuiThread([] { Wnd::Application* app = Wnd::Application::Instance();
                         app ? app->EndWaitCursor() : QGuiApplication::restoreOverrideCursor(); });
    }

private:
    template <class F>
    static void OnGuiThread(F step)
    {
        if (!qApp)
            return;
        if (QThread::currentThread() == qApp->thread())
            step();
        else
            QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
    }
};

class CFrameLongOperationSink : public ILongOperationSink {
public:
    void BeginWaitCursor() override
    {
        if (Wnd::Application* app = Wnd::Application::Instance())
            app->BeginWaitCursor();
    }
    void EndWaitCursor() override
    {
        if (Wnd::Application* app = Wnd::Application::Instance())
            app->EndWaitCursor();
    }
    void ShowMessage(const NObj::CUnicodeString& message) override
    {
        if (Wnd::FrameWindow* frame = MainFrame())
            frame->SetMessageText(ToQt(message));
    }
    void ShowIdleMessage() override
    {
        if (Wnd::FrameWindow* frame = MainFrame())
            frame->SetMessageText(0xE001);
    }

private:
    static Wnd::FrameWindow* MainFrame()
    {
        Wnd::Application* app = Wnd::Application::Instance();
        return app ? app->MainWindow() : nullptr;
    }
};

CQtWindowSystem g_windowSystem;
CFrameLongOperationSink g_longOperationSink;
CQtWindowServices g_windowServices;
CGuiWaitCursor g_waitCursor;

using TSetWaitCursor = void (*)(IWaitCursor*);

TSetWaitCursor WaitCursorExport(void* module)
{
    return module ? reinterpret_cast<TSetWaitCursor>(dlsym(module, "ImageSetWaitCursor")) : nullptr;
}

} // namespace

void InstallWindowLayerHooks()
{
    Wnd::SetStringSource([](int id) {
        NObj::CUnicodeString text;
        NObj::LoadStringW(id, text);
        return ToQt(text);
    });
    Wnd::SetMessageSink([](const QString& text, int flags) { return NObj::MessageBoxW(FromQt(text).Ptr(), flags); });
    Wnd::SetExceptionReporter([](std::exception_ptr exception) {
        try {
            std::rethrow_exception(exception);
        } catch (NObj::CException* e) {
            ::ReportException(e);
            e->Delete();
        } catch (const std::exception& e) {
            NObj::MessageBoxW(FromQt(QString::fromLocal8Bit(e.what())).Ptr(), NObj::mbIconStop);
        }
    });
}

void RemoveWindowLayerHooks()
{
    Wnd::SetExceptionReporter(nullptr);
    Wnd::SetMessageSink(nullptr);
    Wnd::SetStringSource(nullptr);
}

void InstallWindowSystem()
{
    NObj::SetWindowSystem(&g_windowSystem);
}

void RemoveWindowSystem()
{
    if (NObj::GetWindowSystem() == &g_windowSystem)
        NObj::SetWindowSystem(nullptr);
}

void InstallWindowServices()
{
    SetWindowServices(&g_windowServices);
}

void RemoveWindowServices()
{
    if (&GetWindowServices() == &g_windowServices)
        SetWindowServices(nullptr);
}

bool InstallImageWaitCursor(void* imageModule)
{
    TSetWaitCursor set = WaitCursorExport(imageModule);
    if (!set)
        return false;
    set(&g_waitCursor);
    return true;
}

void InstallLongOperationSink()
{
    SetLongOperationSink(&g_longOperationSink);
}

void RemoveLongOperationSink()
{
    SetLongOperationSink(nullptr);
}

IWaitCursor& GuiWaitCursor()
{
    return g_waitCursor;
}

void RemoveImageWaitCursor(void* imageModule)
{
    if (TSetWaitCursor set = WaitCursorExport(imageModule))
        set(nullptr);
}

IWaitCursor* ImageWaitCursor(void* imageModule)
{
    using TGetWaitCursor = IWaitCursor* (*)();
    auto get = imageModule ? reinterpret_cast<TGetWaitCursor>(dlsym(imageModule, "ImageGetWaitCursor")) : nullptr;
    return get ? get() : nullptr;
}

} // namespace Unsup
