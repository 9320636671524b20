#include "PTDParser.h"

#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormLayout.h"
#include "FormNumberBlock.h"
#include "FormTextBlock.h"
#include "XmlDom.h"
#include "XmlMessages.h"

#include "DateFormat.h"

#include "Exceptions.h"
#include "File.h"
#include "Map.h"
#include "TempFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using NObj::CPtr;
using NObj::CRect;
using NObj::CUnicodeString;
using Xml::CXmlNode;

namespace {

bool IsNamed(const CXmlNode& node, const char16_t* name)
{
    return DomCall([&] { return node.Name(); }) == name;
}

CXmlNode FirstChild(const CXmlNode& node)
{
    return DomCall([&] { return node.FirstChild(); });
}

CXmlNode NextSibling(const CXmlNode& node)
{
    return DomCall([&] { return node.NextSibling(); });
}

CUnicodeString RectText(const CRect& rect)
{
    return NObj::UnicodeStr(rect.left) + u" " + NObj::UnicodeStr(rect.top) + u" " + NObj::UnicodeStr(rect.right) +
           u" " + NObj::UnicodeStr(rect.bottom);
}

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The box of a checkmark item: its check box, enlarged on every side by an
// eighth (square boxes) or a fifth of its size.
CPtr<CShellBlock> MakeCheckmark(const CXmlNode& item)
{
    const CXmlNode box = GetTag(item, u"CheckBox");
    CRect rect;
    GetTagRect(box, rect);
    const int64_t d = GetTagText(box, u"Type") == u"Square" ? 8 : 5;
    const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    const CRect grown(ClampToInt32(rect.left - w / d), ClampToInt32(rect.top - h / d),
                      ClampToInt32(rect.right + w / d), ClampToInt32(rect.bottom + h / d));
    CPtr<CShellBlock> block = new CFormCheckmarkBlock;
    SetFieldBox(block, grown, u"CheckBox/Rect");
    return block;
}

struct CCellsLayout {
    CRect rect;
    int32_t rows = 0;
    int32_t cellsPerRow = 0;
};

// The field around the character cells of an entry field: the bounds of all
// cells grown by half the gap between cells and between rows. The cell size
// is that of the last cell.
CCellsLayout CellsLayout(const CXmlNode& entryRows)
{
    int64_t left = std::numeric_limits<int32_t>::max(), top = left;
    int64_t right = std::numeric_limits<int32_t>::min(), bottom = right;
    CCellsLayout result;
    CRect cell;
    bool anyCell = false;
    for (CXmlNode row = FirstChild(entryRows); !row.IsNull(); row = NextSibling(row)) {
        if (!IsNamed(row, u"EntryRow"))
            continue;
        ++result.rows;
        result.cellsPerRow = std::max(result.cellsPerRow, GetTagInt(row, u"CellsCount"));
        const CXmlNode cells = GetTag(row, u"Cells");
        for (CXmlNode rect = FirstChild(cells); !rect.IsNull(); rect = NextSibling(rect)) {
            if (!IsNamed(rect, u"Rect"))
                continue;
            GetRect(rect, cell);
            anyCell = true;
            left = std::min<int64_t>(left, cell.left);
            top = std::min<int64_t>(top, cell.top);
            right = std::max<int64_t>(right, cell.right);
            bottom = std::max<int64_t>(bottom, cell.bottom);
        }
    }
    // Without a cell there is neither a cell size nor bounds.
    if (!anyCell) {
        NObj::GenerateCheck(ERR_XML_CANT_FIND_TAG, u"EntryRows/EntryRow/Cells/Rect");
        return result;
    }
    const int64_t cells = result.cellsPerRow, rows = result.rows;
    const int64_t cellWidth = int64_t(cell.right) - cell.left, cellHeight = int64_t(cell.bottom) - cell.top;
    const int64_t dx = cells > 1 ? ((right - cellWidth * cells - left) / (cells - 1)) / 2 : 0;
    const int64_t dy = rows > 1 ? ((bottom - cellHeight * rows - top) / (rows - 1)) / 2 : dx;
    const int64_t l = left - dx, t = top - dy;
    const int64_t r = std::max(l, right + dx), b = std::max(t, bottom + dy);
    result.rect = CRect(ClampToInt32(l), ClampToInt32(t), ClampToInt32(r), ClampToInt32(b));
    return result;
}

CPtr<CShellBlock> MakeDate(const CXmlNode& fill)
{
    const CXmlNode date = GetTag(fill, u"DateData");
    const CUnicodeString separator = GetTagText(date, u"DateSeparator");
    const int32_t yearSize = GetTagInt(date, u"DateYearSize");
    if (yearSize != 2 && yearSize != 4) {
        NObj::GenerateCheck(ERR_XML_INVALID_TAG_VALUE, u"DateYearSize", GetTagText(date, u"DateYearSize").Ptr());
        return nullptr;
    }
    const int order = DateFormatCode(GetTagText(date, u"DateFormat"));
    CPtr<CFormDateBlock> block = new CFormDateBlock;
    block->SetDateFormat(DateFormatToPattern(CDateFormatInfo(order, yearSize, separator)));
    block->SetShowSeparator(0);
    return block;
}

CPtr<CShellBlock> MakeNumber(const CXmlNode& fill)
{
    const CXmlNode number = GetTag(fill, u"NumberData");
    CPtr<CFormNumberBlock> block = new CFormNumberBlock;
    block->SetDecimalPlaces(GetTagInt(number, u"DecimalPlaces"));
    CUnicodeString separator = GetTagText(number, u"DecimalSeparator");
    if (separator.IsEmpty())
        separator = u" ";
    if (separator.Length() != 1) {
        NObj::GenerateCheck(ERR_XML_INVALID_TAG_VALUE, u"DecimalSeparator", separator.Ptr());
        return nullptr;
    }
    block->SetDecimalSeparator(separator);
    block->SetShowSeparator(0);
    block->SetHorizontalAlignment(ALIGN_RIGHT);
    return block;
}

// FillData's DataType; a text field when either is absent.
CUnicodeString DataType(const CXmlNode& item, CXmlNode& fill)
{
    try {
        fill = GetTag(item, u"FillData");
        return GetAttribute(fill, u"DataType");
    } catch (NObj::CException* e) {
        e->Delete();
        return CUnicodeString(u"Text");
    }
}

// A text, date or number field over the item's character cells.
CPtr<CShellBlock> MakeEntryField(const CXmlNode& item)
{
    const CCellsLayout cells = CellsLayout(GetTag(item, u"EntryRows"));
    CXmlNode fill;
    const CUnicodeString type = DataType(item, fill);
    CPtr<CShellBlock> block;
    if (type == u"Date")
        block = MakeDate(fill);
    else if (type == u"Text")
        block = new CFormTextBlock;
    else if (type == u"Number")
        block = MakeNumber(fill);
    else
        NObj::GenerateCheck(ERR_XML_UNKNOWN_VALUE, type.Ptr());
    if (!block)
        return nullptr;
    SetFieldBox(block, cells.rect, u"EntryRows");
    auto* format = dynamic_cast<IFormatInfo*>(block.Get());
    format->SetHasCellsMarking(1);
    format->SetCellsInRowCount(cells.cellsPerRow);
    format->SetHasMultipleRows(cells.rows > 1);
    format->SetRowsCount(cells.rows);
    format->SetVerticalAlignment(ALIGN_BASELINE);
    return block;
}

// The item's name; absent, the collection generates one.
CUnicodeString ItemName(const CXmlNode& item)
{
    try {
        return GetAttribute(item, u"Name");
    } catch (NObj::CException* e) {
        e->Delete();
        return CUnicodeString();
    }
}

constexpr int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

void SetFieldBox(IBlock* block, const CRect& box, const char16_t* element)
{
    if (box.IsRectEmpty()) {
        NObj::GenerateCheck(ERR_XML_INVALID_TAG_VALUE, element, RectText(box).Ptr());
        return;
    }
    CRegions regions;
    regions.Add(box);
    block->SetRegions(regions);
}

void PTDParser::Load(const CUnicodeString& path)
{
    Xml::CXmlDocument document;
    if (!DomCall([&] { return document.Load(Utf16(path)); })) {
        NObj::GenerateCheck(ERR_CANT_LOAD_PTD_FILE);
        return;
    }
    m_document = std::move(document);
    m_sourcePath = path;
    m_loaded = true;
}

void PTDParser::LoadXml(const CUnicodeString& text)
{
    Xml::CXmlDocument document;
    if (!DomCall([&] { return document.LoadXml(Utf16(text)); })) {
        NObj::GenerateCheck(ERR_CANT_LOAD_PTD_FILE);
        return;
    }
    m_document = std::move(document);
    m_sourcePath = u"Memory File";
    m_loaded = true;
}

bool PTDParser::requireLoaded() const
{
    return NOBJ_ASSERT(m_loaded);
}

CXmlNode PTDParser::page() const
{
    return GetTag(GetTag(GetTag(m_document, u"PTD"), u"Form"), u"Page");
}

CUnicodeString PTDParser::GetXml() const
{
    if (!requireLoaded())
        return CUnicodeString();
    const CXmlNode root = GetTag(m_document, u"PTD");
    return Unicode(DomCall([&] { return root.Xml(); }));
}

int32_t PTDParser::GetResolution() const
{
    return GetTagInt(page(), u"Resolution");
}

void PTDParser::GetPageImage(CUnicodeString& path, int& kind) const
{
    if (!requireLoaded())
        return;
    const CXmlNode page = this->page();
    CXmlNode tiff;
    try {
        tiff = GetTag(page, u"TiffImage");
    } catch (NObj::CException* e) {
        e->Delete();
    }
    if (!tiff.IsNull()) {
        const int32_t size = GetAttributeInt(tiff, u"TiffSize");
        path = HexTextToTempFile(tiff, size, u"TiffImage");
        kind = PTD_IMAGE_TIFF;
        return;
    }
    const CXmlNode image = GetTag(page, u"Image");
    const CUnicodeString type = GetAttribute(image, u"ImageType");
    int imageKind = PTD_IMAGE_EMF;
    if (type == u"TIFF") {
        imageKind = PTD_IMAGE_TIFF;
    } else if (type != u"EMF") {
        NObj::GenerateCheck(ERR_QW_UNKNOWN_IMAGE_TYPE);
        return;
    }
    const int32_t size = GetAttributeInt(image, u"ImageSize");
    path = HexTextToTempFile(image, size, u"Image");
    kind = imageKind;
}

void PTDParser::ReadBlocks(ILayout* layout) const
{
    if (!NOBJ_ASSERT(dynamic_cast<CFormLayout*>(layout) != nullptr) || !requireLoaded())
        return;
    const CXmlNode items = GetTag(page(), u"FormItems");
    IBlocks* blocks = layout->GetBlocks();
    NObj::CMap<uint32_t, CUnicodeString> seen;
    for (CXmlNode item = FirstChild(items); !item.IsNull(); item = NextSibling(item)) {
        if (!IsNamed(item, u"FormItem"))
            continue;
        const uint32_t uid = GetAttributeUnsigned(item, u"UID");
        const CUnicodeString name = ItemName(item);
        if (const CUnicodeString* earlier = seen.Find(uid)) {
            NObj::GenerateCheck(ERR_SH_XML_BLOCK_UID_IS_NOT_UNIQUE, m_sourcePath.Ptr(), earlier->Ptr(), name.Ptr());
            return;
        }
        seen.Add(uid, name);
        const CUnicodeString type = GetAttribute(item, u"Type");
        CPtr<CShellBlock> block;
        if (type == u"Checkmark")
            block = MakeCheckmark(item);
        else if (type == u"EntryField")
            block = MakeEntryField(item);
        // Printed furniture and kinds of no meaning here give no field.
        if (!block)
            continue;
        block->SetId(uid);
        block->SetName(name);
        blocks->InsertCopy(block, blocks->Size());
    }
}

CUnicodeString GetPTDAttribute(const CUnicodeString& text, const CUnicodeString& tagPath,
                               const CUnicodeString& attributeName)
{
    Xml::CXmlDocument document;
    if (!DomCall([&] { return document.LoadXml(Utf16(text)); })) {
        NObj::GenerateCheck(ERR_CANT_LOAD_PTD_FILE);
        return CUnicodeString();
    }
    return GetAttribute(GetTag(GetTag(document, u"PTD"), tagPath), attributeName);
}

namespace {

CUnicodeString BytesToTempFile(const uint8_t* bytes, int count)
{
    const CUnicodeString name = NObj::TempFile::New(u"");
    NObj::CFile file(name, NObj::ofWrite | NObj::ofCreate);
    if (count > 0)
        file.Write(bytes, count);
    file.Close();
    return name;
}

// The value of each hexadecimal digit; -1 for every other byte.
constexpr std::array<int8_t, 256> kHexDigits = [] {
    std::array<int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c)
        digits[size_t(c)] = int8_t(c < 128 ? HexDigit(char16_t(c)) : -1);
    return digits;
}();

// Decodes count bytes of ASCII hex digits; false at the first pair that is
// not two digits.
bool DecodeHexDigits(const char* text, uint8_t* bytes, size_t count)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen digits a round: each is its value where it is a digit of
    // either case; any other byte fails the round, which is then decoded
    // byte by byte to find it.
    const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), lower = _mm_set1_epi8(0x20);
    const __m128i a = _mm_set1_epi8('a'), five = _mm_set1_epi8(5), ten = _mm_set1_epi8(10);
    const __m128i bias = _mm_set1_epi8(char(0x80));
    for (; i + 8 <= count; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        // Unsigned comparisons through the sign bit.
        const __m128i digit = _mm_sub_epi8(c, zero);
        const __m128i isDigit = _mm_cmpgt_epi8(_mm_xor_si128(_mm_add_epi8(nine, _mm_set1_epi8(1)), bias),
                                               _mm_xor_si128(digit, bias));
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, lower), a);
        const __m128i isLetter = _mm_cmpgt_epi8(_mm_xor_si128(_mm_add_epi8(five, _mm_set1_epi8(1)), bias),
                                                _mm_xor_si128(letter, bias));
        if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF)
            break;
        const __m128i value =
            _mm_or_si128(_mm_and_si128(isDigit, digit), _mm_and_si128(isLetter, _mm_add_epi8(letter, ten)));
        // High digit first: each 16-bit lane holds high, low.
        const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4),
                                           _mm_srli_epi16(value, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(pairs, pairs));
    }
#endif
    for (; i < count; ++i) {
        const int high = kHexDigits[p[2 * i]], low = kHexDigits[p[2 * i + 1]];
        if ((high | low) < 0)
            return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

} // namespace

CUnicodeString HexToTempFile(const CUnicodeString& hex, int32_t size, const char16_t* tag)
{
    const int count = hex.Length() / 2;
    if (count != size) {
        NObj::GenerateCheck(ERR_XML_INVALID_IMAGE_SIZE);
        return CUnicodeString();
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count));
    const char16_t* text = hex.Ptr();
    for (int i = 0; i < count; ++i) {
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            NObj::GenerateCheck(ERR_XML_INVALID_TAG_VALUE, tag, CUnicodeString(text + 2 * i, 2).Ptr());
            return CUnicodeString();
        }
        bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(high * 16 + low);
    }
    return BytesToTempFile(bytes.data(), count);
}

CUnicodeString HexTextToTempFile(const CXmlNode& element, int32_t size, const char16_t* tag)
{
    std::optional<std::string_view> text;
    try {
        if (!element.IsNull())
            if (const CXmlNode first = element.FirstChild())
                text = first.Utf8Value();
    } catch (const Xml::CXmlException&) {
    }
    // Digits only, as many as the size asks, an odd last one at most beside
    // them: UTF-8 bytes are UTF-16 units there. Any other text, and every
    // error, goes the way of the UTF-16 text, which tells which error it is.
    const size_t count = text ? text->size() / 2 : 0;
    const bool plain =
        text && size >= 0 && count == size_t(size) && (text->size() % 2 == 0 || uint8_t(text->back()) < 0x80);
    if (plain) {
        // In pieces through one buffer into the file, which is dropped again
        // when a pair is no number.
        constexpr size_t kPiece = 65536;
        uint8_t piece[kPiece];
        const CUnicodeString name = NObj::TempFile::New(u"");
        bool decoded = true;
        {
            NObj::CFile file(name, NObj::ofWrite | NObj::ofCreate);
            for (size_t at = 0; decoded && at < count; at += kPiece) {
                const size_t n = std::min(kPiece, count - at);
                decoded = DecodeHexDigits(text->data() + 2 * at, piece, n);
                if (decoded)
                    file.Write(piece, int(n));
            }
            file.Close();
        }
        if (decoded)
            return name;
        NObj::TempFile::Delete(name);
    }
    return HexToTempFile(GetTagText(element), size, tag);
}
