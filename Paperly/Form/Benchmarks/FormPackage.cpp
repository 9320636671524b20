/*
 * Generates a large synthetic form package as XML and keeps it on disk for the benchmarks.
 * PackagePath is the entry point: on its first call it looks for the file and, if it is missing,
 * has WritePackage stream the whole document. The page images and the field definitions are each
 * built once as text and repeated on the pages, so generation stays cheap while the file gets its
 * full size. The content depends only on constants and the FormPages pixels, so runs measure the
 * same input.
 */
#include "FormPackage.h"

#include "FormPages.h"
#include "TiffImageDocument.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace FormPackage {

namespace {

// Part of the file name. An existing file is not compared with this code, so a change to the
// generated content needs a new number here, or the old package stays in use.
constexpr int kPackageVersion = 1;

const char kTextFormat[] =
    "<TextFormat><FontName>Arial</FontName><FontSize>12</FontSize><IsFontBold>false</IsFontBold>"
    "<IsFontUnderline>false</IsFontUnderline><IsFontItalic>false</IsFontItalic>"
    "<IsFontStrikeout>false</IsFontStrikeout><AutoSizeFont>true</AutoSizeFont></TextFormat>"
    "<HorizontalAlignment>LeftJustified</HorizontalAlignment><VerticalAlignment>Top</VerticalAlignment>";

// Three columns 700 apart, each field 75 below the one before. Index 4 gives l=900, t=600, r=1500,
// b=660. The last index, 39, ends at b=3285, and no field reaches beyond r=2200, so all lie within
// the 2480 x 3508 page.
std::string Rect(int index)
{
    const int top = 300 + 75 * index, left = 200 + (index % 3) * 700;
    return "<Rect l=\"" + std::to_string(left) + "\" t=\"" + std::to_string(top) + "\" r=\"" +
           std::to_string(left + 600) + "\" b=\"" + std::to_string(top + 60) + "\"/>";
}

// Leaves the FieldDataDef element open, so the caller adds the parts of its type and closes it.
// Every fourth index is a required field.
std::string Common(const std::string& name, const char* type, int index)
{
    return "<FieldDataDef FieldName=\"" + name + "\" Comment=\"Field " + name + "\" DataType=\"" + type +
           "\" ReferedPTDItem=\"\"><IsRequired>" + (index % 4 == 0 ? "true" : "false") +
           "</IsRequired><IsReadOnly>false</IsReadOnly>" + Rect(index);
}

std::string Marking(int cells)
{
    return "<FieldMarking HasCellsMarking=\"true\" CellsInRowCount=\"" + std::to_string(cells) +
           "\" RowsCount=\"1\"/>" + kTextFormat;
}

// 12 text fields (some with lists), 8 numbers, 6 dates, 10 checkmarks and 4
// radio groups of two of them.
std::string Fields()
{
    // The declared count is a constant, so the loops below must add up to it: 12 + 8 + 6 + 10 + 4
    // = 40.
    std::string xml = "<FieldDataDefs Count=\"" + std::to_string(kFieldsPerPage) + "\">";
    // Runs on through all the loops, which gives each field of the page its own rectangle.
    int index = 0;
    for (int i = 1; i <= 12; ++i, ++index) {
        xml += Common("Text" + std::to_string(i), "Text", index) + Marking(20) + "<UseUppercase>false</UseUppercase>";
        // Text4, Text8 and Text12 get the list.
        if (i % 4 == 0)
            xml += "<ListItems><ListItem DisplayName=\"First\">1</ListItem><ListItem DisplayName=\"Second\">2"
                   "</ListItem></ListItems><UseListPropperties>UseList</UseListPropperties>";
        else
            xml += "<ListItems></ListItems><UseListPropperties>DontUseList</UseListPropperties>";
        xml += "</FieldDataDef>";
    }
    for (int i = 1; i <= 8; ++i, ++index)
        xml += Common("Number" + std::to_string(i), "Decimal", index) + Marking(12) +
               "<DecimalPlaces>2</DecimalPlaces><DecimalSeparator>,</DecimalSeparator><ShowSeparator>true"
               "</ShowSeparator><MinValue>0</MinValue><MaxValue>1000000</MaxValue><ListItems></ListItems>"
               "<UseListPropperties>DontUseList</UseListPropperties></FieldDataDef>";
    for (int i = 1; i <= 6; ++i, ++index)
        xml += Common("Date" + std::to_string(i), "Date", index) + Marking(10) +
               "<DateFormat>YearMonthDay</DateFormat><DateYearSize>4</DateYearSize><DateSeparator>-</DateSeparator>"
               "<ShowSeparator>true</ShowSeparator><MinValue>1900-01-01</MinValue><MaxValue>2100-12-31</MaxValue>"
               "</FieldDataDef>";
    for (int i = 1; i <= 10; ++i, ++index)
        xml += Common("Mark" + std::to_string(i), "Checkmark", index) + "<CheckmarkSymbol>" +
               (i % 2 ? "Cross" : "FilledCircle") + "</CheckmarkSymbol></FieldDataDef>";
    // Choice i groups Mark 2i-1 and Mark 2i, so Choice4 holds Mark7 and Mark8, while Mark9 and
    // Mark10 stay outside any group. The names must match those of the loop above.
    for (int i = 1; i <= 4; ++i, ++index)
        xml += Common("Choice" + std::to_string(i), "Radiogroup", index) + "<RadiogroupItems><RadiogroupItem>Mark" +
               std::to_string(2 * i - 1) + "</RadiogroupItem><RadiogroupItem>Mark" + std::to_string(2 * i) +
               "</RadiogroupItem></RadiogroupItems></FieldDataDef>";
    return xml + "</FieldDataDefs>";
}

// Two digits a byte, high half first: 0x2F becomes "2F".
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex(bytes.size() * 2, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 15];
    }
    return hex;
}

std::string PageImageHex(int page)
{
    PixwellDouble::CPicture picture;
    picture.width = FormPages::kWidth;
    picture.height = FormPages::kHeight;
    picture.resolution = 300;
    picture.colorClass = ccBlackWhite;
    picture.pixels = FormPages::PagePixels(page, 1);
    const std::vector<uint8_t> tiff = PixwellDouble::EncodeTiff(picture);
    // TiffSize counts the bytes of the file, which is half the number of digits that follow. At
    // one bit a pixel a page has 310 x 3508 = 1,087,480 bytes of pixels, so more than two million
    // digits.
    return "<TiffImage TiffSize=\"" + std::to_string(tiff.size()) + "\">" + Hex(tiff) + "</TiffImage>";
}

void WritePackage(std::ostream& out)
{
    // Encoded before the page loop because each image is used several times: pages 0, 10, 20, 30
    // and 40 share the first of the ten.
    std::string images[FormPages::kPages];
    for (int page = 0; page < FormPages::kPages; ++page)
        images[page] = PageImageHex(page);
    const std::string fields = Fields();
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<MPTD Version=\"1.2\" CreatedBy=\"Paperly benchmarks\" CreatedOn=\"2026-12-01\">\n"
           " <FormDef Version=\"1\" FormDefId=\"{6D2A1C0E-7B3F-4E21-9A55-0C1D2E3F4A5B}\" CreatedBy=\"Benchmarks\" "
           "CreatedOn=\"2026-11-30\" URLUpdateForm=\"\" QWDataCollectServer=\"\" ServiceProvider=\"\">\n"
           "  <FormDescription>Fifty pages</FormDescription>\n"
           "  <FormResolution>300</FormResolution>\n"
           "  <FormAttributes>0</FormAttributes>\n"
           "  <PageDefs Count=\""
        << kPages << "\">\n";
    for (int page = 0; page < kPages; ++page)
        out << "   <PageDef DefOccur=\"1\" MinOccur=\"1\" MaxOccur=\"1\">\n    <PageLayoutDef LayoutType=\"Image\">"
            << images[page % FormPages::kPages] << "</PageLayoutDef>\n    <PageDataDef Name=\"Page " << page + 1
            << "\" IsBoundToPTD=\"false\">" << fields << "<NewFieldsFormat>" << kTextFormat
            << "</NewFieldsFormat></PageDataDef>\n   </PageDef>\n";
    out << "  </PageDefs>\n"
           "  <ScriptModule ScriptVersion=\"1.1\">Sub Main\n  x = 1\nEnd Sub\n</ScriptModule>\n"
           " </FormDef>\n"
           "</MPTD>\n";
}

} // namespace

const std::string& PackagePath()
{
    // The static initialiser runs once per process, so later calls only return the stored path.
    static const std::string path = [] {
        const std::filesystem::path folder = FormPages::InputFolder();
        const std::filesystem::path file = folder / ("package-v" + std::to_string(kPackageVersion) + ".mptd");
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(folder);
            // The process number keeps two benchmarks started together from writing into the same
            // partial file.
            const std::filesystem::path part = file.string() + ".part" + std::to_string(getpid());
            {
                // The inner scope closes the stream, and so flushes it, before the rename.
                std::ofstream out(part, std::ios::binary);
                WritePackage(out);
            }
            // Renaming within one folder replaces the name in one step, so another process does
            // not find a half-written package under the final name.
            std::filesystem::rename(part, file);
        }
        return file.string();
    }();
    return path;
}

} // namespace FormPackage
