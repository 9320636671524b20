#pragma once
// What the form document tests share: a scratch folder, PTD definitions and
// pictures written there, and the messages and exceptions the document shows,
// recorded. The image library is the real one (ImageLibraryTestSupport.h).

#include "AppServices.h"
#include "BlockTestSupport.h"
#include "FormFile.h"
#include "ImageLibraryTestSupport.h"
#include "ImageServices.h"
#include "TiffImageDocument.h"

#include "FileTestSupport.h"
#include "MessageHandlers.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace FormTesting {

// The names of the errors the document reported, in order.
inline std::vector<std::u16string>& ReportedErrors()
{
    static std::vector<std::u16string> names;
    return names;
}

inline void RecordReport(const NObj::CException* e)
{
    const auto* check = dynamic_cast<const NObj::CCheckException*>(e);
    ReportedErrors().push_back(check ? check->Error().Name() : NObj::Testing::Text(e->GetMessageText()));
}

struct CPtdField {
    std::u16string uid;
    std::u16string name;
    bool checkmark = false;
    int x = 100; // left of the box
};

// A black-and-white picture with a frame.
inline PixwellDouble::CPicture BlackWhitePicture(int width, int height, int resolution)
{
    PixwellDouble::CPicture p;
    p.width = width;
    p.height = height;
    p.resolution = resolution;
    p.colorClass = ccBlackWhite;
    p.pixels.assign(size_t(p.RowBytes()) * height, 0);
    for (int x = 0; x < width; ++x)
        p.pixels[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return p;
}

inline std::u16string HexText(const std::vector<uint8_t>& bytes)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string hex;
    for (uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

inline std::u16string Number(int n)
{
    return NObj::Testing::Text(NObj::UnicodeStr(n));
}

// One page of a PTD definition: a picture of 200 x 100 pixels, its fields
// two-cell text entries or checkmarks.
inline std::u16string PtdText(const std::vector<CPtdField>& fields, int resolution = 300, int imageResolution = 300,
                              const std::u16string& formDefId = u"PTD-1")
{
    const std::vector<uint8_t> tiff = FormTesting::TiffBytes(BlackWhitePicture(200, 100, imageResolution));
    std::u16string items;
    for (const CPtdField& f : fields) {
        const std::u16string x = Number(f.x), x2 = Number(f.x + 20), x3 = Number(f.x + 30), x4 = Number(f.x + 50);
        if (f.checkmark)
            items += u"<FormItem UID=\"" + f.uid + u"\" Name=\"" + f.name + u"\" Type=\"Checkmark\"><CheckBox><Rect l=\"" +
                     x + u"\" t=\"10\" r=\"" + x2 + u"\" b=\"30\"/><Type>Cross</Type></CheckBox></FormItem>";
        else
            items += u"<FormItem UID=\"" + f.uid + u"\" Name=\"" + f.name +
                     u"\" Type=\"EntryField\"><EntryRows><EntryRow><CellsCount>2</CellsCount><Cells><Rect l=\"" + x +
                     u"\" t=\"40\" r=\"" + x2 + u"\" b=\"80\"/><Rect l=\"" + x3 + u"\" t=\"40\" r=\"" + x4 +
                     u"\" b=\"80\"/></Cells></EntryRow></EntryRows></FormItem>";
    }
    return u"<PTD><Form FormDefId=\"" + formDefId + u"\"><Page><Resolution>" + Number(resolution) +
           u"</Resolution><TiffImage TiffSize=\"" + Number(int(tiff.size())) + u"\">" + HexText(tiff) +
           u"</TiffImage><FormItems>" + items + u"</FormItems></Page></Form></PTD>";
}

// A TIFF header over bytes that are no image, as hex.
inline const std::string kDamagedTiffHex = "49492A0067617262616765";

// A package whose first page image is the damaged TIFF.
inline std::string WithDamagedPageImage(std::string package)
{
    const size_t open = package.find("<TiffImage TiffSize=\"");
    const size_t close = package.find("</TiffImage>", open);
    EXPECT_NE(close, std::string::npos);
    if (close != std::string::npos)
        package.replace(open, close - open,
                        "<TiffImage TiffSize=\"" + std::to_string(kDamagedTiffHex.size() / 2) + "\">" +
                            kDamagedTiffHex);
    return package;
}

// A new field of the kind at the end of the page definition's fields; an
// empty name leaves the generated one.
inline IBlock* AddField(CFormFile& form, int page, int kind, const char16_t* name, NObj::CRect box)
{
    NObj::CPtr<CShellBlock> field = CreateBlockOfKind(kind, nullptr);
    if (*name)
        field->SetName(NObj::CUnicodeString(name));
    field->SetRegions(OneRegion(box.left, box.top, box.right, box.bottom));
    IBlocks* blocks = form.GetPageDef(page).GetLayout()->GetBlocks();
    return blocks->InsertCopy(field, blocks->Size());
}

// A radio group over the page's checkmarks that lie inside box.
inline IBlock* AddRadioGroup(CFormFile& form, int page, NObj::CRect box, const char16_t* name = u"")
{
    IBlock* group = AddField(form, page, BLOCK_RADIO_GROUP, name, box);
    form.GetPageDef(page).GetLayout()->GetBlocks()->UpdateRadioGroups();
    return group;
}

class CFormFileTest : public NObj::Testing::CScratchFolder {
protected:
    void SetUp() override
    {
        CScratchFolder::SetUp();
        m_library.emplace();
        EnglishFieldMessages();
        NObj::TempFile::SetTemporaryDirOverride(NObj::Testing::U(Path("tmp")));
        ReportedErrors().clear();
        m_previousReporter = SetExceptionReporter(&RecordReport);
    }
    void TearDown() override
    {
        SetExceptionReporter(m_previousReporter);
        NObj::TempFile::SetTemporaryDirOverride(NObj::CUnicodeString());
        m_library.reset();
        CScratchFolder::TearDown();
    }
    // For a test that sets the foundation up itself.
    void EndImageLibraryScope() { m_library.reset(); }

    NObj::CUnicodeString WriteText(const std::string& name, const std::u16string& text)
    {
        WriteBytes(name, NObj::Testing::Utf8(NObj::CUnicodeString(text.c_str())));
        return UPath(name);
    }
    NObj::CUnicodeString WritePtd(const std::string& name, const std::vector<CPtdField>& fields,
                                  int resolution = 300, int imageResolution = 300)
    {
        return WriteText(name, PtdText(fields, resolution, imageResolution));
    }
    NObj::CUnicodeString WritePicture(const std::string& name, const PixwellDouble::CPicture& picture)
    {
        PixwellDouble::WriteWholeFile(UPath(name), FormTesting::TiffBytes(picture));
        return UPath(name);
    }

    // A page definition read from a PTD of those fields, named name.
    CPageDef PtdPage(CFormFile& form, const std::vector<CPtdField>& fields, const char16_t* name)
    {
        CPageDef page;
        EXPECT_TRUE(form.LoadPtdAsPageDef(WritePtd("page.ptd", fields), page));
        page.SetName(NObj::CUnicodeString(name));
        return page;
    }

    // A form in definition mode with one page definition per entry.
    void MakeForm(CFormFile& form, const std::vector<std::vector<CPtdField>>& pages)
    {
        for (size_t i = 0; i < pages.size(); ++i)
            form.AddPageDef(PtdPage(form, pages[i], (u"Page " + Number(int(i) + 1)).c_str()));
        form.SetMode(CFormFile::modeDefinition);
    }

    NObj::Testing::CRecordingHandler handler;
    NObj::CMessageHandlerSwitcher switcher{&handler, true, true};

private:
    TExceptionReporter m_previousReporter = nullptr;
    std::optional<CImageLibraryScope> m_library;
};

} // namespace FormTesting
