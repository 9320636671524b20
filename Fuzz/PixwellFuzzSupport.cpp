#include "PixwellFuzzSupport.h"

#include "PixwellModule.h"

#include "BitmapTools.h"

#include "Archive.h"
#include "MemoryFile.h"

#include "NimboObjects.h"
#include "Object.h"

namespace Fuzzing {

void SetUpPixwell()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetUpObjects();
    // The library's settings, as the main program opens them.
    if (!NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5"))
        Finding("the foundation does not start");
    PixwellModuleStartup(NObj::CUnicodeString((Folder() + "/").c_str(), 65001));
    Facade()->SetPdfDisabled(1);
}

NObj::CPtr<IPixwell> Facade()
{
    return NObj::CreateObject<IPixwell>(u"Pixwell");
}

void DrawDocument(IImageDocument* document)
{
    if (!document)
        return;
    document->IsSkewReliable();
    document->GetSkew();
    document->GetSourceImageInfo();
    NObj::CArray<int> shifts;
    document->GetVerticalSkewShifts(shifts);
    for (const NObj::CPtr<IImage>& image :
         {document->GetImage(), document->GetPrimaryImage(), document->GetReducedImage()}) {
        if (!image)
            continue;
        NObj::CArray<CImageBitmapRequest> requests;
        requests.Add(CImageBitmapRequest{});
        NObj::CArray<CDibBitmap*> bitmaps;
        image->CreateBitmaps(requests, bitmaps);
        for (int i = 0; i < bitmaps.Size(); ++i)
            delete bitmaps[i];
    }
}

std::vector<uint8_t> StoredArchive(NObj::IObject& object)
{
    NObj::CMemoryFile file;
    {
        NObj::CArchive archive(&file, NObj::CArchive::store);
        object.Serialize(archive);
        archive.Close();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    file.Seek(0, NObj::CBaseFile::begin);
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

void LoadArchive(NObj::IObject& object, const uint8_t* data, size_t size)
{
    NObj::CMemoryFile file;
    if (size > 0)
        file.Write(data, static_cast<int>(size));
    file.Seek(0, NObj::CBaseFile::begin);
    NObj::CArchive archive(&file, NObj::CArchive::load);
    object.Serialize(archive);
}

} // namespace Fuzzing
