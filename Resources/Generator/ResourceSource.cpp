/*
 * Reads the text files of a language folder into a CModuleSource and rejects bad input with a
 * CSourceError that names file and line. CLines cuts a file into lines of tokens, and the small
 * readers Word, Quoted, Number and Key fetch one token each and check its form and range. The
 * parsers build their records from these; files made of blocks share ParseBlocks, which leaves the
 * inner lines to a callback. All parsers of a file move one shared cursor forward, so each must
 * consume exactly its own lines. ReadModuleSource runs them in turn and then checks the rules that
 * span several files.
 */
#include "ResourceSource.h"

#include "ModuleData.h"
#include "Unicode/Utf.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace ResGen {

// A line of 0 means the error concerns the file as a whole, and the number is left out:
// "Menus.txt:12: ..." against "Menus.txt: cannot be read".
CSourceError::CSourceError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message)
    , m_file(file)
    , m_line(line)
    , m_message(message)
{
}

namespace {

struct CToken {
    // Kept because the two forms are not interchangeable: a quoted "end" does not close a block,
    // and a quoted number is refused.
    bool quoted = false;
    std::string text; // unescaped, UTF-8
};

struct CLine {
    // Counts from 1 over the lines of the file, dropped ones included, so that messages match what
    // an editor shows.
    int number = 0;
    std::vector<CToken> tokens;
};

// Splits a file into lines of tokens: bare words and quoted texts. Blank
// lines and lines whose first non-blank character is "#" are dropped.
class CLines {
public:
    CLines(const std::string& fileName, const std::string& text)
        : m_file(fileName)
    {
        // A UTF-8 byte order mark is skipped, as it would otherwise become part of the first word.
        std::size_t start = 0;
        int number = 0;
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            start = 3;
        // With "<=" a last line without a newline is still read. There end becomes text.size(),
        // start moves one past it, and the loop stops; an empty text makes one pass and stores
        // nothing.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            ++number;
            std::string line = text.substr(start, end - start);
            // Files are read in binary, so a CRLF line still carries its carriage return here.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            CLine parsed = Tokenize(line, number);
            if (!parsed.tokens.empty())
                m_lines.push_back(std::move(parsed));
            start = end + 1;
        }
    }

    const std::string& File() const { return m_file; }
    bool AtEnd() const { return m_next >= m_lines.size(); }
    // Call it only while AtEnd() is false. The returned reference stays valid for the life of the
    // object, because m_lines is filled in the constructor and not changed afterwards; the parsers
    // hold on to lines while they read further.
    const CLine& Next() { return m_lines[m_next++]; }
    // The last line that has tokens, used to place errors about something missing at the end; 1 if
    // the file has none.
    int LastLine() const { return m_lines.empty() ? 1 : m_lines.back().number; }

    [[noreturn]] void Fail(int line, const std::string& message) const { throw CSourceError(m_file, line, message); }

private:
    CLine Tokenize(const std::string& line, int number) const
    {
        CLine result;
        result.number = number;
        std::size_t i = 0;
        auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (i < line.size() && blank(line[i]))
            ++i;
        // Only a "#" at the start makes a comment. Further along it is read as an ordinary word,
        // which ExpectCount then reports as surplus, or it is plain text inside quotes.
        if (i < line.size() && line[i] == '#')
            return result;
        while (i < line.size()) {
            if (blank(line[i])) {
                ++i;
                continue;
            }
            CToken token;
            // An empty pair of quotes still yields a token, so an empty text can be told from a
            // missing one.
            if (line[i] == '"') {
                token.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\') {
                        // A backslash at the very end of the line leaves closed false, so the text
                        // is reported as not closed.
                        if (i >= line.size())
                            break;
                        char e = line[i++];
                        switch (e) {
                        case 'n':
                            token.text += '\n';
                            break;
                        case 'r':
                            token.text += '\r';
                            break;
                        case 't':
                            token.text += '\t';
                            break;
                        case '\\':
                            token.text += '\\';
                            break;
                        case '"':
                            token.text += '"';
                            break;
                        // Unknown escapes are errors instead of being copied, so a mistyped one
                        // cannot slip into the output unnoticed.
                        default:
                            Fail(number, std::string("unknown escape \\") + e + " in a quoted text");
                        }
                        continue;
                    }
                    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be
                    // negative there and be taken for control characters.
                    if (static_cast<unsigned char>(c) < 0x20)
                        Fail(number, "control character in a quoted text (write \\t, \\n or \\r)");
                    token.text += c;
                }
                if (!closed)
                    Fail(number, "quoted text is not closed");
                // Tokens must be separated by blanks, so "a"b is refused, as is a quote in the
                // middle of a bare word below.
                if (i < line.size() && !blank(line[i]))
                    Fail(number, "no space after a quoted text");
            } else {
                while (i < line.size() && !blank(line[i])) {
                    if (line[i] == '"')
                        Fail(number, "quote inside a word");
                    // Bare words know no escapes; a backslash in one is kept as it is.
                    token.text += line[i++];
                }
            }
            result.tokens.push_back(std::move(token));
        }
        return result;
    }

    std::string m_file;
    std::vector<CLine> m_lines;
    std::size_t m_next = 0;
};

// Fetches a bare word or fails; what is the phrase for the message. The reference points into the
// line and lives as long as the CLines object.
const CToken& Word(const CLines& lines, const CLine& line, std::size_t index, const char* what)
{
    if (index >= line.tokens.size())
        lines.Fail(line.number, std::string("missing ") + what);
    if (line.tokens[index].quoted)
        lines.Fail(line.number, std::string("expected ") + what + ", found a quoted text");
    return line.tokens[index];
}

// The text was unescaped by Tokenize as bytes; here it is checked as UTF-8 and converted. An empty
// text is accepted, so a caller that needs content must test for it.
std::u16string Quoted(const CLines& lines, const CLine& line, std::size_t index, const char* what)
{
    if (index >= line.tokens.size() || !line.tokens[index].quoted)
        lines.Fail(line.number, std::string("missing ") + what + " in double quotes");
    return FromUtf8(line.tokens[index].text, lines.File(), line.number);
}

// Catches surplus tokens only; missing ones are found by Word and Quoted when they ask for an
// index past the end.
void ExpectCount(const CLines& lines, const CLine& line, std::size_t count)
{
    if (line.tokens.size() > count)
        lines.Fail(line.number, "unexpected \"" + line.tokens[count].text + "\" at the end of the line");
}

// Reads a whole token as decimal or, after 0x, hexadecimal, and requires it to lie within low to
// high, both included. Callers rely on that range when they cast the result to a narrower type.
long long Number(
    const CLines& lines, const CLine& line, std::size_t index, const char* what, long long low, long long high)
{
    const std::string& text = Word(lines, line, index, what).text;
    long long value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    int base = 10;
    // The size test leaves a bare "0x" to the decimal reading, which stops at the "x" and fails
    // below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    auto [end, error] = std::from_chars(first, last, value, base);
    // Comparing end with last refuses trailing characters: "12a" yields 12 but stops at "a". A
    // value too large for long long comes back as an error and gets this message too, not the one
    // about the range.
    if (error != std::errc() || end != last)
        lines.Fail(line.number, std::string("expected ") + what + ", found \"" + text + "\"");
    if (value < low || value > high)
        lines.Fail(line.number,
            std::string(what) + " " + text + " is outside " + std::to_string(low) + "-" + std::to_string(high));
    return value;
}

// Lower case is refused, and so is a digit in front, which lets Key tell numbers from names by the
// first character. Accepted names are pure ASCII.
bool IsName(const std::string& text)
{
    if (text.empty() || !(text[0] == '_' || (text[0] >= 'A' && text[0] <= 'Z')))
        return false;
    return std::all_of(
        text.begin(), text.end(), [](char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Sets either the number or the name, never both. A leading digit commits to a number, so "12AB"
// is an error and not a name, and 0 is out of range.
CResourceKey Key(const CLines& lines, const CLine& line, std::size_t index)
{
    const std::string& text = Word(lines, line, index, "resource number or name").text;
    CResourceKey key;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9')
        key.number = static_cast<uint16_t>(Number(lines, line, index, "resource number", 1, 65535));
    else if (IsName(text))
        key.name = FromUtf8(text, lines.File(), line.number);
    else
        lines.Fail(line.number, "\"" + text + "\" is neither a resource number nor a name (A-Z, 0-9, _)");
    return key;
}

std::string KeyText(const CResourceKey& key)
{
    return key.name.empty() ? std::to_string(key.number) : ToUtf8(key.name);
}

// Rejects a second definition of the same key within one file.
template <class T> void CheckUniqueKeys(const std::vector<T>& items, const char* what)
{
    // Compares each item with those before it, so the error sits on the later definition and
    // points back to the earliest one.
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (items[i].key == items[j].key)
                throw CSourceError(items[i].place.file, items[i].place.line,
                    std::string("duplicate ") + what + " " + KeyText(items[i].key) + " (first at line "
                        + std::to_string(items[j].place.line) + ")");
}

// The next line inside a block, or null at its "end".
const CLine* InBlock(CLines& lines, int openedAt, const char* what)
{
    if (lines.AtEnd())
        lines.Fail(
            lines.LastLine(), std::string(what) + " opened at line " + std::to_string(openedAt) + " has no \"end\"");
    const CLine& line = lines.Next();
    // tokens[0] exists because lines without tokens are not stored. A line that starts with a
    // quoted "end" is passed on as content, and the caller's Word then rejects it.
    if (line.tokens[0].quoted || line.tokens[0].text != "end")
        return &line;
    ExpectCount(lines, line, 1);
    return nullptr;
}

// The opening line of a block, "<keyword> <key>" and then `words` more words.
template <class T> const CLine& OpenBlock(CLines& lines, const char* keyword, T& item, std::size_t words = 0)
{
    const CLine& open = lines.Next();
    if (Word(lines, open, 0, keyword).text != keyword)
        lines.Fail(open.number, std::string("expected \"") + keyword + "\", found \"" + open.tokens[0].text + "\"");
    item.key = Key(lines, open, 1);
    ExpectCount(lines, open, 2 + words);
    item.place = { lines.File(), open.number };
    return open;
}

// Kinds match exactly, including case: "ltext" is not a control. The words double as the kind text
// stored in the control.
const std::set<std::string>& ControlKinds()
{
    static const std::set<std::string> kinds = { "LTEXT", "CTEXT", "RTEXT", "STATIC", "EDITTEXT", "COMBOBOX", "LISTBOX",
        "PUSHBUTTON", "DEFPUSHBUTTON", "AUTOCHECKBOX", "AUTORADIOBUTTON", "GROUPBOX", "ICON", "OWNERDRAWBUTTON",
        "RichEdit20A", "SysListView32", "SysTreeView32", "msctls_progress32", "msctls_updown32" };
    return kinds;
}

// Tests the part that remains after the modifier prefixes have been removed. Case counts: "A" is a
// key, "a" is not.
bool IsKeyName(const std::string& key)
{
    static const std::set<std::string> named = { "Backspace", "Delete", "Insert", "Enter", "Escape", "Tab", "Space",
        "Home", "End", "PageUp", "PageDown", "Up", "Down", "Left", "Right", "Num+", "Num-", "Num*", "Num/" };
    if (named.count(key))
        return true;
    // Decides all one-character keys, so a lone "F" is the letter and does not reach the function
    // key test.
    if (key.size() == 1)
        return (key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9');
    if (key.size() == 4 && key.compare(0, 3, "Num") == 0)
        return key[3] >= '0' && key[3] <= '9';
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
        // Accepts F1 to F24. The comparison with '0' refuses a padded form such as F05, which
        // would otherwise be a second spelling of F5.
        return error == std::errc() && end == key.data() + key.size() && n >= 1 && n <= 24 && key[1] != '0';
    }
    return false;
}

// A file of blocks "<keyword> <key> ... end"; fill reads one block's lines
// after its opening line. Keys must be unique within the file.
template <class T, class Fill>
std::vector<T> ParseBlocks(const std::string& fileName, const std::string& text, const char* keyword, const char* what,
    std::size_t extraWords, Fill fill)
{
    // The callback must read through its "end" line, since the next pass expects an opening line.
    // It is called with the key and place already set, so it can use them in messages. Duplicates
    // are looked for once the whole file is read, so a syntax error further down is reported
    // before them.
    CLines lines(fileName, text);
    std::vector<T> items;
    while (!lines.AtEnd()) {
        T item;
        const CLine& open = OpenBlock(lines, keyword, item, extraWords);
        fill(lines, open, item);
        items.push_back(std::move(item));
    }
    CheckUniqueKeys(items, what);
    return items;
}

// Reads one level of a menu up to its own "end". depth only selects the word for the message about
// a missing "end"; nesting itself is handled by the recursion.
std::vector<CMenuItemSource> ParseMenuItems(CLines& lines, int openedAt, int depth)
{
    std::vector<CMenuItemSource> items;
    while (const CLine* next = InBlock(lines, openedAt, depth == 0 ? "menu" : "popup")) {
        const CLine& line = *next;
        const std::string& keyword = Word(lines, line, 0, "\"item\", \"separator\", \"popup\" or \"end\"").text;
        CMenuItemSource item;
        if (keyword == "separator") {
            ExpectCount(lines, line, 1);
            item.kind = NOBJ_MENU_SEPARATOR;
        } else if (keyword == "popup") {
            item.kind = NOBJ_MENU_POPUP;
            item.text = Quoted(lines, line, 1, "popup text");
            ExpectCount(lines, line, 2);
            // The nested call shares the cursor and consumes the popup's lines with their "end",
            // so this loop resumes behind them. It gets the popup's own line number, so a missing
            // "end" is blamed on the innermost open popup.
            item.items = ParseMenuItems(lines, line.number, depth + 1);
        } else if (keyword == "item") {
            item.kind = NOBJ_MENU_COMMAND;
            item.command = static_cast<uint32_t>(Number(lines, line, 1, "command number", 1, 65535));
            item.text = Quoted(lines, line, 2, "item text");
            // Flags may come in any order and are combined: an item with both words carries both
            // bits. Repeating one changes nothing.
            for (std::size_t i = 3; i < line.tokens.size(); ++i) {
                const std::string& flag = Word(lines, line, i, "\"inactive\" or \"grayed\"").text;
                if (flag == "inactive")
                    item.flags |= NOBJ_MENU_INACTIVE;
                else if (flag == "grayed")
                    item.flags |= NOBJ_MENU_GRAYED;
                else
                    lines.Fail(line.number, "unknown item flag \"" + flag + "\" (inactive or grayed)");
            }
        } else {
            lines.Fail(
                line.number, "expected \"item\", \"separator\", \"popup\" or \"end\", found \"" + keyword + "\"");
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Binary mode keeps the bytes as they are, and CLines deals with line ends. The error carries the
// bare file name without its folder, like the errors of the parsers. An empty file gives an empty
// string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CSourceError(path.filename().string(), 0, "cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::u16string FromUtf8(const std::string& text, const std::string& fileName, int line)
{
    // Conversion failure is reported at the line the text came from, which is why callers pass
    // file and line along with it.
    std::optional<std::u16string> result = Unicode::Utf8ToUtf16Strict(text);
    if (!result)
        throw CSourceError(fileName, line, "invalid UTF-8");
    return *result;
}

std::string ToUtf8(const std::u16string& text)
{
    return Unicode::Utf16ToUtf8Lenient(text);
}

// The counterpart of the escapes that Tokenize resolves inside quotes: the same five characters
// are written back as two each. The enclosing quotes are left to the caller.
std::string EscapeText(const std::string& text)
{
    std::string result;
    for (char c : text) {
        switch (c) {
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '"':
            result += "\\\"";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Values keep their spelling and file order, while duplicates are found without regard to case. A
// "language" line may stand anywhere in the file but must be present.
CVersionSource ParseVersion(const std::string& fileName, const std::string& text)
{
    CLines lines(fileName, text);
    CVersionSource version;
    bool haveLanguage = false;
    std::map<std::u16string, int> seen;
    while (!lines.AtEnd()) {
        const CLine& line = lines.Next();
        const std::string& word = Word(lines, line, 0, "value name").text;
        if (word == "language") {
            version.language = static_cast<uint16_t>(Number(lines, line, 1, "language identifier", 1, 0xFFFF));
            ExpectCount(lines, line, 2);
            haveLanguage = true;
            continue;
        }
        if (!std::all_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            lines.Fail(line.number, "\"" + word + "\" is not a value name");
        std::u16string name = FromUtf8(word, fileName, line.number);
        // The folded copy serves as the map key only. ProductName and PRODUCTNAME both fold to
        // PRODUCTNAME, so the second is refused; letters outside a-z are left alone.
        std::u16string folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(),
            [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; });
        if (auto found = seen.find(folded); found != seen.end())
            lines.Fail(
                line.number, "duplicate value " + word + " (first at line " + std::to_string(found->second) + ")");
        seen[folded] = line.number;
        version.values.emplace_back(name, Quoted(lines, line, 1, "value"));
        ExpectCount(lines, line, 2);
    }
    // Known only once the file has been read, so the error is placed at the last line with
    // content.
    if (!haveLanguage)
        lines.Fail(lines.LastLine(), "no \"language\" line");
    return version;
}

// The order in the file does not matter, as NumberMessages sorts the result and assigns the ids.
// It also finds duplicate names, which is why this loop does not look for them.
std::vector<CMessageEntry> ParseMessages(const std::string& fileName, const std::string& text)
{
    CLines lines(fileName, text);
    std::vector<CMessageEntry> messages;
    while (!lines.AtEnd()) {
        const CLine& line = lines.Next();
        const std::string& name = Word(lines, line, 0, "message name").text;
        if (!IsName(name))
            lines.Fail(line.number, "\"" + name + "\" is not a message name (A-Z, 0-9 and _)");
        CMessageEntry entry;
        entry.name = FromUtf8(name, fileName, line.number);
        entry.text = Quoted(lines, line, 1, "message text");
        ExpectCount(lines, line, 2);
        // Quoted lets an empty text pass, so messages need this check of their own.
        if (entry.text.empty())
            lines.Fail(line.number, "empty text for " + name);
        entry.place = { fileName, line.number };
        messages.push_back(std::move(entry));
    }
    NumberMessages(messages);
    return messages;
}

// Ids follow from the sorted position: B_X and A_Y become A_Y with kFirstMessageId and B_X with
// the next number. Adding or removing a name therefore shifts the ids of those sorted after it,
// and code built against the old numbers has to be rebuilt. Sorting also makes the vector ascend
// by name and by id at once.
void NumberMessages(std::vector<CMessageEntry>& messages)
{
    // std::u16string compares unit by unit as unsigned 16-bit values.
    std::stable_sort(messages.begin(), messages.end(),
        [](const CMessageEntry& a, const CMessageEntry& b) { return a.name < b.name; });
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // After sorting, equal names are neighbours, so comparing with the previous entry finds
        // every duplicate.
        if (i > 0 && messages[i].name == messages[i - 1].name) {
            // The line numbers decide which one counts as first, so the message is right whatever
            // order the caller's vector had.
            const CMessageEntry& first
                = messages[i].place.line < messages[i - 1].place.line ? messages[i] : messages[i - 1];
            const CMessageEntry& second = &first == &messages[i] ? messages[i - 1] : messages[i];
            throw CSourceError(second.place.file, second.place.line,
                "duplicate message name " + ToUtf8(second.name) + " (first at line " + std::to_string(first.place.line)
                    + ")");
        }
        messages[i].id = kFirstMessageId + static_cast<int>(i);
    }
}

// Returns the strings ascending by id, whatever order the file has. Ids are 1 to 65535 here;
// clashes with message ids are checked in ReadModuleSource, where both lists are known.
std::vector<CNumberedString> ParseStrings(const std::string& fileName, const std::string& text)
{
    CLines lines(fileName, text);
    std::vector<CNumberedString> strings;
    // Maps each id to the line that defined it, for the message about a duplicate.
    std::map<uint32_t, int> seen;
    while (!lines.AtEnd()) {
        const CLine& line = lines.Next();
        CNumberedString entry;
        entry.id = static_cast<uint32_t>(Number(lines, line, 0, "string number", 1, 65535));
        entry.text = Quoted(lines, line, 1, "string text");
        ExpectCount(lines, line, 2);
        if (auto found = seen.find(entry.id); found != seen.end())
            lines.Fail(line.number,
                "duplicate string " + std::to_string(entry.id) + " (first at line " + std::to_string(found->second)
                    + ")");
        seen[entry.id] = line.number;
        entry.place = { fileName, line.number };
        strings.push_back(std::move(entry));
    }
    // Ids are unique by now, so an unstable sort still gives one definite order.
    std::sort(
        strings.begin(), strings.end(), [](const CNumberedString& a, const CNumberedString& b) { return a.id < b.id; });
    return strings;
}

std::vector<CDialogSource> ParseDialogs(const std::string& fileName, const std::string& text)
{
    return ParseBlocks<CDialogSource>(
        fileName, text, "dialog", "dialog", 0, [&](CLines& lines, const CLine& open, CDialogSource& dialog) {
            // Controls are checked against the dialog's size as they are read, so "size" has to
            // come before the first of them; "caption" and "font" may stand anywhere in the block.
            bool haveSize = false;
            while (const CLine* next = InBlock(lines, open.number, "dialog")) {
                const CLine& line = *next;
                const std::string& word = Word(lines, line, 0, "\"caption\", \"size\", \"font\" or a control").text;
                if (word == "caption") {
                    dialog.caption = Quoted(lines, line, 1, "caption");
                    ExpectCount(lines, line, 2);
                } else if (word == "size") {
                    dialog.width = static_cast<int16_t>(Number(lines, line, 1, "width", 1, 2000));
                    dialog.height = static_cast<int16_t>(Number(lines, line, 2, "height", 1, 2000));
                    ExpectCount(lines, line, 3);
                    haveSize = true;
                } else if (word == "font") {
                    dialog.fontSize = static_cast<uint16_t>(Number(lines, line, 1, "font size", 1, 72));
                    dialog.fontName = Quoted(lines, line, 2, "font name");
                    ExpectCount(lines, line, 3);
                } else if (ControlKinds().count(word)) {
                    if (!haveSize)
                        lines.Fail(line.number, "a control before the dialog's \"size\"");
                    CControlSource control;
                    control.kind = FromUtf8(word, fileName, line.number);
                    // -1 is the one negative id accepted. Uniqueness of ids is not required, so
                    // several controls may share it.
                    control.id = static_cast<int32_t>(Number(lines, line, 1, "control id", -1, 65535));
                    // The text is optional, so the position of the numbers varies. LTEXT -1 "Name"
                    // 10 10 40 8 has its text at token 2 and x at 3, while EDITTEXT 101 10 10 80
                    // 14 has x at 2. This next hides the loop's pointer, which is no longer needed
                    // once line is bound.
                    std::size_t next = 2;
                    if (next < line.tokens.size() && line.tokens[next].quoted)
                        control.text = Quoted(lines, line, next++, "control text");
                    control.x = static_cast<int16_t>(Number(lines, line, next, "x", 0, 2000));
                    control.y = static_cast<int16_t>(Number(lines, line, next + 1, "y", 0, 2000));
                    control.width = static_cast<int16_t>(Number(lines, line, next + 2, "width", 0, 2000));
                    control.height = static_cast<int16_t>(Number(lines, line, next + 3, "height", 0, 2000));
                    ExpectCount(lines, line, next + 4);
                    // Touching the edge is allowed: in a dialog 200 wide, x 140 with width 60
                    // fits, x 150 with width 60 gives 210 and fails. The sums are computed as int,
                    // so the 16-bit fields cannot overflow.
                    if (control.x + control.width > dialog.width || control.y + control.height > dialog.height)
                        lines.Fail(line.number,
                            "the control does not fit in the dialog's " + std::to_string(dialog.width) + "x"
                                + std::to_string(dialog.height));
                    dialog.controls.push_back(std::move(control));
                } else {
                    lines.Fail(line.number, "unknown control kind \"" + word + "\"");
                }
            }
            // Also reached by a block without controls, so an empty dialog needs a size too.
            if (!haveSize)
                lines.Fail(open.number, "dialog " + KeyText(dialog.key) + " has no \"size\"");
        });
}

std::vector<CMenuSource> ParseMenus(const std::string& fileName, const std::string& text)
{
    return ParseBlocks<CMenuSource>(
        fileName, text, "menu", "menu", 0, [&](CLines& lines, const CLine& open, CMenuSource& menu) {
            menu.items = ParseMenuItems(lines, open.number, 0);
        });
}

std::vector<CAcceleratorTableSource> ParseAccelerators(const std::string& fileName, const std::string& text)
{
    return ParseBlocks<CAcceleratorTableSource>(fileName, text, "accelerators", "accelerator table", 0,
        [&](CLines& lines, const CLine& open, CAcceleratorTableSource& table) {
            while (const CLine* next = InBlock(lines, open.number, "accelerator table")) {
                const CLine& line = *next;
                // A copy, because the prefixes are cut from its front one by one while the line
                // itself stays constant.
                std::string key = Word(lines, line, 0, "key").text;
                CAcceleratorSource entry;
                static const std::array<std::pair<const char*, uint16_t>, 3> prefixes
                    = { { { "Ctrl+", NOBJ_KEY_CTRL }, { "Shift+", NOBJ_KEY_SHIFT }, { "Alt+", NOBJ_KEY_ALT } } };
                // Repeats until a pass removes nothing, so the prefixes may come in any order.
                // Shift+Ctrl+S loses "Shift+" in the first pass and "Ctrl+" in the second, and the
                // third finds nothing and leaves "S".
                for (bool found = true; found;) {
                    found = false;
                    for (const auto& [prefix, bit] : prefixes) {
                        std::string p = prefix;
                        // Strictly longer, so something must remain for the key: a bare "Ctrl+" is
                        // not cut and fails below as an unknown key.
                        if (key.size() > p.size() && key.compare(0, p.size(), p) == 0) {
                            // The bit already set shows a repeated prefix, as in Ctrl+Ctrl+S.
                            if (entry.modifiers & bit)
                                lines.Fail(line.number, "\"" + p + "\" given twice");
                            entry.modifiers |= bit;
                            key.erase(0, p.size());
                            found = true;
                        }
                    }
                }
                if (!IsKeyName(key))
                    lines.Fail(line.number, "unknown key \"" + key + "\"");
                entry.key = FromUtf8(key, fileName, line.number);
                entry.command = static_cast<uint32_t>(Number(lines, line, 1, "command number", 1, 65535));
                ExpectCount(lines, line, 2);
                table.entries.push_back(std::move(entry));
            }
        });
}

std::vector<CToolbarSource> ParseToolbars(const std::string& fileName, const std::string& text)
{
    return ParseBlocks<CToolbarSource>(
        fileName, text, "toolbar", "toolbar", 2, [&](CLines& lines, const CLine& open, CToolbarSource& toolbar) {
            // Tokens 0 and 1 of the opening line are the keyword and key; the two extra words that
            // OpenBlock allows are read here.
            toolbar.buttonWidth = static_cast<uint16_t>(Number(lines, open, 2, "button width", 1, 256));
            toolbar.buttonHeight = static_cast<uint16_t>(Number(lines, open, 3, "button height", 1, 256));
            while (const CLine* next = InBlock(lines, open.number, "toolbar")) {
                const CLine& line = *next;
                // Line breaks inside the block carry no meaning: buttons are appended token by
                // token, so they may be spread over lines at will.
                for (std::size_t i = 0; i < line.tokens.size(); ++i) {
                    // A separator is stored as 0, which no command can be because the range starts
                    // at 1. A quoted "separator" goes to Number and is refused there.
                    if (!line.tokens[i].quoted && line.tokens[i].text == "separator")
                        toolbar.commands.push_back(0);
                    else
                        toolbar.commands.push_back(
                            static_cast<uint32_t>(Number(lines, line, i, "command number or \"separator\"", 1, 65535)));
                }
            }
        });
}

// Takes one image per line and loads its file at once, so a missing or unusable image is reported
// at the line that names it.
std::vector<CImageSource> ParseImages(
    const std::string& fileName, const std::string& text, const std::filesystem::path& folder)
{
    CLines lines(fileName, text);
    std::vector<CImageSource> images;
    while (!lines.AtEnd()) {
        const CLine& line = lines.Next();
        const std::string& kind = Word(lines, line, 0, "\"bitmap\", \"icon\" or \"cursor\"").text;
        CImageSource image;
        // Keyword, key and file name; a cursor has two more tokens for its hot spot.
        std::size_t count = 3;
        if (kind == "bitmap")
            image.type = NOBJ_RT_BITMAP;
        else if (kind == "icon")
            image.type = NOBJ_RT_GROUP_ICON;
        else if (kind == "cursor")
            image.type = NOBJ_RT_GROUP_CURSOR;
        else
            lines.Fail(line.number, "expected \"bitmap\", \"icon\" or \"cursor\", found \"" + kind + "\"");
        image.key = Key(lines, line, 1);
        image.fileName = Word(lines, line, 2, "image file name").text;
        if (image.type == NOBJ_RT_GROUP_CURSOR) {
            image.hotX = static_cast<uint16_t>(Number(lines, line, 3, "hot spot x", 0, 255));
            image.hotY = static_cast<uint16_t>(Number(lines, line, 4, "hot spot y", 0, 255));
            count = 5;
        }
        ExpectCount(lines, line, count);
        // Only plain names are accepted, so the join with folder below stays inside it; refusing a
        // leading dot covers ".." as well.
        if (image.fileName.find('/') != std::string::npos || image.fileName.find('\\') != std::string::npos
            || image.fileName.starts_with("."))
            lines.Fail(line.number, "\"" + image.fileName + "\": name a file of this folder");
        std::string extension = std::filesystem::path(image.fileName).extension().string();
        // Lower-cased for the comparison only, so "Logo.PNG" is accepted while fileName keeps its
        // spelling for opening the file.
        std::transform(extension.begin(), extension.end(), extension.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".png")
            image.format = "png";
        else if (extension == ".svg")
            image.format = "svg";
        else if (extension == ".bmp" && image.type == NOBJ_RT_BITMAP)
            image.format = "dib";
        else
            lines.Fail(line.number, "\"" + image.fileName + "\" is neither a .png nor a .svg file");
        std::ifstream in(folder / image.fileName, std::ios::binary);
        if (!in)
            lines.Fail(line.number, "cannot read the image file \"" + image.fileName + "\"");
        // Stream buffer iterators deliver raw bytes; formatted reading would skip those that look
        // like white space.
        image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (image.bytes.empty())
            lines.Fail(line.number, "the image file \"" + image.fileName + "\" is empty");
        // A bitmap resource is the DIB without the file's own header.
        constexpr std::size_t kFileHeader = 14, kSmallestInfoHeader = 12;
        if (image.format == "dib") {
            // The size is tested first, so the two signature bytes can be read. At least 26 bytes
            // are required, which leaves 12 or more after the 14 below are removed.
            if (image.bytes.size() < kFileHeader + kSmallestInfoHeader || image.bytes[0] != 'B' || image.bytes[1] != 'M')
                lines.Fail(line.number, "\"" + image.fileName + "\" is no BMP file");
            image.bytes.erase(image.bytes.begin(), image.bytes.begin() + kFileHeader);
        }
        image.place = { fileName, line.number };
        // Keys need to be unique per type only: bitmap 5 and icon 5 may stand side by side.
        // CheckUniqueKeys compares keys alone and would refuse that.
        for (const CImageSource& other : images)
            if (other.type == image.type && other.key == image.key)
                lines.Fail(line.number,
                    "duplicate " + kind + " " + KeyText(image.key) + " (first at line "
                        + std::to_string(other.place.line) + ")");
        images.push_back(std::move(image));
    }
    return images;
}

// Returns a complete module or throws at the first error. Each of the files must exist, even if it
// has nothing to define.
CModuleSource ReadModuleSource(const std::filesystem::path& folder)
{
    auto read = [&](const char* name) { return ReadFile(folder / name); };
    CModuleSource module;
    module.version = ParseVersion("Version.txt", read("Version.txt"));
    module.messages = ParseMessages("Messages.txt", read("Messages.txt"));
    module.strings = ParseStrings("Strings.txt", read("Strings.txt"));
    module.dialogs = ParseDialogs("Dialogs.txt", read("Dialogs.txt"));
    module.menus = ParseMenus("Menus.txt", read("Menus.txt"));
    module.accelerators = ParseAccelerators("Accelerators.txt", read("Accelerators.txt"));
    module.toolbars = ParseToolbars("Toolbars.txt", read("Toolbars.txt"));
    module.images = ParseImages("Images.txt", read("Images.txt"), folder);

    // The message texts take the string ids from 4096 on.
    const uint32_t lastMessageId = kFirstMessageId + static_cast<uint32_t>(module.messages.size());
    // lastMessageId is one past the last id in use. With three messages from 4096 on it is 4099,
    // so string 4097 clashes and 4099 does not. NumberMessages gave ids in vector order, so
    // entry.id - kFirstMessageId is the index of the message in the way: 4097 leads to
    // messages[1].
    for (const CNumberedString& entry : module.strings)
        if (entry.id >= static_cast<uint32_t>(kFirstMessageId) && entry.id < lastMessageId)
            throw CSourceError(entry.place.file, entry.place.line,
                "string " + std::to_string(entry.id) + " takes the id of message "
                    + ToUtf8(module.messages[entry.id - kFirstMessageId].name));
    // Toolbar and bitmap belong together by key, named or numbered. An icon or cursor with that
    // key does not count.
    for (const CToolbarSource& toolbar : module.toolbars) {
        auto bitmap = std::find_if(module.images.begin(), module.images.end(),
            [&](const CImageSource& image) { return image.type == NOBJ_RT_BITMAP && image.key == toolbar.key; });
        if (bitmap == module.images.end())
            throw CSourceError(toolbar.place.file, toolbar.place.line,
                "toolbar " + KeyText(toolbar.key) + " has no bitmap of the same number in Images.txt");
    }
    return module;
}

} // namespace ResGen
