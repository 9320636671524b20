#pragma once
// Small forms and filled data written for the shell's tests: a published
// package of one page (a drawn background, a text field "Name" and a
// required text field "City") with its identifier, date and history, and
// filled data for an identifier.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ShellTesting {

// A drawn page of 2480 x 3508 pixels at 300 dpi: the metafile header and its end.
inline std::string PageMetafileHex()
{
    auto u32 = [](unsigned v) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24);
        return std::string(hex);
    };
    // Type, size, bounds, frame (0.01 mm), signature, version, bytes,
    // records, handles (with the reserved half), description, palette,
    // device pixels and millimetres.
    const unsigned header[22] = {1, 88, 0, 0, 2480, 3508, 0, 0, 21000, 29700, 0x464D4520,
                                 0x10000, 108, 2, 1, 0, 0, 0, 2480, 3508, 210, 297};
    std::string hex;
    for (unsigned v : header)
        hex += u32(v);
    for (unsigned v : {14u, 20u, 0u, 16u, 20u})
        hex += u32(v);
    return hex;
}

// A black-and-white page as an uncompressed TIFF file at 300 dpi, white
// but for a black box, in upper-case hex as a form embeds it.
inline std::string BilevelTiffHex(int width, int height, int boxLeft, int boxTop, int boxRight, int boxBottom)
{
    const int rowBytes = (width + 7) / 8;
    std::string bytes;
    auto u16 = [&](unsigned v) { bytes += char(v & 0xFF), bytes += char(v >> 8 & 0xFF); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    // Header, the pixels (0 is white), the resolution, then the directory.
    bytes = "II";
    u16(42);
    u32(8);
    for (int y = 0; y < height; ++y)
        for (int b = 0; b < rowBytes; ++b) {
            unsigned bits = 0;
            for (int x = 8 * b; x < 8 * b + 8; ++x)
                bits = bits << 1 | unsigned(x < width && x >= boxLeft && x < boxRight && y >= boxTop && y < boxBottom);
            bytes += char(bits);
        }
    const unsigned resolution = unsigned(bytes.size());
    u32(300), u32(1);
    const unsigned pixels = unsigned(rowBytes) * unsigned(height);
    const struct {
        unsigned tag, type, value;
    } entries[] = {{256, 4, unsigned(width)}, {257, 4, unsigned(height)}, {258, 3, 1}, {259, 3, 1}, {262, 3, 0},
                   {273, 4, 8}, {277, 3, 1}, {278, 4, unsigned(height)}, {279, 4, pixels}, {282, 5, resolution},
                   {283, 5, resolution}, {296, 3, 2}};
    const unsigned directory = unsigned(bytes.size());
    u16(sizeof entries / sizeof entries[0]);
    for (const auto& e : entries) {
        u16(e.tag), u16(e.type), u32(1);
        e.type == 3 ? (u16(e.value), u16(0)) : u32(e.value);
    }
    u32(0);
    bytes[4] = char(directory & 0xFF), bytes[5] = char(directory >> 8 & 0xFF);
    bytes[6] = char(directory >> 16 & 0xFF), bytes[7] = char(directory >> 24 & 0xFF);
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes)
        hex += digits[c >> 4], hex += digits[c & 0xF];
    return hex;
}

// The page layout of a form whose page is that image.
inline std::string TiffPageLayout(const std::string& hex)
{
    return "<PageLayoutDef LayoutType=\"Image\"><TiffImage TiffSize=\"" + std::to_string(hex.size() / 2) + "\">" +
           hex + "</TiffImage></PageLayoutDef>";
}

struct CHistoryItem {
    std::string id, date;
};

// createdOn "" leaves the form without a readable date.
// pageLayout "" draws the page; else it is the page's layout element.
inline std::string FormText(const std::string& id, const std::string& createdOn,
                            const std::vector<CHistoryItem>& history = {}, const std::string& script = "",
                            const std::string& pageLayout = "")
{
    std::string items;
    for (const CHistoryItem& h : history)
        items += "<FormDefsHistoryItem FormDefId=\"" + h.id + "\" CreatedOn=\"" + h.date + "\"></FormDefsHistoryItem>";
    const std::string hex = PageMetafileHex();
    auto field = [](const char* name, const char* required, int top) {
        return std::string("<FieldDataDef FieldName=\"") + name + "\" DataType=\"Text\" ReferedPTDItem=\"\"><IsRequired>" +
               required + "</IsRequired><IsReadOnly>false</IsReadOnly><Rect l=\"200\" t=\"" + std::to_string(top) +
               "\" r=\"2000\" b=\"" + std::to_string(top + 100) +
               "\"/><FieldMarking HasCellsMarking=\"false\" CellsInRowCount=\"20\" RowsCount=\"1\"/>"
               "<TextFormat><FontName>Arial</FontName><FontSize>12</FontSize><IsFontBold>false</IsFontBold>"
               "<IsFontUnderline>false</IsFontUnderline><IsFontItalic>false</IsFontItalic>"
               "<IsFontStrikeout>false</IsFontStrikeout><AutoSizeFont>true</AutoSizeFont></TextFormat>"
               "<HorizontalAlignment>LeftJustified</HorizontalAlignment><VerticalAlignment>Bottom</VerticalAlignment>"
               "<UseUppercase>false</UseUppercase><ListItems></ListItems>"
               "<UseListPropperties>DontUseList</UseListPropperties></FieldDataDef>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPTD Version=\"1.2\" CreatedBy=\"tests\" CreatedOn=\"" +
           createdOn + "\"><FormDef Version=\"1\" FormDefId=\"" + id + "\" CreatedBy=\"tests\" CreatedOn=\"" + createdOn +
           "\" URLUpdateForm=\"\" QWDataCollectServer=\"\" ServiceProvider=\"\"><FormDescription></FormDescription>"
           "<FormResolution>300</FormResolution><FormAttributes>0</FormAttributes><FormDefsHistory>" +
           items +
           "</FormDefsHistory><GroupPages><Group Name=\"General form\" DefOccur=\"1\" MinOccur=\"1\" MaxOccur=\"1\">"
           "<ListPages><ListPage>Page 1</ListPage></ListPages></Group></GroupPages><PageDefs Count=\"1\">"
           "<PageDef DefOccur=\"1\" MinOccur=\"1\" MaxOccur=\"1\">" +
           (pageLayout.empty() ? "<PageLayoutDef LayoutType=\"PTD\"><PTDDef><PTD>"
                                 "<Form FormDefId=\"PTD\"><Page><Resolution>300</Resolution><Image ImageType=\"EMF\" "
                                 "ImageSize=\"108\">" +
                                     hex + "</Image><FormItems></FormItems></Page></Form></PTD></PTDDef></PageLayoutDef>"
                               : pageLayout) +
           "<PageDataDef Name=\"Page 1\" IsBoundToPTD=\"false\"><FieldDataDefs Count=\"2\">" +
           field("Name", "false", 300) + field("City", "true", 500) +
           "</FieldDataDefs><NewFieldsFormat><TextFormat><FontName>Arial</FontName><FontSize>12</FontSize>"
           "<IsFontBold>false</IsFontBold><IsFontUnderline>false</IsFontUnderline><IsFontItalic>false</IsFontItalic>"
           "<IsFontStrikeout>false</IsFontStrikeout><AutoSizeFont>true</AutoSizeFont></TextFormat>"
           "<HorizontalAlignment>LeftJustified</HorizontalAlignment><VerticalAlignment>Bottom</VerticalAlignment>"
           "</NewFieldsFormat></PageDataDef></PageDef></PageDefs><ScriptModule ScriptVersion=\"1.1\">" +
           (script.empty() ? std::string("Sub Main\nEnd Sub\n") : script) +
           "</ScriptModule></FormDef></MPTD>\n";
}

// location "": none recorded.
inline std::string DataText(const std::string& id, const std::string& location,
                            const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string list;
    for (const auto& [name, value] : fields)
        list += "<Field Name=\"" + name + "\">" + value + "</Field>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QWData Version=\"1\" CreatedByApp=\"tests\" "
           "CreatedByLogin=\"tests\" CreatedOn=\"2024-05-01\">\n<Form FormDefId=\"" +
           id + "\"" + (location.empty() ? std::string() : " FormLocation=\"" + location + "\"") +
           ">\n<Pages Count=\"1\">\n<Page PageDefName=\"Page 1\" PageNumber=\"1\">\n<Fields Count=\"" +
           std::to_string(fields.size()) + "\">\n" + list + "</Fields>\n</Page>\n</Pages>\n</Form>\n</QWData>\n";
}

} // namespace ShellTesting
