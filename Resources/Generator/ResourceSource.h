#pragma once
// The text sources of a resource module, read into memory and checked.
//
// One folder per language holds Version.txt, Messages.txt, Strings.txt,
// Dialogs.txt, Menus.txt, Accelerators.txt, Toolbars.txt and Images.txt,
// plus the image files that Images.txt names. Each file's header comment
// describes its lines.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ResGen {

// A fault in a source file, naming the file and the line (0: the whole file).
class CSourceError : public std::runtime_error {
public:
    CSourceError(const std::string& file, int line, const std::string& message);
    const std::string& File() const { return m_file; }
    int Line() const { return m_line; }
    const std::string& Message() const { return m_message; }

private:
    std::string m_file;
    int m_line;
    std::string m_message;
};

// Where a definition came from, for the error messages of later checks.
struct CPlace {
    std::string file;
    int line = 0;
};

// Number, or name with number 0.
struct CResourceKey {
    uint16_t number = 0;
    std::u16string name;
    bool operator==(const CResourceKey&) const = default;
};

struct CMessageEntry {
    std::u16string name;
    std::u16string text;
    int id = 0; // 4096 + position once sorted
    CPlace place;
};

struct CNumberedString {
    uint32_t id = 0;
    std::u16string text;
    CPlace place;
};

struct CVersionSource {
    uint16_t language = 0;
    std::vector<std::pair<std::u16string, std::u16string>> values;
};

struct CControlSource {
    std::u16string kind;
    int32_t id = -1;
    std::u16string text;
    int16_t x = 0, y = 0, width = 0, height = 0;
};

struct CDialogSource {
    CResourceKey key;
    CPlace place;
    std::u16string caption;
    std::u16string fontName = u"MS Sans Serif";
    uint16_t fontSize = 8;
    int16_t width = 0, height = 0;
    std::vector<CControlSource> controls;
};

struct CMenuItemSource {
    uint16_t kind = 0;  // NOBJ_MENU_COMMAND, _SEPARATOR, _POPUP
    uint16_t flags = 0; // NOBJ_MENU_INACTIVE, _GRAYED
    uint32_t command = 0;
    std::u16string text;
    std::vector<CMenuItemSource> items;
};

struct CMenuSource {
    CResourceKey key;
    CPlace place;
    std::vector<CMenuItemSource> items;
};

struct CAcceleratorSource {
    std::u16string key;
    uint16_t modifiers = 0;
    uint32_t command = 0;
};

struct CAcceleratorTableSource {
    CResourceKey key;
    CPlace place;
    std::vector<CAcceleratorSource> entries;
};

struct CToolbarSource {
    CResourceKey key;
    CPlace place;
    uint16_t buttonWidth = 0, buttonHeight = 0;
    std::vector<uint32_t> commands; // 0 = separator
};

struct CImageSource {
    uint16_t type = 0; // NOBJ_RT_BITMAP, _GROUP_ICON, _GROUP_CURSOR
    CResourceKey key;
    CPlace place;
    std::string fileName;
    std::string format; // "png", "svg" or "dib" (a bitmap's BMP file without its file header)
    std::vector<unsigned char> bytes;
    uint16_t hotX = 0, hotY = 0;
};

struct CModuleSource {
    CVersionSource version;
    std::vector<CMessageEntry> messages;  // sorted, numbered
    std::vector<CNumberedString> strings; // numbered strings only, ascending
    std::vector<CDialogSource> dialogs;
    std::vector<CMenuSource> menus;
    std::vector<CAcceleratorTableSource> accelerators;
    std::vector<CToolbarSource> toolbars;
    std::vector<CImageSource> images;
};

// The first message id; the message at position i has the id kFirstMessageId + i.
constexpr int kFirstMessageId = 4096;

// Each parser reads one file's text; fileName is used in the error messages.
// The results are checked within the file (syntax, duplicates, ranges).
CVersionSource ParseVersion(const std::string& fileName, const std::string& text);
std::vector<CMessageEntry> ParseMessages(const std::string& fileName, const std::string& text);
std::vector<CNumberedString> ParseStrings(const std::string& fileName, const std::string& text);
std::vector<CDialogSource> ParseDialogs(const std::string& fileName, const std::string& text);
std::vector<CMenuSource> ParseMenus(const std::string& fileName, const std::string& text);
std::vector<CAcceleratorTableSource> ParseAccelerators(const std::string& fileName, const std::string& text);
std::vector<CToolbarSource> ParseToolbars(const std::string& fileName, const std::string& text);
// Reads the image files from folder.
std::vector<CImageSource> ParseImages(
    const std::string& fileName, const std::string& text, const std::filesystem::path& folder);

// Sorts the messages by name in UTF-16 units and numbers them; a duplicate
// name is an error naming both lines.
void NumberMessages(std::vector<CMessageEntry>& messages);

// Reads a whole language folder and makes the checks across files.
CModuleSource ReadModuleSource(const std::filesystem::path& folder);

// UTF-8 to UTF-16; invalid UTF-8 is an error at that line.
std::u16string FromUtf8(const std::string& text, const std::string& fileName, int line);
std::string ToUtf8(const std::u16string& text);

// The escaping of the quoted texts: \n \r \t \\ \". Escape(Unescape(x)) == x
// for every well-formed x, and Unescape(Escape(t)) == t for every text.
std::string EscapeText(const std::string& text);

} // namespace ResGen
