// FuzzSeeds CORPUS: writes the seeds that the readers' own writers make into
// CORPUS/<target>/: native form files of the bundled sample (in definition
// and filling mode, and the damage the reader must refuse as the file's
// error), its filled data, its package packed as the form update is, TIFF
// pages in the fax codings of the image writer, pages of the own lossless
// coding, on their own and in TIFF files, with the black-and-white layer
// their header names, the image document layer's prepared files and
// archives, and the page texts and auxiliary information that the PDF reader
// gives of the PDF seeds' first pages, as the form stores them.

#include "FormFuzzSupport.h"
#include "ImageFuzzSupport.h"
#include "LosslessSeeds.h"
#include "PdfSeeds.h"
#include "PixwellSeeds.h"

#include "FormFile.h"
#include "ImageSource.h"
#include "PixelFormat.h"
#include "ShellLayout.h"
#include "Undo.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

std::string g_corpus;

NObj::CUnicodeString Path(const std::string& target, const std::string& name)
{
    std::filesystem::create_directories(g_corpus + "/" + target);
    return NObj::CUnicodeString((g_corpus + "/" + target + "/" + name).c_str(), 65001);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void OpenSample(CFormFile& form, bool filled)
{
    if (!form.Open(NObj::CUnicodeString(FUZZ_SAMPLES_DIR "/Sample.mptd", 65001), false))
        Fuzzing::Finding("the sample form does not open");
    if (!filled)
        return;
    form.SetMode(CFormFile::modeFilling);
    IBlocks* fields = form.GetDocumentPage(0).GetLayout()->GetBlocks();
    fields->GetAt(0)->SetText(NObj::CUnicodeString(u"Ona"), 0);
    CFormError error;
    error.fields.Add(CFieldRef{0, 0});
    error.message = u"Check the name";
    form.AddError(error);
}

// The sample filled, changed, saved as a native file and damaged.
void WriteNative(const std::string& name, const std::function<void(CFormFile&)>& change,
                 uint32_t damagedMarker = 0)
{
    CFormFile form;
    OpenSample(form, true);
    if (change)
        change(form);
    const NObj::CUnicodeString path = Path("Native", name);
    if (!form.Save(path))
        Fuzzing::Finding("a native seed cannot be saved");
    if (!damagedMarker)
        return;
    const std::string file = path.CreateString(65001).Ptr();
    std::string bytes = ReadAll(file);
    const std::string marker{char(damagedMarker), char(damagedMarker >> 8), char(damagedMarker >> 16),
                             char(damagedMarker >> 24)};
    const size_t at = bytes.find(marker);
    if (at == std::string::npos)
        Fuzzing::Finding("no layout marker in the native seed");
    bytes[at] = char(bytes[at] ^ 1);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void WritePackedPackage()
{
    const std::string package = ReadAll(FUZZ_SAMPLES_DIR "/Sample.mptd");
    const std::string path = Path("Gzip", "Sample.mptd.gz").CreateString(65001).Ptr();
    gzFile out = gzopen(path.c_str(), "wb9");
    if (!out || gzwrite(out, package.data(), unsigned(package.size())) != int(package.size()) || gzclose(out) != Z_OK)
        Fuzzing::Finding("the packed package cannot be written");
}

// Small pages with a pattern, two of them in the multi-page cases.
void WriteTiff(const std::string& name, int pixelFormat, int compression, int bits, int samples, int pages)
{
    const int width = 45, height = 40;
    const NObj::CUnicodeString path = Path("Image", name);
    for (int page = 0; page < pages; ++page) {
        const NObj::CPtr<CFileObject> file = CreateDiskFileObject(path);
        std::unique_ptr<CImageFile> image(
            page == 0 ? CreateImageFileForWriting(file, pixelFormat, IFF_TIFF, compression, width, height,
                                                  DefaultResolution(), bits, samples)
                      : CreateImageFileForAppend(file, pixelFormat, IFF_TIFF, compression, width, height,
                                                 DefaultResolution(), bits, samples));
        const int lineBytes = pixelFormat == PF_BlackWhite ? (width + 7) / 8 : width * samples;
        std::vector<uint8_t> lines(size_t(lineBytes * height));
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i] = uint8_t((i / 5 + page) % 3 == 0 ? 0xFF : i * 7);
        if (!Fuzzing::WritePage(*image, lines))
            Fuzzing::Finding("an image seed cannot be written");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    g_corpus = std::filesystem::absolute(argv[1]).string();
    Fuzzing::SetUpForms();
    Fuzzing::Guarded([] {
        {
            CFormFile form;
            OpenSample(form, false);
            if (!form.Save(Path("Native", "definition.qwf")))
                Fuzzing::Finding("a native seed cannot be saved");
        }
        WriteNative("filled.qwf", nullptr);
        // Faults once found, now the file's error.
        WriteNative("page-without-layout.qwf", [](CFormFile& form) { form.GetDocumentPage(0).Detach(); });
        WriteNative("image-source-none.qwf", [](CFormFile& form) {
            CPageDef& page = form.GetPageDef(0);
            const NObj::CPtr<ILayout> layout = page.GetLayout();
            page.Release();
            dynamic_cast<IUndoable*>(layout.Get())->SetUndoStack(nullptr);
            page.Attach(layout, new CImageSource, NObj::CUnicodeString());
        });
        WriteNative("bad-start-marker.qwf", nullptr, LAYOUT_STREAM_START);
        WriteNative("bad-end-marker.qwf", nullptr, LAYOUT_STREAM_END);
        CFormFile form;
        OpenSample(form, true);
        form.WriteQWDataFile(Path("QWData", "filled.qwdata"));
        WritePackedPackage();
        WriteTiff("fax4-two-pages.tif", PF_BlackWhite, IC_CCITTFax4, 1, 1, 2);
        WriteTiff("huffman.tif", PF_BlackWhite, IC_CCITTHuffman, 1, 1, 1);
        Fuzzing::WriteLosslessSeeds(g_corpus + "/OwnLossless");
        Fuzzing::WritePdfPageTextSeeds(g_corpus);
        Fuzzing::WritePixwellSeeds(g_corpus);
    });
    return 0;
}
