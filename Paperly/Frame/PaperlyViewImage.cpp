// The form view's status panes, the export of the filled page as an image,
// and the refresh after a change of the settings.

#include "PaperlyView.h"

#include "FormDialogs.h"
#include "FormRenderSystem.h"
#include "PaperlyDoc.h"
#include "StatusPanes.h"

#include "BoxPresentations.h"
#include "LongOperation.h"

#include "ImageSource.h"
#include "Layout.h"
#include "ShellSettings.h"

#include "BitmapTools.h"

#include "ERRORS.h"
#include "FileSystem.h"
#include "MessageHandlers.h"

#include <cstring>

NObj::CMessage MSG_QW_SAVING_IMAGE(u"MSG_QW_SAVING_IMAGE", 0);

using NObj::CUnicodeString;

// ---------------------------------------------------------------- panes

CUnicodeString CPaperlyView::GetPaneText(int paneId)
{
    switch (paneId) {
    case ID_HINT_PANE:
        return HintPaneText(GetDocumentMode(), GetStatusPrompt(), GetAnchorBlock());
    case ID_FIELD_PANE: {
        CBoxPresentation* anchor = GetAnchorPresentation();
        return anchor ? FieldPaneText(anchor->GetBlock(), anchor->GetLabelText()) : CUnicodeString();
    }
    case ID_IMAGE_PANE: {
        // A metafile page has no image document, yet its pane names it.
        CPageImageInfo info;
        CRenderSystem* render = GetRenderSystem();
        IImageSource* source = render ? render->GetImageSource() : nullptr;
        info.shown = source && GetLayout() && source->GetKind() != IImageSource::kindNone;
        if (info.shown) {
            info.size = GetLayout()->GetPageSize();
            info.sourceKind = source->GetKind();
            info.resolution = source->GetResolution();
            if (NObj::CPtr<IImage> image = GetDisplayImage())
                info.colourClass = int(image->GetColorClass());
        }
        return ImagePaneText(info);
    }
    default:
        NOBJ_ASSERT(false);
        return CUnicodeString();
    }
}

// ---------------------------------------------------------------- image export

void SaveImageToFile(IImage* image, const CUnicodeString& path, int saveType, IImageModification* modification,
                     NObj::IObject* parameters)
{
    if (!NOBJ_ASSERT(image != nullptr))
        return;
    NObj::CArray<CImageSaveRequest> requests;
    CImageSaveRequest request;
    request.fileName = path;
    request.fileType = TImageFileType(saveType);
    request.modification = modification;
    request.formatParameters = parameters;
    requests.Add(request);
    image->Save(requests);
}

std::unique_ptr<CDibBitmap> CreateWhitePageBitmap(NObj::CSize size, int resolution)
{
    auto bitmap = std::make_unique<CDibBitmap>(size, 1, resolution, resolution, false);
    // Whatever the painting leaves uncovered must be paper, not old memory.
    const uint8_t* table = bitmap->ColorTable();
    const bool zeroIsWhite = bitmap->ColorTableEntries() > 0 && table[0] == 0xFF && table[1] == 0xFF && table[2] == 0xFF;
    std::memset(bitmap->Bits(), zeroIsWhite ? 0x00 : 0xFF, bitmap->BitsSize());
    return bitmap;
}

void CPaperlyView::SaveImageAs()
{
    CPaperlyDoc* doc = GetPaperlyDoc();
    if (!doc)
        return;
    const CFormFile& form = doc->GetFormFile();
    if (form.GetMode() == CFormFile::modeFilling && form.IsPublished()) {
        doc->CheckForm();
        if (form.GetErrors().Size() > 0) {
            const NObj::CMessage& question = doc->HasOnlyWarnings() ? MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING
                                                                    : MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS;
            if (NObj::MessageBoxW(question, NObj::mbYesNo | NObj::mbDefaultButton2) == NObj::idNo)
                return;
        }
    }
    CUnicodeString path;
    if (GetFileDialogs().SaveImage(NObj::FileSystem::GetName(doc->CDocumentCore::GetPathName()), path))
        SaveImage(path);
}

void CPaperlyView::SaveImage(const CUnicodeString& path)
{
    CLongOperation operation(MSG_QW_SAVING_IMAGE.UnicodeStr(), true);
    auto* render = dynamic_cast<CFormRenderSystem*>(GetRenderSystem());
    ILayout* layout = GetLayout();
    if (!NOBJ_ASSERT(render != nullptr) || !NOBJ_ASSERT(layout != nullptr))
        return;
    const int saveType = GetShellSettings().GetSaveImageFormat(0);
    const NObj::CSize size = layout->GetPageSize();
    std::unique_ptr<CDibBitmap> bitmap = CreateWhitePageBitmap(size, layout->GetResolution());

    NObj::CPtr<IPixwell> facade = NObj::CreateObject<IPixwell>(u"Pixwell");
    if (!NOBJ_ASSERT(facade != nullptr))
        return;
    NObj::CPtr<IImageDocument> document = facade->CreateDocumentFromBitmap(bitmap.get(), layout->GetResolution());
    NObj::CPtr<IImage> image = document ? document->GetImage() : nullptr;
    NObj::CPtr<IImageModification> modification = NObj::CreateObject<IImageModification>(u"ImageModification");
    NObj::CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    if (!NOBJ_ASSERT(image != nullptr) || !NOBJ_ASSERT(modification != nullptr) || !NOBJ_ASSERT(region != nullptr))
        return;
    modification->SetScale(NObj::rational(1));
    region->SetRect(NObj::CRect(0, 0, image->GetWidth(), image->GetHeight()));
    modification->SetRegion(region);
    modification->SetBitmapModificationCallback(render);
    SaveImageToFile(image, path, saveType, modification, nullptr);
    GetZoom().UpdateScrollSizes();
}

// ---------------------------------------------------------------- settings

void CPaperlyView::OnSettingsChanged()
{
    if (CBoxPresentations* boxes = GetPresentations())
        boxes->ApplySettings();
    // The reloaded zoom is shown at once, not at the next resize.
    if (HasImageDocument())
        UpdateZoom();
}
