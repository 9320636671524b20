/*
 * Turns a parsed module into C++ source text: constant tables that refer to one another by name.
 * WriteModuleData streams them in dependency order, because an object must be declared before
 * another can take its address: item arrays first, then the object that points at them, and the
 * directory over those objects near the end. While dialogs, menus, accelerator tables, toolbars
 * and images are written, an entry for each is collected in a local list, which is sorted before
 * it is printed. UTF-16 texts pass through Literal, and the counts come from the source vectors,
 * not from the arrays as written.
 */
#include "ModuleDataWriter.h"

#include "ModuleData.h"

#include <algorithm>
#include <cstdio>

namespace ResGen {

// The result is plain ASCII, so the generated source reads the same whatever encoding a compiler
// assumes for it. The text is walked in UTF-16 units, and a surrogate pair takes two of them.
std::string Literal(const std::u16string& text)
{
    std::string result = "u\"";
    char buffer[16];
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\n') {
            result += "\\n";
        } else if (c == u'\r') {
            result += "\\r";
        } else if (c == u'\t') {
            result += "\\t";
        } else if (c == u'\\' || c == u'"') {
            result += '\\';
            result += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            result += static_cast<char>(c);
        } else if (c < 0x80) {
            // An octal escape ends after three digits at most, so padding to three keeps a digit
            // that follows out of it: U+0001 and then "2" gives \0012, read as \001 and "2". A
            // hexadecimal escape would swallow such digits.
            std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
            result += buffer;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            // Joins a surrogate pair into one code point, and ++i consumes the second unit. D83D
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as \U0001F600.
            char32_t code = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(code));
            result += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            result += buffer;
        }
    }
    return result + "\"";
}

namespace {

// Used for the comment lines in the output. An empty name marks a key as numbered, the same test
// the directory applies.
std::string KeyName(const CResourceKey& key)
{
    return key.name.empty() ? std::to_string(key.number) : ToUtf8(key.name);
}

// Writes the item arrays children first; returns the name of this level's array.
std::string WriteMenuItems(const std::vector<CMenuItemSource>& items, const std::string& name, std::ostream& out)
{
    // The recursion runs before this level prints anything, since each row names its child array
    // and that array must already be declared. The index path keeps names distinct: the children
    // of item 2 in kMenu0Items go to kMenu0Items_2.
    std::vector<std::string> children(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].items.empty())
            children[i] = WriteMenuItems(items[i].items, name + "_" + std::to_string(i), out);
    out << "const NObjMenuItem " << name << "[] = {\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CMenuItemSource& item = items[i];
        // An item without children keeps an empty name in children, so its row ends in a count of
        // 0 and nullptr.
        out << "    {" << item.kind << ", " << item.flags << ", " << item.command << ", " << Literal(item.text) << ", "
            << item.items.size() << ", " << (children[i].empty() ? "nullptr" : children[i]) << "},\n";
    }
    out << "};\n";
    return name;
}

void WriteBytes(const std::vector<unsigned char>& bytes, std::ostream& out)
{
    char buffer[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Five characters and the terminator fit the buffer. The comma after the last byte is
        // allowed in a C++ initializer list.
        std::snprintf(buffer, sizeof buffer, "0x%02x,", bytes[i]);
        out << (i % 16 == 0 ? "\n    " : "") << buffer;
    }
    out << "\n";
}

// A directory row kept back until its neighbours are known; data is printed with "&" in front, so
// it must name an object already written.
struct CDirectoryEntry {
    uint16_t type;
    CResourceKey key;
    std::string data; // name of the data object
};

} // namespace

// Writes what it is given without checking it: ids and keys must already be unique, as
// ReadModuleSource ensures.
void WriteModuleData(const CModuleSource& module, std::ostream& out, bool earlierForm)
{
    out << "// Generated from the module's language folder by PaperlyResGen; edit the sources instead.\n"
           "#include \"ModuleTables.h\"\n\n"
           "namespace ResModule {\n\n"
           "const CMessageEntry g_messages[] = {\n";
    for (const CMessageEntry& message : module.messages)
        out << "    {" << message.id << ", " << Literal(message.name) << "},\n";
    // C++ has no arrays of length zero, so an empty table gets one placeholder row. The count is
    // taken from the vector and stays 0, which tells readers to ignore that row.
    if (module.messages.empty())
        out << "    {0, nullptr},\n";
    out << "};\nconst int g_messageCount = " << module.messages.size() << ";\n\n";
    if (earlierForm) {
        // Message names are identifiers, so their UTF-16 units are ASCII bytes.
        out << "const char* const g_messageNames8[] = {\n";
        // Same order as g_messages, so one index serves both tables; the closing nullptr also
        // keeps the array from being empty.
        for (const CMessageEntry& message : module.messages)
            out << "    \"" << std::string(message.name.begin(), message.name.end()) << "\",\n";
        out << "    nullptr,\n};\n\n";
    }
    out << "namespace {\n\n";

    // Numbered strings and message texts in one table, ascending by id.
    std::vector<std::pair<uint32_t, const std::u16string*>> strings;
    // The list holds pointers to the texts inside module, which must stay unchanged until the
    // table is written.
    for (const CNumberedString& entry : module.strings)
        strings.emplace_back(entry.id, &entry.text);
    for (const CMessageEntry& message : module.messages)
        strings.emplace_back(static_cast<uint32_t>(message.id), &message.text);
    // Pairs compare by id first. With unique ids the pointers never decide the order, so the
    // output is the same from run to run.
    std::sort(strings.begin(), strings.end());
    out << "const NObjString kStrings[] = {\n";
    // The length counts UTF-16 units before escaping, without the terminator.
    for (const auto& [id, text] : strings)
        out << "    {" << id << ", " << text->size() << ", " << Literal(*text) << "},\n";
    if (strings.empty())
        out << "    {0, 0, nullptr},\n";
    out << "};\n\n";

    out << "const NObjVersionValue kVersionValues[] = {\n";
    for (const auto& [name, value] : module.version.values)
        out << "    {" << Literal(name) << ", " << Literal(value) << "},\n";
    if (module.version.values.empty())
        out << "    {nullptr, nullptr},\n";
    out << "};\n\n";

    std::vector<CDirectoryEntry> directory;
    for (std::size_t d = 0; d < module.dialogs.size(); ++d) {
        const CDialogSource& dialog = module.dialogs[d];
        // Object names use the position, not the key, so they are valid and distinct identifiers
        // whatever the key is.
        std::string name = "kDialog" + std::to_string(d);
        out << "// dialog " << KeyName(dialog.key) << "\n";
        // Without controls no array is written, and the dialog row below gets nullptr and a count
        // of 0.
        if (!dialog.controls.empty()) {
            out << "const NObjDialogControl " << name << "Controls[] = {\n";
            for (const CControlSource& control : dialog.controls)
                out << "    {" << Literal(control.kind) << ", " << control.id << ", " << Literal(control.text) << ", "
                    << control.x << ", " << control.y << ", " << control.width << ", " << control.height << "},\n";
            out << "};\n";
        }
        out << "const NObjDialog " << name << " = {" << Literal(dialog.caption) << ", " << Literal(dialog.fontName)
            << ", " << dialog.fontSize << ", " << dialog.width << ", " << dialog.height << ", "
            << dialog.controls.size() << ", " << (dialog.controls.empty() ? "nullptr" : name + "Controls") << "};\n\n";
        directory.push_back({ NOBJ_RT_DIALOG, dialog.key, name });
    }
    for (std::size_t m = 0; m < module.menus.size(); ++m) {
        const CMenuSource& menu = module.menus[m];
        std::string name = "kMenu" + std::to_string(m);
        out << "// menu " << KeyName(menu.key) << "\n";
        // The call writes the item arrays to out as a side effect, so it has to finish before the
        // menu object that names them is started.
        std::string items = menu.items.empty() ? "nullptr" : WriteMenuItems(menu.items, name + "Items", out);
        out << "const NObjMenu " << name << " = {" << menu.items.size() << ", " << items << "};\n\n";
        directory.push_back({ NOBJ_RT_MENU, menu.key, name });
    }
    for (std::size_t a = 0; a < module.accelerators.size(); ++a) {
        const CAcceleratorTableSource& table = module.accelerators[a];
        std::string name = "kAccelerators" + std::to_string(a);
        out << "// accelerator table " << KeyName(table.key) << "\n";
        if (!table.entries.empty()) {
            out << "const NObjAccelerator " << name << "Entries[] = {\n";
            for (const CAcceleratorSource& entry : table.entries)
                out << "    {" << Literal(entry.key) << ", " << entry.modifiers << ", " << entry.command << "},\n";
            out << "};\n";
        }
        out << "const NObjAcceleratorTable " << name << " = {" << table.entries.size() << ", "
            << (table.entries.empty() ? "nullptr" : name + "Entries") << "};\n\n";
        directory.push_back({ NOBJ_RT_ACCELERATOR, table.key, name });
    }
    for (std::size_t t = 0; t < module.toolbars.size(); ++t) {
        const CToolbarSource& toolbar = module.toolbars[t];
        std::string name = "kToolbar" + std::to_string(t);
        out << "// toolbar " << KeyName(toolbar.key) << "\n";
        if (!toolbar.commands.empty()) {
            out << "const uint32_t " << name << "Commands[] = {";
            for (uint32_t command : toolbar.commands)
                out << command << ", ";
            out << "};\n";
        }
        out << "const NObjToolbar " << name << " = {" << toolbar.buttonWidth << ", " << toolbar.buttonHeight << ", "
            << toolbar.commands.size() << ", " << (toolbar.commands.empty() ? "nullptr" : name + "Commands")
            << "};\n\n";
        directory.push_back({ NOBJ_RT_TOOLBAR, toolbar.key, name });
    }
    for (std::size_t i = 0; i < module.images.size(); ++i) {
        const CImageSource& image = module.images[i];
        std::string name = "kImage" + std::to_string(i);
        out << "// " << image.fileName << "\nconst unsigned char " << name << "Bytes[] = {";
        // The byte count is printed separately below, since the array alone carries no length once
        // it is reached through a pointer.
        WriteBytes(image.bytes, out);
        out << "};\nconst NObjImage " << name << " = {\"" << image.format << "\", " << image.bytes.size() << ", "
            << name << "Bytes, " << image.hotX << ", " << image.hotY << "};\n\n";
        directory.push_back({ image.type, image.key, name });
    }

    // By type, then numbered by number, then named by name.
    std::sort(directory.begin(), directory.end(), [](const CDirectoryEntry& a, const CDirectoryEntry& b) {
        if (a.type != b.type)
            return a.type < b.type;
        // Numbered keys come before named ones: for key 7 against key ABOUT, aNamed is false and
        // bNamed true, so returning bNamed puts 7 first. Names compare by UTF-16 unit.
        bool aNamed = !a.key.name.empty(), bNamed = !b.key.name.empty();
        if (aNamed != bNamed)
            return bNamed;
        return aNamed ? a.key.name < b.key.name : a.key.number < b.key.number;
    });
    out << "const NObjResource kDirectory[] = {\n";
    for (const CDirectoryEntry& entry : directory)
        out << "    {" << entry.type << ", " << entry.key.number << ", "
            << (entry.key.name.empty() ? "nullptr" : Literal(entry.key.name)) << ", &" << entry.data << "},\n";
    if (directory.empty())
        out << "    {0, 0, nullptr, nullptr},\n";
    out << "};\n\n} // namespace\n\n";

    out << "const NObjVersionBlock g_version = {NOBJ_MODULE_DATA_VERSION, " << module.version.language << ", 1200, "
        << module.version.values.size() << ", kVersionValues};\n";
    // The string count covers numbered strings and message texts together, as both went into
    // kStrings. Placeholder rows are in neither count.
    out << "const NObjResources g_resources = {NOBJ_MODULE_DATA_VERSION, " << module.version.language << ", "
        << strings.size() << ", kStrings, " << directory.size() << ", kDirectory};\n\n"
        << "} // namespace ResModule\n";
}

} // namespace ResGen
