#pragma once
// What the dialogs' tests share: a scratch folder with the registry and the
// program's resource modules, the window layer's application with its
// adapters, and a stand-in image library that names a few formats; the
// steps run once a modal dialog is up are the adapters' tests' (Later).

#include "AdapterTestSupport.h"
#include "ShellTestSupport.h"

#include "WindowAdapters.h"

#include "Pixwell.h"

#include "Languages.h"
#include "MessageHandlers.h"
#include "Object.h"
#include "Reports.h"
#include "Wnd/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace DialogTesting {

// UTF-8, to compare with paths and literals.
inline std::string Text(const NObj::CUnicodeString& text)
{
    return Unsup::ToQt(text).toStdString();
}

using UnsupTest::Later;
using UnsupTest::RaisesInternalError;

// The modal dialog on top, of the type asked.
template <class T>
T* ModalDialog()
{
    return dynamic_cast<T*>(QApplication::activeModalWidget());
}

// Formats as an image library names them: open {description, extensions},
// save {description, extension, type}.
struct COpenFormat {
    const char16_t* description;
    std::vector<const char16_t*> extensions;
};
struct CSaveFormat {
    const char16_t* description;
    const char16_t* extension;
    int type;
};

class CFakePixwell : public IPixwell {
public:
    static std::vector<COpenFormat>& Open()
    {
        static std::vector<COpenFormat> formats;
        return formats;
    }
    static std::vector<CSaveFormat>& Save()
    {
        static std::vector<CSaveFormat> formats;
        return formats;
    }

    int GetImageToolsMode() const override { return 1; }
    void SetMaxMemoryTempFileSize(int) override {}
    int GetMaxMemoryTempFileSize() const override { return 0; }
    void SetPdfDisabled(int) override {}
    NObj::CUnicodeString GetImageTypeDescription(int) const override { return {}; }
    TColorClass GetColorClass(int) const override { return ccColor; }
    bool IsMultipageType(int) const override { return false; }
    int GetOpenFormatCount() const override { return static_cast<int>(Open().size()); }
    void GetOpenFormat(int index, NObj::CUnicodeString& description,
                       NObj::CArray<NObj::CUnicodeString>& extensions) const override
    {
        description = Open().at(index).description;
        for (const char16_t* extension : Open().at(index).extensions)
            extensions.Add(extension);
    }
    int GetSaveFormatCount() const override { return static_cast<int>(Save().size()); }
    void GetSaveFormat(int index, NObj::CUnicodeString& description, NObj::CUnicodeString& extension,
                       int& type) const override
    {
        description = Save().at(index).description;
        extension = Save().at(index).extension;
        type = Save().at(index).type;
    }
    NObj::CPtr<IImageDocument> OpenDocument(const NObj::CUnicodeString&) override { return {}; }
    void PrepareImageFiles(const NObj::CUnicodeString&, int, const NObj::CUnicodeString&, IPrepareImageMode*,
                           IPrepareImageCallback*, int) override
    {
    }
    NObj::CPtr<IImageDocument> OpenDocumentEx(const NObj::CUnicodeString&, IPrepareImageMode*, int) override
    {
        return {};
    }
    NObj::CPtr<IImageDocument> CreateDocumentFromBitmap(CDibBitmap*, int) override { return {}; }
    void SaveBitmap(CDibBitmap*, const NObj::CUnicodeString&, int, int, IPrepareImageMode*) override {}
    NObj::CPtr<IImageDocument> ConvertBitmapToDocument(CDibBitmap*, int, int, IPrepareImageMode*) override
    {
        return {};
    }
    NObj::CPtr<IImageDocument> CreateDocumentFromDib(const CPackedDib&, int) override { return {}; }
    void SaveDib(const CPackedDib&, const NObj::CUnicodeString&, int, int, IPrepareImageMode*) override {}
    NObj::CPtr<IImageDocument> ConvertDibToDocument(const CPackedDib&, int, int, IPrepareImageMode*) override
    {
        return {};
    }
    NObj::CPtr<IImageDocument> CreateDocumentFromMemoryImage(const CMemoryImageDescription&, const void*) override
    {
        return {};
    }
    void SaveMemoryImage(const CMemoryImageDescription&, const NObj::CUnicodeString&, IPrepareImageMode*,
                         const void*) override
    {
    }
    NObj::CPtr<IImageDocument> ConvertMemoryImageToDocument(const CMemoryImageDescription&, IPrepareImageMode*,
                                                            const void*) override
    {
        return {};
    }
    NObj::CPtr<IImageDocument> CreateDocumentFromImageCallback(const CMemoryImageDescription&,
                                                               IMemoryImageCallback*) override
    {
        return {};
    }
    void SaveCallbackImage(const CMemoryImageDescription&, const NObj::CUnicodeString&, IPrepareImageMode*,
                           IMemoryImageCallback*) override
    {
    }
    NObj::CPtr<IImageDocument> ConvertCallbackImageToDocument(const CMemoryImageDescription&, IPrepareImageMode*,
                                                              IMemoryImageCallback*) override
    {
        return {};
    }
    void GetFilePages(const NObj::CUnicodeString&, NObj::CArray<CFilePageInfo>&, int) override {}
    NObj::CPtr<IMultipageImageWriter> CreateMultipageWriter(const NObj::CUnicodeString&, int) override { return {}; }
    void ExportBitmap(CDibBitmap*, const NObj::CUnicodeString&, int, int, int, IJpegExtendedParams*) override {}
    void ExportDib(const CPackedDib&, const NObj::CUnicodeString&, int, int, int, IJpegExtendedParams*) override {}
};

class CDialogTest : public ShellTesting::CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        app = std::make_unique<Wnd::Application>();
        Initialize();
        NObj::SetCurrentLanguageCode(0);
        Unsup::InstallWindowLayerHooks();
        m_switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&shown);
    }
    void TearDown() override
    {
        m_switcher.reset();
        Unsup::RemoveWindowLayerHooks();
        NObj::SetMainWindow(nullptr);
        CShellFolder::TearDown();
        app.reset();
    }

    std::unique_ptr<Wnd::Application> app;
    // Every message the foundation shows, answered with OK.
    NObj::Testing::CRecordingHandler shown;

private:
    std::unique_ptr<NObj::CMessageHandlerSwitcher> m_switcher;
};

} // namespace DialogTesting
