#include "PDFPageContent.h"

#include "PDFMessages.h"
#include "PDFPageText.h"
#include "PDFStreamObject.h"
#include "PDFTextExtractor.h"

using NObj::CString;

namespace {

// Outside text blocks names lose their slash; inside they keep it.
const CString kOutsideDelimiters(" \r\n[]()<>/");
const CString kTextDelimiters(" \r\n[]()<>");

} // namespace

CPDFPageContent::CPDFPageContent(CPDFTextExtractor* document, CPDFPageText* pageStrings,
                                 CPDFAuxInfoCreator* auxBuilder, const NObj::CArray<int>& contentObjects,
                                 CString& currentFontName, double& currentFontSize, double resolution)
    : m_document(document), m_pageStrings(pageStrings), m_builder(auxBuilder), m_contentObjects(contentObjects),
      m_currentFontName(currentFontName), m_currentFontSize(currentFontSize), m_resolution(resolution)
{
}

CPDFPageContent::~CPDFPageContent() = default;

void CPDFPageContent::gather()
{
    m_content.DeleteAll();
    for (int object : m_contentObjects) {
        // The streams are one content: a token at the end of one must not
        // run into the next.
        if (m_content.Size() > 0) {
            const uint8_t lineFeed = '\n';
            AppendData(m_content, &lineFeed, 1);
        }
        CPDFStreamObject(m_document, object).GetData(m_content, false);
    }
    BlankComments(m_content, 0, TPDFSyntax::Content);
}

void CPDFPageContent::pushState()
{
    const CPDFGraphicsState copy = top();
    m_states.Add(copy);
}

void CPDFPageContent::popState()
{
    PDF_REQUIRE(m_states.Size() > 1);
    m_states.DeleteAt(m_states.Size() - 1);
}

void CPDFPageContent::ExtractText()
{
    gather();
    if (m_content.Size() == 0)
        return;
    m_states.DeleteAll();
    CPDFGraphicsState initial;
    initial.fontName = m_currentFontName;
    m_states.Add(initial);
    int pos = 0;
    interpretOutsideText(pos);
    m_currentFontName = top().fontName;
}

void CPDFPageContent::interpretOutsideText(int& pos)
{
    const int size = m_content.Size();
    while (pos < size) {
        SkipBlanks(m_content, pos);
        if (pos >= size)
            break;
        if (IsCharOf(kOutsideDelimiters, m_content[pos])) {
            // Strings, arrays and dictionaries are stepped through.
            ++pos;
            continue;
        }
        const int start = pos;
        const CString word = ReadWord(m_content, pos, kOutsideDelimiters, false);
        if (word.IsEmpty()) {
            ++pos;
        } else if (word == "BT") {
            top().BeginText();
            interpretTextBlock(pos);
        } else if (word == "BI") {
            readInlineImage(start, pos);
        } else if (word == "q") {
            pushState();
        } else if (word == "Q") {
            popState();
        } else if (word == "Do") {
            if (m_builder)
                readXObjectPicture(start);
        } else {
            applyStateOperator(word, start, pos);
        }
    }
}

void CPDFPageContent::interpretTextBlock(int& pos)
{
    startString();
    const int size = m_content.Size();
    while (true) {
        SkipBlanks(m_content, pos);
        if (pos >= size) {
            closeString(false);
            return;
        }
        const uint8_t c = m_content[pos];
        const uint8_t next = pos + 1 < size ? m_content[pos + 1] : 0;
        if (c == '(' || (c == '[' && next != ']')) {
            PDF_REQUIRE(!top().fontName.IsEmpty());
            showStrings(pos);
            continue;
        }
        if (c == '<' && next == '<') {
            pos = FindString(m_content, CString(">>"), pos + 2);
            PDF_REQUIRE(pos >= 0);
            continue;
        }
        if (c == '<') {
            PDF_REQUIRE(!top().fontName.IsEmpty());
            showHexStrings(pos);
            continue;
        }
        const int start = pos;
        const CString word = ReadWord(m_content, pos, kTextDelimiters, false);
        if (word.IsEmpty()) {
            ++pos;
            continue;
        }
        if (word == "ET") {
            closeString(false);
            return;
        }
        if (word == "BI") {
            readInlineImage(start, pos);
            const CPDFMatrix m = top().textMatrix.Then(top().ctm);
            m_string.text += u" ";
            if (m_builder) {
                TPDFCharRecord space;
                space.code = ' ';
                space.flags = 9;
                space.order = m_order++;
                space.height = top().GetFontHeight(m_currentFontSize);
                space.x = m.e;
                space.y = m.f;
                m_chars->characters.Add(space);
            }
            continue;
        }
        if (word == "BMC" || word == "BDC") {
            int before = start - 1;
            if (ReadWordBackward(m_content, before, DelimiterChars) == "Clip") {
                pos = FindString(m_content, CString("EMC"), pos);
                PDF_REQUIRE(pos >= 0);
            }
            continue;
        }
        if (word == "Tm") {
            closeString(false);
            CPDFMatrix m;
            readMatrix(start, m);
            top().lineMatrix = m;
            top().textMatrix = m;
            top().newWord = false;
            continue;
        }
        if (word == "Td" || word == "TD") {
            closeString(false);
            int before = start - 1;
            const double ty = operand(before);
            const double tx = operand(before);
            if (word == "TD")
                top().leading = -ty;
            top().MoveTextLine(tx, ty);
            continue;
        }
        if (word == "T*") {
            closeString(false);
            top().MoveTextLine(0, -top().leading);
            continue;
        }
        applyStateOperator(word, start, pos);
    }
}

double CPDFPageContent::operand(int& before)
{
    double value = 0;
    PDF_REQUIRE(ReadNumber(ReadWordBackward(m_content, before, DelimiterChars), value));
    return value;
}

void CPDFPageContent::readMatrix(int start, CPDFMatrix& matrix)
{
    int before = start - 1;
    matrix.f = operand(before);
    matrix.e = operand(before);
    matrix.d = operand(before);
    matrix.c = operand(before);
    matrix.b = operand(before);
    matrix.a = operand(before);
}

void CPDFPageContent::applyStateOperator(const CString& word, int start, int& pos)
{
    CPDFGraphicsState& state = top();
    int before = start - 1;
    if (word == "Tf") {
        // Any size shows text: a negative one turns the glyphs, zero makes
        // them invisible, and a string's height is the size's magnitude.
        const double size = operand(before);
        const CString name = ReadWordBackward(m_content, before, DelimiterChars);
        state.fontSize = size;
        m_currentFontSize = size;
        state.fontName = name;
    } else if (word == "TL") {
        state.leading = operand(before);
    } else if (word == "Tc") {
        state.charSpacing = operand(before);
    } else if (word == "Tw") {
        state.wordSpacing = operand(before);
    } else if (word == "Ts") {
        state.rise = operand(before);
    } else if (word == "Tz") {
        // Expanded text is kept; a negative percentage counts as none.
        const double percent = operand(before);
        state.horizontalScaling = (percent > 0 ? percent : 0) * 0.01;
    } else if (word == "Tr") {
        int p = before;
        const CString mode = ReadWordBackward(m_content, p, DelimiterChars);
        CPDFByteBuffer text;
        AppendData(text, reinterpret_cast<const uint8_t*>(mode.Ptr()), mode.Length());
        int q = 0;
        int value = 0;
        PDF_REQUIRE(ReadInteger(text, q, value) && q == text.Size());
        state.renderingMode = value;
    } else if (word == "cm") {
        CPDFMatrix m;
        readMatrix(start, m);
        state.ctm = m.Then(state.ctm);
    } else if (word == "Alt" || word == "/Alt") {
        SkipStringValue(m_content, pos);
        if (pos < m_content.Size())
            ++pos;
    }
}

bool CPDFPageContent::readShowOperator(int& pos)
{
    SkipBlanks(m_content, pos);
    PDF_REQUIRE(pos < m_content.Size());
    const uint8_t c = m_content[pos];
    if (c == '\'' || c == '"') {
        ++pos;
        return true;
    }
    const CString word = ReadWord(m_content, pos, kTextDelimiters, false);
    PDF_REQUIRE(word == "Tj" || word == "TJ");
    return false;
}

void CPDFPageContent::showStrings(int& pos)
{
    int end = pos;
    if (!SkipValue(m_content, end, 0)) {
        // The content ends inside the string.
        closeString(true);
        pos = m_content.Size();
        return;
    }
    int after = end;
    if (readShowOperator(after))
        closeString(true);
    const bool array = m_content[pos] == '[';
    CPDFByteBuffer bytes;
    if (!array) {
        readLiteral(pos, bytes);
        decodeAndAppend(bytes.Data(), bytes.Size(), false);
        pos = after;
        return;
    }
    ++pos;
    while (true) {
        SkipBlanks(m_content, pos);
        PDF_REQUIRE(pos < end);
        const uint8_t c = m_content[pos];
        if (c == ']')
            break;
        if (c == '(') {
            readLiteral(pos, bytes);
            continue;
        }
        decodeAndAppend(bytes.Data(), bytes.Size(), false);
        bytes.DeleteAll();
        if (c == '<') {
            const int close = FindCharOf(m_content, CString(">"), pos, end);
            PDF_REQUIRE(close >= 0);
            CPDFHexBytes hex;
            if (ReadHexString(m_content, pos, hex))
                decodeAndAppend(hex.Data(), hex.Size(), true);
            else
                pos = close + 1;
            continue;
        }
        const CString word = ReadWord(m_content, pos, kTextDelimiters, false);
        double n = 0;
        PDF_REQUIRE(ReadNumber(word, n));
        // Spacing does not apply to the adjustments.
        top().AdvanceText(-n / 1000 * top().fontSize * top().horizontalScaling);
    }
    decodeAndAppend(bytes.Data(), bytes.Size(), false);
    pos = after;
}

void CPDFPageContent::showHexStrings(int& pos)
{
    CPDFByteBuffer bytes;
    while (pos < m_content.Size() && m_content[pos] == '<') {
        const int close = FindCharOf(m_content, CString(">"), pos);
        PDF_REQUIRE(close >= 0);
        CPDFHexBytes hex;
        if (ReadHexString(m_content, pos, hex))
            AppendData(bytes, hex.Data(), hex.Size());
        else
            pos = close + 1;
        SkipBlanks(m_content, pos);
    }
    if (readShowOperator(pos))
        closeString(true);
    decodeAndAppend(bytes.Data(), bytes.Size(), true);
}

void CPDFPageContent::readLiteral(int& pos, CPDFByteBuffer& bytes)
{
    const int size = m_content.Size();
    int depth = 1;
    ++pos;
    while (pos < size) {
        uint8_t c = m_content[pos++];
        if (c == ')' && --depth == 0)
            return;
        if (c == '(')
            ++depth;
        if (c != '\\') {
            bytes.Add(c);
            continue;
        }
        if (pos >= size)
            return;
        c = m_content[pos++];
        if (c == '\r' || c == '\n') {
            while (pos < size && (m_content[pos] == '\r' || m_content[pos] == '\n'))
                ++pos;
            continue;
        }
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            for (int k = 1; k < 3 && pos < size && m_content[pos] >= '0' && m_content[pos] <= '7'; ++k) {
                const int longer = value * 8 + (m_content[pos] - '0');
                if (longer > 255)
                    break;
                value = longer;
                ++pos;
            }
            bytes.Add(static_cast<uint8_t>(value));
            continue;
        }
        switch (c) {
        case 'n':
            c = '\n';
            break;
        case 'r':
            c = '\r';
            break;
        case 't':
            c = '\t';
            break;
        case 'b':
            c = '\b';
            break;
        case 'f':
            c = '\f';
            break;
        default:
            // "(", ")", "\", "[" and "]" stand for themselves; so does any
            // other byte, whose backslash is dropped.
            break;
        }
        bytes.Add(c);
    }
}

void CPDFPageContent::decodeAndAppend(const uint8_t* bytes, int count, bool fromHexString)
{
    if (count == 0)
        return;
    const CPDFFileFont* font = m_document->FindFont(top().fontName);
    PDF_REQUIRE(font != nullptr);
    m_items.DeleteAll();
    int textFlags = 0;
    font->DecodeText(bytes, count, m_items, textFlags, fromHexString);
    m_string.SetAttributes(0, textFlags);
    for (const CPDFDecodedChar& item : m_items)
        m_string.text += item.text;
    if (m_builder)
        addCharRecords(*font, m_items);
}

void CPDFPageContent::addCharRecords(const CPDFFileFont& font, const NObj::CArray<CPDFDecodedChar>& items)
{
    CPDFGraphicsState& state = top();
    const CPDFMatrix m = state.textMatrix.Then(state.ctm);
    double x = m.c * state.rise + m.e;
    double y = m.d * state.rise + m.f;
    const int base = state.renderingMode == 3 ? 32 : 0;
    const int order = m_order++;
    const double height = state.GetFontHeight(m_currentFontSize);
    double total = 0;
    for (const CPDFDecodedChar& item : items) {
        int flags = base | item.flags;
        for (int k = 0; k < item.text.Length(); ++k) {
            if (state.newWord || k > 0)
                flags |= 4;
            TPDFCharRecord record;
            record.code = item.text[k];
            record.flags = flags;
            record.font = font.GetObjectNumber();
            record.order = order;
            record.height = height;
            record.x = x;
            record.y = y;
            m_chars->characters.Add(record);
        }
        if (item.width == -1) {
            state.newWord = true;
            continue;
        }
        const double t = (item.width * state.fontSize * 0.001 + state.charSpacing +
                          (item.code == 32 ? state.wordSpacing : 0)) *
                         state.horizontalScaling;
        x += t * m.a;
        y += t * m.b;
        total += t;
    }
    state.AdvanceText(total);
}

void CPDFPageContent::startString()
{
    m_string.text = NObj::CUnicodeString();
    m_string.SetAttributes(-1, 0);
    m_string.resolution = m_resolution;
    if (m_builder)
        m_chars = std::make_unique<CPDFCharList>();
}

void CPDFPageContent::closeString(bool lineMove)
{
    CPDFGraphicsState& state = top();
    // An empty string has no geometry to take: a degenerate matrix between
    // two shows does not end the page.
    if (!m_string.text.IsEmpty()) {
        bool mirrored = false;
        state.GetStringGeometry(m_string.x, m_string.y, m_string.orientation, mirrored);
        m_string.height = state.GetFontHeight(m_currentFontSize);
        m_string.SetAttributes(1, mirrored ? 1 : 0);
    }
    if (lineMove)
        state.MoveTextLine(0, -state.leading);
    if (m_string.orientation != 4 && !m_string.text.IsEmpty()) {
        m_pageStrings->AddString(m_string);
        if (m_builder) {
            PDF_REQUIRE(m_chars && m_chars->characters.Size() == m_string.text.Length());
            m_chars->attributes |= m_string.GetAttributes();
            m_builder->AddString(m_chars.release());
        }
    }
    startString();
}

void CPDFPageContent::readInlineImage(int start, int& pos)
{
    const int data = FindString(m_content, CString("ID"), pos);
    const int end = FindString(m_content, CString("EI"), data < 0 ? pos : data);
    PDF_REQUIRE(end >= 0);
    if (m_builder && data >= 0) {
        CPDFByteBuffer dictionary;
        AppendData(dictionary, reinterpret_cast<const uint8_t*>("<<"), 2);
        AppendBytes(m_content, dictionary, start + 2, data - 2);
        AppendData(dictionary, reinterpret_cast<const uint8_t*>(">>"), 2);
        addPicture(dictionary, true);
    }
    pos = end;
}

void CPDFPageContent::readXObjectPicture(int start)
{
    int before = start - 1;
    const CString name = ReadWordBackward(m_content, before, DelimiterChars);
    CPDFByteBuffer object;
    if (!name.IsEmpty() && m_document->ReadXObject(object, name))
        addPicture(object, false);
}

void CPDFPageContent::addPicture(const CPDFByteBuffer& bytes, bool inlineImage)
{
    CPDFDictionary dictionary;
    if (ReadDictionary(bytes, dictionary, 0) < 0)
        return;
    int attributes = 1;
    if (inlineImage) {
        static const char* const abbreviations[][2] = {{"H", "Height"}, {"W", "Width"}, {"IM", "ImageMask"}};
        for (const auto& pair : abbreviations)
            if (const CPDFValueSpan* span = dictionary.Find(CString(pair[0])))
                dictionary.Set(CString(pair[1]), *span);
    } else {
        const CPDFValueSpan* subtype = dictionary.Find(CString("Subtype"));
        int p = subtype ? subtype->first : 0;
        if (!subtype || ReadWord(bytes, p, DelimiterChars, true) != "Image")
            return;
        attributes = dictionary.Find(CString("Mask")) ? 2 : 0;
    }
    int size[2] = {0, 0};
    const char* const keys[2] = {"Width", "Height"};
    for (int i = 0; i < 2; ++i) {
        const CPDFValueSpan* span = dictionary.Find(CString(keys[i]));
        int p = span ? span->first : 0;
        if (!span || !ReadInteger(bytes, p, size[i]))
            return;
    }
    m_builder->AddPicture(size[0], size[1], top().ctm, attributes, m_order++);
}
