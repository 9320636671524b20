/*
 * Tests the reading of form definitions in XML: resolution, page image, fields and kept text, and
 * the errors for input that is refused. Small helpers build definitions as text, from a row of
 * cells up to a whole page, and a PTDParser has to load one before anything can be read from it.
 * Fields go into a CFormLayout, images into temporary files. Tables of cases drive the item and
 * image tests, so a new case is usually one more entry.
 */
#include "PTDParser.h"

#include "BlockTestSupport.h"
#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormLayout.h"
#include "FormNumberBlock.h"
#include "XmlMessages.h"

#include "FileTestSupport.h"
#include "TempFile.h"

#include <filesystem>
#include <fstream>

using namespace NObj;
using namespace NObj::Testing;
using namespace FormTesting;

namespace {

// A file that can't be opened gives an empty string, not an error, so a missing fixture shows up
// as a failed comparison.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CUnicodeString FixturePath(const std::string& name)
{
    return U(std::string(TEST_DATA_DIR) + "/" + name);
}

// A definition of one page at 300 dpi; body goes into the page.
CUnicodeString Page(const std::u16string& body)
{
    return CUnicodeString((u"<PTD><Form FormDefId=\"F-1\"><Page><Resolution>300</Resolution>" + body +
                           u"</Page></Form></PTD>")
                              .c_str());
}

CUnicodeString Items(const std::u16string& items)
{
    return Page(u"<FormItems>" + items + u"</FormItems>");
}

// One row of n cells, 20 x 40 with gaps of 10, from x = 100.
std::u16string OneRow(int n)
{
    // Cell i runs from 100 + 30 * i to 120 + 30 * i, so two cells cover 100 to 120 and 130 to 150.
    // CellsCount is written from the same n and agrees with the rectangles.
    std::u16string cells;
    for (int i = 0; i < n; ++i)
        cells += u"<Rect l=\"" + Text(UnicodeStr(100 + 30 * i)) + u"\" t=\"200\" r=\"" + Text(UnicodeStr(120 + 30 * i)) +
                 u"\" b=\"240\"/>";
    return u"<EntryRows><EntryRow><CellsCount>" + Text(UnicodeStr(n)) + u"</CellsCount><Cells>" + cells +
           u"</Cells></EntryRow></EntryRows>";
}

// The name is F followed by the UID as spelled, so 0A gives F0A. The fill is a ready FillData
// element or empty.
std::u16string Entry(const std::u16string& uid, const std::u16string& fill, const std::u16string& rows = OneRow(2))
{
    return u"<FormItem UID=\"" + uid + u"\" Name=\"F" + uid + u"\" Type=\"EntryField\">" + rows + fill +
           u"</FormItem>";
}

std::u16string DateFill(const std::u16string& format, const std::u16string& yearSize, const std::u16string& separator)
{
    return u"<FillData DataType=\"Date\"><DateData><DateFormat>" + format + u"</DateFormat><DateYearSize>" + yearSize +
           u"</DateYearSize><DateSeparator>" + separator + u"</DateSeparator></DateData></FillData>";
}

std::u16string NumberFill(const std::u16string& separator)
{
    return u"<FillData DataType=\"Number\"><NumberData><DecimalPlaces>2</DecimalPlaces><DecimalSeparator>" +
           separator + u"</DecimalSeparator></NumberData></FillData>";
}

// A block without exactly one region gives a default rectangle, so the test fails on the
// comparison instead of reading a region that isn't there.
CRect Box(const IBlock* block)
{
    CRegions regions;
    block->GetRegions(regions);
    return regions.Size() == 1 ? regions[0] : CRect();
}

std::string Bytes(const CUnicodeString& path)
{
    std::ifstream in(Utf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PTDReading : public CScratchFolder {
protected:
    void SetUp() override
    {
        CScratchFolder::SetUp();
        EnglishFieldMessages();
    }

    // The fields of the definition in a new layout.
    CPtr<CFormLayout> Read(const CUnicodeString& text)
    {
        // The parser is gone when the layout is returned, so the fields must not depend on it for
        // their values.
        PTDParser parser;
        parser.LoadXml(text);
        CPtr<CFormLayout> layout = new CFormLayout;
        parser.ReadBlocks(layout);
        return layout;
    }

    // The image of a page with that body.
    static void PageImage(const std::u16string& body, CUnicodeString& path, int& kind)
    {
        // The caller opens the file after this parser is destroyed, so the image has to outlive
        // the parser.
        PTDParser parser;
        parser.LoadXml(Page(body));
        parser.GetPageImage(path, kind);
    }

    // The tmp folder has to exist, since directory_iterator throws for a missing one.
    int TempFiles() const
    {
        int n = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(Path("tmp")))
            ++n;
        return n;
    }
};

TEST_F(PTDReading, SamplePageGivesItsImageAndFields)
{
    PTDParser parser;
    parser.Load(FixturePath("Sample.ptd"));
    EXPECT_EQ(parser.GetResolution(), 300);

    CUnicodeString image;
    int kind = -1;
    parser.GetPageImage(image, kind);
    EXPECT_EQ(kind, PTD_IMAGE_TIFF);
    EXPECT_TRUE(TempFile::IsTempFile(image));
    EXPECT_EQ(Bytes(image), Fixture("PtdPage.tif"));

    CPtr<CFormLayout> layout = new CFormLayout;
    parser.ReadBlocks(layout);
    IBlocks* blocks = layout->GetBlocks();
    ASSERT_EQ(blocks->Size(), 2);  // the static text gives none

    auto* number = dynamic_cast<CFormNumberBlock*>(blocks->GetAt(0));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(Text(number->GetName()), u"Total");
    EXPECT_EQ(number->GetId(), 0x1Au);
    // Ten cells of 20 with gaps of 10 from 100 to 390: half a gap around them.
    EXPECT_EQ(Box(number), CRect(95, 195, 395, 245));
    EXPECT_EQ(number->GetDecimalPlaces(), 2);
    EXPECT_EQ(Text(number->GetDecimalSeparator()), u",");
    EXPECT_EQ(number->GetShowSeparator(), 0);
    EXPECT_EQ(number->GetHasCellsMarking(), 1);
    EXPECT_EQ(number->GetCellsInRowCount(), 10);
    EXPECT_EQ(number->GetRowsCount(), 1);
    EXPECT_EQ(number->GetHasMultipleRows(), 0);
    EXPECT_EQ(number->GetHorizontalAlignment(), ALIGN_RIGHT);
    EXPECT_EQ(number->GetVerticalAlignment(), ALIGN_BASELINE);

    // The box of 56 comes from one of 40: a fifth is 8, so 500 to 540 becomes 492 to 548, and 600
    // to 640 becomes 592 to 648.
    IBlock* checkmark = blocks->GetAt(1);
    EXPECT_EQ(checkmark->GetKind(), BLOCK_CHECKMARK);
    EXPECT_EQ(Text(checkmark->GetName()), u"Agree");
    EXPECT_EQ(checkmark->GetId(), 0x2Bu);
    // A round box grows by a fifth on every side.
    EXPECT_EQ(Box(checkmark), CRect(492, 592, 548, 648));
}

TEST_F(PTDReading, KeptTextReadsAgainAndAnswersTheFormIdentifier)
{
    PTDParser parser;
    parser.Load(FixturePath("Sample.ptd"));
    const CUnicodeString xml = parser.GetXml();
    // The kept text begins at the root element, and it is complete enough for a second parser to
    // find the resolution and both fields in it.
    EXPECT_EQ(xml.Left(5), u"<PTD ");
    EXPECT_EQ(Text(GetPTDAttribute(xml, u"Form", u"FormDefId")), u"SAMPLE-0001");

    PTDParser again;
    again.LoadXml(xml);
    EXPECT_EQ(again.GetResolution(), 300);
    EXPECT_EQ(Read(xml)->GetBlocks()->Size(), 2);

    // The two failures are told apart: well-formed text without the attribute gives the attribute
    // error, while text that can't be parsed gives the load error.
    auto e = Caught<CCheckException>([&] { GetPTDAttribute(xml, u"Form", u"Missing"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_XML_CANT_FIND_ATTRIBUTE);
    auto bad = Caught<CCheckException>([&] { GetPTDAttribute(u"<PTD>", u"Form", u"FormDefId"); });
    ASSERT_TRUE(bad);
    EXPECT_EQ(&bad->Error(), &ERR_CANT_LOAD_PTD_FILE);
}

TEST_F(PTDReading, Windows1257DefinitionKeepsItsLithuanianNames)
{
    PTDParser parser;
    parser.Load(FixturePath("Lithuanian.ptd"));
    CPtr<CFormLayout> layout = new CFormLayout;
    parser.ReadBlocks(layout);
    // The square box is 40 wide and an eighth of that is 5, so 10 to 50 becomes 5 to 55, and 100
    // to 140 becomes 95 to 145. The entry field has no second cell to measure a gap from and isn't
    // widened.
    ASSERT_EQ(layout->GetBlocks()->Size(), 2);
    EXPECT_EQ(Text(layout->GetBlocks()->GetAt(0)->GetName()), u"Įmonės pavadinimas");
    EXPECT_EQ(Text(layout->GetBlocks()->GetAt(1)->GetName()), u"Šeimos narių skaičius");
    // One cell: the field is the cell; a square box grows by an eighth.
    EXPECT_EQ(Box(layout->GetBlocks()->GetAt(0)), CRect(10, 10, 410, 60));
    EXPECT_EQ(Box(layout->GetBlocks()->GetAt(1)), CRect(5, 95, 55, 145));

    CUnicodeString image;
    int kind = -1;
    parser.GetPageImage(image, kind);
    EXPECT_EQ(kind, PTD_IMAGE_EMF);
    EXPECT_EQ(Bytes(image), std::string("\x0a\xff", 2));
}

TEST_F(PTDReading, EntryFieldsByDataType)
{
    // Rows of 8 and 6 cells of 30 x 40, 10 apart, the rows 20 apart.
    std::u16string cells;
    // The first row ends at 130 + 40 * 7 = 410 and the second at 130 + 40 * 5 = 330; they run from
    // 300 to 340 and from 360 to 400. Half a gap is 5 across and 10 down, which gives the expected
    // 95, 290, 415, 410.
    for (int row = 0; row < 2; ++row) {
        cells += u"<EntryRow><CellsCount>" + Text(UnicodeStr(row ? 6 : 8)) + u"</CellsCount><Cells>";
        for (int i = 0; i < (row ? 6 : 8); ++i)
            cells += u"<Rect l=\"" + Text(UnicodeStr(100 + 40 * i)) + u"\" t=\"" + Text(UnicodeStr(300 + 60 * row)) +
                     u"\" r=\"" + Text(UnicodeStr(130 + 40 * i)) + u"\" b=\"" + Text(UnicodeStr(340 + 60 * row)) +
                     u"\"/>";
        cells += u"</Cells></EntryRow>";
    }
    // Note is no EntryRow and must be passed over: the row count stays 2.
    const std::u16string twoRows = u"<EntryRows>" + cells + u"<Note/></EntryRows>";
    // Six form items give five fields, since the Picture makes none. Other repeats the UID 6
    // without an error, because it is no FormItem.
    CPtr<CFormLayout> layout = Read(Items(
        Entry(u"1", DateFill(u"YearMonthDay", u"4", u""), twoRows) + Entry(u"2", DateFill(u"DayMonthYear", u"2", u"."))
        + u"<FormItem UID=\"3\" Type=\"EntryField\">" + OneRow(3) + u"</FormItem>" +
        Entry(u"4", u"<FillData/>") + Entry(u"5", NumberFill(u"")) +
        u"<FormItem UID=\"6\" Type=\"Picture\"/><Other UID=\"6\"/>"));
    IBlocks* blocks = layout->GetBlocks();
    ASSERT_EQ(blocks->Size(), 5);

    auto* date = dynamic_cast<CFormDateBlock*>(blocks->GetAt(0));
    ASSERT_NE(date, nullptr);
    CUnicodeString pattern;
    // An empty DateSeparator doesn't empty the pattern: the hyphen stays in it, and the field is
    // told not to show separators.
    date->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"yyyy-MM-dd");
    EXPECT_EQ(date->GetShowSeparator(), 0);
    // The widest row counts; gaps of 10 between cells and 20 between rows.
    EXPECT_EQ(Box(date), CRect(95, 290, 415, 410));
    EXPECT_EQ(date->GetCellsInRowCount(), 8);
    EXPECT_EQ(date->GetRowsCount(), 2);
    EXPECT_EQ(date->GetHasMultipleRows(), 1);
    EXPECT_EQ(date->GetHorizontalAlignment(), ALIGN_LEFT);

    dynamic_cast<CFormDateBlock*>(blocks->GetAt(1))->GetDateFormat(pattern);
    EXPECT_EQ(Text(pattern), u"dd.MM.yy");

    // Without FillData, and without DataType, a text field; without a name,
    // a generated one.
    EXPECT_EQ(blocks->GetAt(2)->GetKind(), BLOCK_TEXT);
    EXPECT_EQ(Text(blocks->GetAt(2)->GetName()), u"Text1");
    EXPECT_EQ(blocks->GetAt(3)->GetKind(), BLOCK_TEXT);
    // An empty decimal separator is read as a blank.
    EXPECT_EQ(Text(dynamic_cast<CFormNumberBlock*>(blocks->GetAt(4))->GetDecimalSeparator()), u" ");
}

// The error is held by address and compared the same way, so a case has to name the error object
// itself. Parameters that a case leaves empty are compared too and have to read as empty strings.
struct CErrorCase {
    const char* what;
    std::u16string items;
    const CError* error;
    std::u16string p0, p1, p2;
    int fieldsBefore;  // fields of the items before the failing one
};

class PTDItemErrors : public PTDReading, public ::testing::WithParamInterface<CErrorCase> {};

// The layout is made outside the lambda so that it can be inspected after the exception: fields of
// earlier items stay in it, and the failing item adds none.
TEST_P(PTDItemErrors, NameTheItemAndKeepWhatCameBefore)
{
    const CErrorCase& c = GetParam();
    PTDParser parser;
    parser.LoadXml(Items(c.items));
    CPtr<CFormLayout> layout = new CFormLayout;
    auto e = Caught<CCheckException>([&] { parser.ReadBlocks(layout); });
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(&e->Error(), c.error) << c.what << ": " << Narrow(e->GetMessageText().Ptr());
    EXPECT_EQ(Text(e->Param(0)), c.p0) << c.what;
    EXPECT_EQ(Text(e->Param(1)), c.p1) << c.what;
    EXPECT_EQ(Text(e->Param(2)), c.p2) << c.what;
    EXPECT_EQ(layout->GetBlocks()->Size(), c.fieldsBefore) << c.what;
}

// A valid item that gives one field. Put before a failing item, it shows that fields already added
// are kept.
const std::u16string kCheckmark = u"<FormItem UID=\"C\" Type=\"Checkmark\"><CheckBox><Rect l=\"0\" t=\"0\" r=\"40\" "
                                  u"b=\"40\"/><Type>Square</Type></CheckBox></FormItem>";

// 0A and a are both the number 10, so UIDs are compared by value, and a StaticText takes part
// although it gives no field. In the overlapping case, ten cells 20 wide are claimed for a
// rectangle 20 wide: the gap is (20 - 10 * 20) / 9 = -20, and half of it on each side turns 0 0 20
// 40 into 10 10 10 30, which has no width.
INSTANTIATE_TEST_SUITE_P(
    PTD, PTDItemErrors,
    ::testing::Values(
        CErrorCase{"same UID in other spellings",
                   Entry(u"0A", u"") + u"<FormItem UID=\"a\" Name=\"Later\" Type=\"StaticText\"/>",
                   &ERR_SH_XML_BLOCK_UID_IS_NOT_UNIQUE, u"Memory File", u"F0A", u"Later", 1},
        CErrorCase{"unknown data type", Entry(u"1", u"<FillData DataType=\"Decimal\"/>"), &ERR_XML_UNKNOWN_VALUE,
                   u"Decimal", u"", u"", 0},
        CErrorCase{"unknown date format", kCheckmark + Entry(u"1", DateFill(u"DMY", u"4", u".")),
                   &ERR_XML_UNKNOWN_DATE_FORMAT, u"DMY", u"", u"", 1},
        CErrorCase{"year of three digits", Entry(u"1", DateFill(u"DayMonthYear", u"3", u".")),
                   &ERR_XML_INVALID_TAG_VALUE, u"DateYearSize", u"3", u"", 0},
        CErrorCase{"two-character decimal separator", Entry(u"1", NumberFill(u".,")), &ERR_XML_INVALID_TAG_VALUE,
                   u"DecimalSeparator", u".,", u"", 0},
        CErrorCase{"a row without cells",
                   Entry(u"1", u"", u"<EntryRows><EntryRow><CellsCount>3</CellsCount><Cells/></EntryRow></EntryRows>"),
                   &ERR_XML_CANT_FIND_TAG, u"EntryRows/EntryRow/Cells/Rect", u"", u"", 0},
        CErrorCase{"entry field without rows", u"<FormItem UID=\"1\" Type=\"EntryField\"/>", &ERR_XML_CANT_FIND_TAG,
                   u"EntryRows", u"", u"", 0},
        CErrorCase{"cells that overlap to nothing",
                   Entry(u"1", u"", u"<EntryRows><EntryRow><CellsCount>10</CellsCount><Cells><Rect l=\"0\" t=\"0\" "
                                    u"r=\"20\" b=\"40\"/></Cells></EntryRow></EntryRows>"),
                   &ERR_XML_INVALID_TAG_VALUE, u"EntryRows", u"10 10 10 30", u"", 0},
        CErrorCase{"skipped kinds need a UID too", kCheckmark + u"<FormItem Type=\"Picture\"/>",
                   &ERR_XML_CANT_FIND_ATTRIBUTE, u"UID", u"", u"", 1},
        CErrorCase{"UID that is no hexadecimal number", u"<FormItem UID=\"xyz\" Type=\"Frame\"/>",
                   &ERR_XML_INVALID_ATTRIBUTE_VALUE, u"UID", u"xyz", u"", 0},
        CErrorCase{"item without type", u"<FormItem UID=\"1\"/>", &ERR_XML_CANT_FIND_ATTRIBUTE, u"Type", u"", u"", 0},
        CErrorCase{"check box without its kind",
                   u"<FormItem UID=\"1\" Type=\"Checkmark\"><CheckBox><Rect l=\"0\" t=\"0\" r=\"4\" b=\"4\"/>"
                   u"</CheckBox></FormItem>",
                   &ERR_XML_CANT_FIND_TAG, u"Type", u"", u"", 0},
        CErrorCase{"check box of no size",
                   u"<FormItem UID=\"1\" Type=\"Checkmark\"><CheckBox><Rect l=\"9\" t=\"0\" r=\"9\" b=\"4\"/>"
                   u"<Type>Square</Type></CheckBox></FormItem>",
                   &ERR_XML_INVALID_TAG_VALUE, u"CheckBox/Rect", u"9 0 9 4", u"", 0}));

// An empty FormItems is a page without fields, while a missing one is an error. A form without a
// page still loads, and the lack is reported when the resolution is asked for.
TEST_F(PTDReading, ItemsWithoutFormItemsOrPage)
{
    EXPECT_EQ(Read(Items(u""))->GetBlocks()->Size(), 0);

    PTDParser parser;
    parser.LoadXml(Page(u""));
    CPtr<CFormLayout> layout = new CFormLayout;
    auto items = Caught<CCheckException>([&] { parser.ReadBlocks(layout); });
    ASSERT_TRUE(items);
    EXPECT_EQ(Text(items->Param(0)), u"FormItems");

    parser.LoadXml(u"<PTD><Form/></PTD>");
    auto page = Caught<CCheckException>([&] { parser.GetResolution(); });
    ASSERT_TRUE(page);
    EXPECT_EQ(&page->Error(), &ERR_XML_CANT_FIND_TAG);
    EXPECT_EQ(Text(page->Param(0)), u"Page");

    // Only the form's own layout takes fields.
    CPtr<CShellLayout> plain = new CShellLayout;
    // The parser now holds the definition without a page, yet an internal error is expected and
    // not the missing tag, so the layout has to be checked before the page is looked for.
    EXPECT_TRUE(Caught<CInternalError>([&] { parser.ReadBlocks(plain); }));
}

struct CImageCase {
    const char* what;
    std::u16string page;
    int kind;
    std::string bytes;
};

class PTDImages : public PTDReading, public ::testing::WithParamInterface<CImageCase> {};

TEST_P(PTDImages, DecodedIntoATemporaryFile)
{
    const CImageCase& c = GetParam();
    CUnicodeString path;
    int kind = -1;
    PageImage(c.page, path, kind);
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_EQ(Bytes(path), c.bytes) << c.what;
}

// AbC holds one whole pair, so its size is 1 and the C is dropped. The Image beside a TiffImage
// has text that is no hexadecimal, so an attempt to decode it would fail the case. Bytes that
// begin with zero need an explicit length, as a std::string built from the literal alone would end
// at the first zero.
INSTANTIATE_TEST_SUITE_P(
    PTD, PTDImages,
    ::testing::Values(
        CImageCase{"TiffImage before Image, which is not read",
                   u"<Image ImageType=\"emf\" ImageSize=\"9\">zz</Image><TiffImage TiffSize=\"3\">00ff7F</TiffImage>",
                   PTD_IMAGE_TIFF, std::string("\x00\xff\x7f", 3)},
        CImageCase{"odd length: the last character is ignored", u"<TiffImage TiffSize=\"1\">AbC</TiffImage>",
                   PTD_IMAGE_TIFF, "\xab"},
        CImageCase{"metafile", u"<Image ImageType=\"EMF\" ImageSize=\"2\">4142</Image>", PTD_IMAGE_EMF, "AB"},
        CImageCase{"TIFF as Image", u"<Image ImageType=\"TIFF\" ImageSize=\"1\">49</Image>", PTD_IMAGE_TIFF, "I"},
        CImageCase{"empty image", u"<TiffImage TiffSize=\"0\"/>", PTD_IMAGE_TIFF, ""}));

struct CImageErrorCase {
    const char* what;
    std::u16string page;
    const CError* error;
    std::u16string p0, p1;
};

class PTDImageErrors : public PTDReading, public ::testing::WithParamInterface<CImageErrorCase> {};

// A bad image has to be found out before kind is set, and no file may be left behind, not even a
// partly written one.
TEST_P(PTDImageErrors, WriteNothing)
{
    const CImageErrorCase& c = GetParam();
    CUnicodeString path;
    int kind = -1;
    auto e = Caught<CCheckException>([&] { PageImage(c.page, path, kind); });
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(&e->Error(), c.error) << c.what;
    EXPECT_EQ(Text(e->Param(0)), c.p0) << c.what;
    EXPECT_EQ(Text(e->Param(1)), c.p1) << c.what;
    EXPECT_EQ(kind, -1) << c.what;
    EXPECT_EQ(TempFiles(), 0) << c.what;
}

// The type is compared exactly, so emf is refused where EMF is read. 0000 is two bytes against a
// TiffSize of 3. A bad pair is reported as it stands in the text, and -1 must fail although
// ordinary number parsing would accept the sign. With neither element present, the error names
// Image.
INSTANTIATE_TEST_SUITE_P(
    PTD, PTDImageErrors,
    ::testing::Values(
        CImageErrorCase{"unknown image type", u"<Image ImageType=\"emf\" ImageSize=\"1\">00</Image>",
                        &ERR_QW_UNKNOWN_IMAGE_TYPE, u"", u""},
        CImageErrorCase{"size that does not match", u"<TiffImage TiffSize=\"3\">0000</TiffImage>",
                        &ERR_XML_INVALID_IMAGE_SIZE, u"", u""},
        CImageErrorCase{"pair that is no hexadecimal number", u"<Image ImageType=\"EMF\" ImageSize=\"2\">0G00</Image>",
                        &ERR_XML_INVALID_TAG_VALUE, u"Image", u"0G"},
        CImageErrorCase{"sign in a pair", u"<TiffImage TiffSize=\"2\">00-1</TiffImage>", &ERR_XML_INVALID_TAG_VALUE,
                        u"TiffImage", u"-1"},
        CImageErrorCase{"no image", u"", &ERR_XML_CANT_FIND_TAG, u"Image", u""},
        CImageErrorCase{"no byte count", u"<TiffImage>00</TiffImage>", &ERR_XML_CANT_FIND_ATTRIBUTE, u"TiffSize",
                        u""}));

// Texts long enough to be decoded sixteen digits at a time.
std::u16string Digits(int bytes, std::u16string at = u"", int where = 0)
{
    // Pairs alternate between 3f and aB, which also mixes the case of the letters. The position
    // counts characters, not bytes, and the inserted text overwrites as many characters as it has,
    // so the length stays 2 * bytes as long as it fits inside.
    std::u16string text;
    for (int i = 0; i < bytes; ++i)
        text += i % 2 ? u"aB" : u"3f";
    return text.replace(size_t(where), at.size(), at);
}

// Keeps the same alternation as Digits, so the two have to be changed together.
std::string DigitBytes(int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += i % 2 ? '\xab' : '\x3f';
    return out;
}

std::u16string Tiff(int size, const std::u16string& text)
{
    return u"<TiffImage TiffSize=\"" + NObj::Testing::Text(NObj::UnicodeStr(size)) + u"\">" + text + u"</TiffImage>";
}

// With sixteen digits to a round, 77 bytes are 154 digits: nine rounds and ten digits left over.
INSTANTIATE_TEST_SUITE_P(
    LongText, PTDImages,
    ::testing::Values(CImageCase{"many rounds and a tail", Tiff(77, Digits(77)), PTD_IMAGE_TIFF, DigitBytes(77)},
                      CImageCase{"odd length", Tiff(64, Digits(64) + u"9"), PTD_IMAGE_TIFF, DigitBytes(64)},
                      // Counted in UTF-16 units: the two bytes of UTF-8 are one character, the odd last one.
                      CImageCase{"a letter of two bytes at the end", Tiff(40, Digits(40) + u"\u00E9"), PTD_IMAGE_TIFF,
                                 DigitBytes(40)}));

// Position 37 is the second digit of pair 18, counted from 0, so 3f becomes 3g; position 79 ends
// pair 39, where aB becomes an a and a blank; position 20 starts pair 10. The error has to name
// the exact pair even when sixteen digits are decoded at once.
INSTANTIATE_TEST_SUITE_P(
    LongText, PTDImageErrors,
    ::testing::Values(
        CImageErrorCase{"no number inside a round", Tiff(40, Digits(40, u"g", 37)), &ERR_XML_INVALID_TAG_VALUE,
                        u"TiffImage", u"3g"},
        CImageErrorCase{"no number in the tail", Tiff(40, Digits(40, u" ", 79)), &ERR_XML_INVALID_TAG_VALUE,
                        u"TiffImage", u"a "},
        CImageErrorCase{"a letter of two bytes", Tiff(40, Digits(40, u"\u00E9", 20)), &ERR_XML_INVALID_TAG_VALUE,
                        u"TiffImage", u"\u00E9f"}));

TEST_F(PTDReading, TextThatIsNoAcceptableXmlIsRefused)
{
    // The first two are no well-formed documents. The other two are, so it must be their entities
    // that get them refused: c stands for ten b, each of them ten a of ten letters, 1000 letters
    // in all.
    const std::u16string refused[] = {
        u"<PTD><Form>",
        u"",
        // Entities that expand a thousandfold, and one that reads a file.
        u"<?xml version=\"1.0\"?><!DOCTYPE PTD [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        u"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><PTD><Form FormDefId=\"&c;\"/></PTD>",
        u"<?xml version=\"1.0\"?><!DOCTYPE PTD [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        u"<PTD><Form FormDefId=\"x\">&secret;</Form></PTD>",
    };
    for (const std::u16string& text : refused) {
        // Each text gets a new parser, so that GetXml below meets one that has never loaded
        // anything.
        PTDParser parser;
        auto e = Caught<CCheckException>([&] { parser.LoadXml(CUnicodeString(text.c_str())); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &ERR_CANT_LOAD_PTD_FILE);
        // Never loaded, so nothing may be read.
        EXPECT_TRUE(Caught<CInternalError>([&] { parser.GetXml(); }));
    }
    PTDParser parser;
    auto missing = Caught<CCheckException>([&] { parser.Load(UPath("missing.ptd")); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(&missing->Error(), &ERR_CANT_LOAD_PTD_FILE);

    // A loaded parser keeps its definition when the next one is refused.
    parser.LoadXml(Page(u""));
    // The old definition may be replaced only once the new text has been accepted; otherwise this
    // failure would leave the parser without one.
    EXPECT_TRUE(Caught<CCheckException>([&] { parser.LoadXml(u"<PTD"); }));
    EXPECT_EQ(parser.GetResolution(), 300);
    EXPECT_EQ(parser.GetXml().Left(4), u"<PTD");
}

} // namespace
