/*
 * Tests a form page from loading to its package text: made from a picture or a definition, bound
 * to a definition again, given another image, written out, and copied into a document. CFormFile
 * loads the page, after which layout, image source and undo stack have to stay in step through
 * each change. A rebinding or image replacement that fails must leave the page as it was. Messages
 * for the user are collected in handler, where the tests check them.
 */
#include "FormFileTestSupport.h"

#include "PTDParser.h"

#include "PrintStrings.h"

#include <gtest/gtest.h>

#include <string>

using namespace FormTesting;
using NObj::CPtr;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

class PageDef : public CFormFileTest {};

// Writes the fields in block order as name:id, joined by commas, so one comparison covers names,
// ids, order and count. A field that has lost its binding shows the id 0x00000000.
std::u16string FieldSummary(ILayout* layout)
{
    std::u16string summary;
    IBlocks* blocks = layout->GetBlocks();
    for (int i = 0; i < blocks->Size(); ++i)
        summary += (i ? u"," : u"") + Text(blocks->GetAt(i)->GetName()) + u":" + Text(blocks->GetAt(i)->GetIdText());
    return summary;
}

TEST_F(PageDef, PictureOfAnotherResolutionIsConvertedWithAMessage)
{
    CFormFile form;
    CPageDef page;
    int version = 0;
    // 200 x 100 at 200 dpi becomes 300 x 150 at 300 dpi, each side times 300 / 200, and layout and
    // image source must both have the new size. For a picture, version comes back as -1.
    ASSERT_TRUE(form.LoadPictureAsPageDef(WritePicture("page.tif", BlackWhitePicture(200, 100, 200)), page, version));
    EXPECT_EQ(version, -1);
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(handler.texts[0], u"The image resolution (200 dpi) will be changed to the form resolution (300 dpi).");
    EXPECT_EQ(page.GetLayout()->GetResolution(), 300);
    EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(300, 150));
    int width = 0, height = 0;
    page.GetImageSource()->GetSize(width, height);
    EXPECT_EQ(NObj::CSize(width, height), NObj::CSize(300, 150));
    EXPECT_FALSE(page.IsBoundToPtd());
    EXPECT_EQ(page.GetUndoStack(), page.GetImageSource()->GetImageDocument()->GetUndoStack());
    page.Release();
}

// The first member also becomes part of the test's name, so it has to be unique and made of
// letters and digits, as GoogleTest requires.
struct CPtdLoadCase {
    const char* what;
    int resolution;
    int imageResolution;
    bool loads;
};

class PtdLoading : public PageDef, public ::testing::WithParamInterface<CPtdLoadCase> {};

TEST_P(PtdLoading, OnlyAtTheFormResolution)
{
    const CPtdLoadCase& c = GetParam();
    CFormFile form;
    CPageDef page;
    EXPECT_EQ(form.LoadPtdAsPageDef(WritePtd("page.ptd", {{u"A1", u"Name"}}, c.resolution, c.imageResolution), page),
              c.loads);
    // A refused definition must leave the page without a layout.
    EXPECT_EQ(page.HasLayout(), c.loads);
    if (!c.loads)
        return;
    EXPECT_TRUE(page.IsBoundToPtd());
    EXPECT_EQ(Text(page.GetPtdFormDefId()), u"PTD-1");
    ASSERT_EQ(page.GetFieldIds().Size(), 1);
    EXPECT_EQ(page.GetFieldIds()[0], 0xA1);
    EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(200, 100));
    page.Release();
}

// The second case agrees with its own image and is still refused: a definition isn't converted to
// the form resolution as a picture is.
INSTANTIATE_TEST_SUITE_P(Cases, PtdLoading,
                         ::testing::Values(CPtdLoadCase{"AtTheFormResolution", 300, 300, true},
                                           CPtdLoadCase{"DefinitionAt200", 200, 200, false},
                                           CPtdLoadCase{"ImageAt200", 300, 200, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PageDef, UpdateFromPtdKeepsKnownFieldsAndUnbindsLostOnes)
{
    CFormFile form;
    CPageDef page = PtdPage(form, {{u"1", u"Name"}, {u"2", u"Agree", true, 150}}, u"Page 1");
    IBlocks* blocks = page.GetLayout()->GetBlocks();
    blocks->GetAt(0)->SetName(CUnicodeString(u"Renamed"));
    blocks->GetAt(0)->SetRequired(1);

    // Field 1 moved, field 2 lost, field 3 new.
    PTDParser parser;
    parser.LoadXml(CUnicodeString(PtdText({{u"1", u"Name", false, 10}, {u"3", u"Extra"}}).c_str()));
    page.BindToPtd(parser.GetXml());
    // The reference keeps the old layout alive, so a new one can't turn up at the same address and
    // pass the pointer comparison. BindToPtd has to come first, since UpdateFromPtd takes no
    // argument and works from the bound text.
    const CPtr<ILayout> layout = page.GetLayout();
    page.UpdateFromPtd();

    EXPECT_EQ(page.GetLayout(), layout.Get());
    // Fields are matched by UID and not by name: field 1 keeps its changed name and required flag,
    // while its position comes from the new definition. Field 2 stays in the layout with the id 0.
    // Field 3 gets a generated name, not the Extra of its definition.
    EXPECT_EQ(FieldSummary(layout), u"Renamed:0x00000001,Agree:0x00000000,Text1:0x00000003");
    EXPECT_TRUE(blocks->GetAt(0)->IsRequired());
    EXPECT_EQ(blocks->GetAt(0)->GetBoundRect().left, 5);
    ASSERT_EQ(page.GetFieldIds().Size(), 2);
    EXPECT_EQ(page.GetFieldIds()[1], 3);
    EXPECT_NE(page.GetUndoStack(), nullptr);
    EXPECT_EQ(LayoutUndoable(layout)->GetUndoStack(), page.GetUndoStack());
    page.Release();
}

TEST_F(PageDef, ABoundPageWhoseImageCannotBeReadKeepsItsFieldsAndItsDefinition)
{
    const CUnicodeString good(PtdText({{u"1", u"Name"}}).c_str());
    WriteBytes("damaged.ptd", WithDamagedPageImage(NObj::Testing::Utf8(good)));
    CFormFile form;
    CPageDef page;
    // The damaged image doesn't stop the load: the page comes with its fields, without an image,
    // and no message has been reported by the end of the test.
    ASSERT_TRUE(form.LoadPtdAsPageDef(UPath("damaged.ptd"), page));
    EXPECT_EQ(page.GetImageSource()->GetKind(), IImageSource::kindNone);
    EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(2480, 3508));
    EXPECT_EQ(FieldSummary(page.GetLayout()), u"Name:0x00000001");
    // The package carries the definition as it came, its image included.
    EXPECT_NE(Text(page.WritePageDefXml()).find(Text(page.GetPtdText())), std::u16string::npos);
    EXPECT_NE(Text(page.GetPtdText()).find(std::u16string(kDamagedTiffHex.begin(), kDamagedTiffHex.end())),
              std::u16string::npos);

    // A readable definition brings the image and its size back.
    page.RebindToPtd(WritePtd("good.ptd", {{u"1", u"Name"}}));
    EXPECT_EQ(page.GetImageSource()->GetKind(), IImageSource::kindImageDocument);
    EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(200, 100));
    EXPECT_TRUE(handler.texts.empty());
    page.Release();
}

TEST_F(PageDef, RebindingToABadFileKeepsTheOldDefinition)
{
    CFormFile form;
    CPageDef page = PtdPage(form, {{u"1", u"Name"}}, u"Page 1");
    const CUnicodeString before = page.GetPtdText();
    // This definition is well-formed and has a resolution, but neither image nor FormItems, so the
    // failure comes after parsing. The old text and fields have to survive it.
    page.RebindToPtd(WriteText("bad.ptd", u"<PTD><Form><Page><Resolution>300</Resolution></Page></Form></PTD>"));
    EXPECT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(page.GetPtdText(), before);
    EXPECT_EQ(FieldSummary(page.GetLayout()), u"Name:0x00000001");

    page.RebindToPtd(WritePtd("new.ptd", {{u"1", u"Name"}, {u"5", u"More"}}));
    EXPECT_EQ(FieldSummary(page.GetLayout()), u"Name:0x00000001,Text1:0x00000005");
    EXPECT_EQ(Text(page.GetSourcePath()), Text(UPath("new.ptd")));
    page.Release();
}

TEST_F(PageDef, ReplacingTheImage)
{
    CFormFile form;
    CPageDef page;
    int version = 0;
    ASSERT_TRUE(form.LoadPictureAsPageDef(WritePicture("page.tif", BlackWhitePicture(200, 100, 300)), page, version));
    // The reference keeps the old source alive, so comparing pointers later is meaningful.
    const CPtr<CImageSource> oldSource = page.GetImageSource();

    page.ReplaceImage(WriteText("broken.tif", u"no image"));
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(handler.texts[0], u"Could not change image source. The new image file may have an incorrect format.");
    EXPECT_EQ(page.GetImageSource(), oldSource.Get());

    // 400 x 100 at 150 dpi doubles to 800 x 200 at 300 dpi. The page also has to move to the undo
    // stack of the new image's document.
    page.ReplaceImage(WritePicture("wide.tif", BlackWhitePicture(400, 100, 150)));
    EXPECT_NE(page.GetImageSource(), oldSource.Get());
    EXPECT_EQ(page.GetLayout()->GetPageSize(), NObj::CSize(800, 200));
    EXPECT_EQ(page.GetImageSource()->GetResolution(), 300);
    EXPECT_EQ(Text(page.GetSourcePath()), Text(UPath("wide.tif")));
    EXPECT_EQ(page.GetUndoStack(), page.GetImageSource()->GetImageDocument()->GetUndoStack());
    page.Release();
}

TEST_F(PageDef, PackageTextOfABoundPage)
{
    CFormFile form;
    // The field name is given as XML text and stands for a plain less-than sign between A and B,
    // which has to be escaped once when written. The quotes in the page name have to be escaped
    // too.
    CPageDef page = PtdPage(form, {{u"1", u"A&lt;B"}}, u"Page \"1\"");
    page.SetDefOccur(2);
    page.SetMaxOccur(3);
    const std::u16string xml = Text(page.WritePageDefXml());
    const std::u16string head = u"\n<PageDef DefOccur=\"2\" MinOccur=\"1\" MaxOccur=\"3\">"
                                u"\n<PageLayoutDef LayoutType=\"PTD\">\n<PTDDef>" +
                                Text(page.GetPtdText()) + u"\n</PTDDef>\n</PageLayoutDef>"
                                u"\n<PageDataDef Name=\"Page &quot;1&quot;\" IsBoundToPTD=\"true\" ReferedPTD=\"PTD-1\">"
                                u"\n<FieldDataDefs Count=\"1\">";
    EXPECT_EQ(xml.substr(0, head.size()), head);
    EXPECT_NE(xml.find(u"FieldName=\"A&lt;B\""), std::u16string::npos);
    const std::u16string tail = u"\n<HorizontalAlignment>LeftJustified</HorizontalAlignment>"
                                u"\n<VerticalAlignment>BaseLine</VerticalAlignment>"
                                u"\n</NewFieldsFormat>\n</PageDataDef>\n</PageDef>";
    // The sizes are unsigned, so a text shorter than the tail would make the subtraction below
    // wrap; the assertion ends the test first.
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail);
    EXPECT_NE(xml.find(u"\n<NewFieldsFormat>\n<TextFormat>"), std::u16string::npos);
    page.Release();
}

TEST_F(PageDef, PackageTextOfAnImagePageCarriesTheImageFile)
{
    CFormFile form;
    CPageDef page;
    int version = 0;
    ASSERT_TRUE(form.LoadPictureAsPageDef(WritePicture("page.tif", BlackWhitePicture(16, 2, 300)), page, version));
    CImageBytes bytes;
    page.GetImageSource()->GetFileContent(bytes);
    const std::vector<uint8_t> file(bytes.begin(), bytes.end());
    const std::u16string xml = Text(page.WritePageDefXml());
    // TiffSize counts the bytes of the file, while the text after it has two digits for each.
    const std::u16string image = u"\n<PageLayoutDef LayoutType=\"Image\">\n<TiffImage TiffSize=\"" +
                                 Number(bytes.Size()) + u"\">" + HexText(file) + u"</TiffImage>\n</PageLayoutDef>";
    EXPECT_NE(xml.find(image), std::u16string::npos);
    EXPECT_NE(xml.find(u"IsBoundToPTD=\"false\">"), std::u16string::npos);
    EXPECT_EQ(xml.find(u"ReferedPTD"), std::u16string::npos);
    page.Release();
}

TEST_F(PageDef, OccurrenceAndNameSettersMarkOnlyRealChanges)
{
    CPageDef empty;
    empty.SetName(CUnicodeString(u"x"));
    EXPECT_FALSE(empty.IsModified()); // no undo stack yet

    CFormFile form;
    CPageDef page = PtdPage(form, {{u"1", u"Name"}}, u"Page 1");
    // Clears whatever building the page has marked, so that the two setters below, which repeat
    // the present values, are judged alone.
    page.ClearModified();
    page.SetName(CUnicodeString(u"Page 1"));
    page.SetMinOccur(1);
    EXPECT_FALSE(page.IsModified());
    page.SetMaxOccur(4);
    EXPECT_TRUE(page.IsModified());
    page.Release();
    EXPECT_FALSE(page.IsModified());
    EXPECT_FALSE(page.HasLayout());
}

TEST_F(PageDef, DocumentPageIsAClearedCopyOnItsOwnStack)
{
    CFormFile form;
    CPageDefs defs;
    defs.Add(PtdPage(form, {{u"1", u"Name"}}, u"Page 1"));
    // The field of the definition gets a text, so that the empty field in the copy proves it was
    // cleared.
    defs[0].GetLayout()->GetBlocks()->GetAt(0)->SetText(CUnicodeString(u"ab"), 0);
    CDocumentPage page = MakeDocumentPage(defs, 0);
    EXPECT_EQ(page.GetPageDefIndex(), 0);
    EXPECT_NE(page.GetLayout(), defs[0].GetLayout());
    EXPECT_TRUE(page.GetLayout()->GetBlocks()->GetAt(0)->GetText().IsEmpty());
    EXPECT_EQ(LayoutUndoable(page.GetLayout())->GetUndoStack(), page.GetUndoStack());
    EXPECT_NE(page.GetUndoStack(), defs[0].GetUndoStack());

    // A layout still used elsewhere keeps its (emptied) stack.
    page.GetLayout()->GetBlocks()->GetAt(0)->SetText(CUnicodeString(u"cd"), 0);
    // These references keep layout and stack alive past Detach. The layout's link to the stack
    // also stays in place, so the test cuts it itself at the end.
    const CPtr<ILayout> layout = page.GetLayout();
    const CPtr<IUndoStack> stack = page.GetUndoStack();
    page.Detach();
    EXPECT_EQ(page.GetLayout(), nullptr);
    EXPECT_EQ(LayoutUndoable(layout)->GetUndoStack(), stack.Get());
    EXPECT_FALSE(stack->CanUndo());
    LayoutUndoable(layout)->SetUndoStack(nullptr);
    defs[0].Release();
}

} // namespace
