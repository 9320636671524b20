// The English module as a client sees it: loaded with dlopen, read through
// its exports only.

#include "LoadedModule.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

// Loads the English module once for the whole suite and compares what its exports return with
// fixed expectations. SetUpTestSuite copies the function and data pointers out of the loader into
// static members, which the tests then read but do not change, so they depend on no order among
// themselves. Texts are reached in two steps, from message name to id and from id to string; other
// resources are found by type and key, and their untyped data pointer is cast to the structure
// that belongs to the type.
extern "C" int ModuleDataVersionSeenFromC(void);

namespace {

TEST(ModuleDataHeader, ReadsTheSameFromC)
{
    // The function has C linkage, and its result must equal the constant as this C++ file sees it.
    EXPECT_EQ(ModuleDataVersionSeenFromC(), static_cast<int>(NOBJ_MODULE_DATA_VERSION));
}

// The members are static because googletest builds a new fixture object for each test, while the
// module is loaded only once for the suite.
class EnglishModule : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module = new CLoadedModule("PaperlyRes0.so");
        // On failure ASSERT_TRUE returns from this function, so the pointers below stay null while
        // module is still set for TearDownTestSuite to delete.
        ASSERT_TRUE(module->Ready()) << module->Error();
        getResourceID = module->getResourceID;
        numberOfMessages = module->numberOfMessages;
        getMessageName = module->getMessageName;
        getMessageSystemVersion = module->getMessageSystemVersion;
        versionBlock = module->versionBlock;
        data = module->data;
    }

    static void TearDownTestSuite()
    {
        // Only module is reset to null here. The copied function and data pointers keep their old
        // values and must not be used after this point.
        delete module;
        module = nullptr;
    }

    // Gives a marker text for an unknown id, so a comparison fails with a readable message instead
    // of dereferencing null.
    static std::u16string Text(uint32_t id)
    {
        const NObjString* found = module->String(id);
        if (!found)
            return u"<missing>";
        // The stored length counts UTF-16 units without the terminator, so a zero inside a text
        // would make the two differ. It has to be EXPECT: the ASSERT macros return without a value
        // and do not compile in a function that returns one.
        EXPECT_EQ(std::char_traits<char16_t>::length(found->text), found->length);
        return found->text;
    }

    // The two markers tell which step failed: "<no id>" means the name is not in the message
    // table, "<missing>" that its id has no string.
    static std::u16string MessageText(const char16_t* name)
    {
        int id = getResourceID(name);
        return id == 0 ? u"<no id>" : Text(static_cast<uint32_t>(id));
    }

    // A numbered resource is sought with its number alone, a named one with number 0 and its name.
    static const NObjResource* Find(uint16_t type, uint16_t number, const char16_t* name = nullptr)
    {
        return module->Find(type, number, name);
    }

    // Serves named dialogs only; a numbered one such as 30721 goes through Find. The result is
    // null when the name is absent.
    static const NObjDialog* Dialog(const char16_t* name)
    {
        const NObjResource* r = Find(NOBJ_RT_DIALOG, 0, name);
        return r ? static_cast<const NObjDialog*>(r->data) : nullptr;
    }

    static inline CLoadedModule* module = nullptr;
    static inline NObjGetResourceIDFn getResourceID = nullptr;
    static inline NObjNumberOfMessagesFn numberOfMessages = nullptr;
    static inline NObjGetMessageNameFn getMessageName = nullptr;
    static inline NObjGetMessageSystemVersionFn getMessageSystemVersion = nullptr;
    static inline const NObjVersionBlock* versionBlock = nullptr;
    static inline const NObjResources* data = nullptr;
};

TEST_F(EnglishModule, MessageTableHasItsNamesInOrder)
{
    const std::vector<ResGen::CMessageEntry>& firstEdition = FirstEditionMessages();
    ASSERT_EQ(firstEdition.size(), 575u);
    // A lower bound, since names may be added to those of the first edition.
    ASSERT_GE(numberOfMessages(), 575);
    EXPECT_EQ(firstEdition.front().name, u"CURRENT_LANGUAGE_NAME");
    EXPECT_EQ(firstEdition.back().name, u"QW_MSG_START_SESSION");
    // This name must stay first in the sorted table: position 0 gives id 4096 + 0. An added name
    // that sorts before it would shift every id.
    EXPECT_EQ(getResourceID(u"CURRENT_LANGUAGE_NAME"), 4096);
    EXPECT_GE(std::u16string(getMessageName(numberOfMessages() - 1)), u"QW_MSG_START_SESSION");
    EXPECT_EQ(getMessageSystemVersion(), 200);
    // Strictly ascending names rule out duplicates and are what the binary search behind
    // getResourceID relies on. Looking each name up again then proves that position i leads back
    // to id 4096 + i.
    for (int i = 0; i < numberOfMessages(); ++i) {
        if (i > 0) {
            ASSERT_LT(std::u16string(getMessageName(i - 1)), std::u16string(getMessageName(i))) << i;
        }
        ASSERT_EQ(getResourceID(getMessageName(i)), 4096 + i) << i;
    }
}

// Names are added beside them; none of the first edition's is lost or changed.
TEST_F(EnglishModule, KeepsEveryMessageOfTheFirstEdition)
{
    for (const ResGen::CMessageEntry& entry : FirstEditionMessages())
        EXPECT_EQ(MessageText(entry.name.c_str()), entry.text) << std::string(entry.name.begin(), entry.name.end());
}

TEST_F(EnglishModule, NamesOutOfTheListedOrderAreFound)
{
    const int early = getResourceID(u"ERR_SMC_DEDAVOZIZOV_ALREADY_IN_USE");
    const int late = getResourceID(u"ERR_SMC_RPC_ERROR");
    EXPECT_NE(early, 0);
    EXPECT_NE(getResourceID(u"ERR_SMC_NO_DEDAVOZIZOV_MODULE"), 0);
    // Ids follow the sorted position, and after the common ERR_SMC_ the letter D sorts before R.
    // As early is already known not to be 0, this also fails if late was not found.
    EXPECT_LT(early, late);
}

TEST_F(EnglishModule, UnknownNamesAndIndexesGiveNothing)
{
    // Names match unit by unit, without case folding. Against CURRENT_LANGUAGE_NAME the shortened
    // name compares as 0 - 'E' = -69 and the lengthened one as 'X' - 0 = 88, so neither counts as
    // equal. The empty name drives the search below the first position, and U+FFFF, taken as
    // unsigned, past the last.
    EXPECT_EQ(getResourceID(u"current_language_name"), 0);
    EXPECT_EQ(getResourceID(u"Current_Language_Name"), 0);
    EXPECT_EQ(getResourceID(u"CURRENT_LANGUAGE_NAM"), 0);
    EXPECT_EQ(getResourceID(u"CURRENT_LANGUAGE_NAMEX"), 0);
    EXPECT_EQ(getResourceID(u""), 0);
    EXPECT_EQ(getResourceID(u"\uFFFF"), 0);
    EXPECT_EQ(getResourceID(nullptr), 0);
    EXPECT_EQ(getMessageName(-1), nullptr);
    // The count itself is the first index outside the table.
    EXPECT_EQ(getMessageName(numberOfMessages()), nullptr);
}

TEST_F(EnglishModule, MessageTextsAreExact)
{
    struct Case {
        const char16_t* name;
        const char16_t* text;
    };
    // The cases cover placeholders, \r\n beside a plain \n, backslashes and a character outside
    // ASCII, each of which must come through the generator unchanged.
    const Case cases[] = {
        { u"CURRENT_LANGUAGE_NAME", u"English (English)" },
        { u"ERR_FILE_NOT_FOUND", u"%0 was not found." },
        { u"ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR", u"Invalid JPEG format. \r\nThis is a private error." },
        { u"ERR_CANT_WRITE_TO_REGISTRY", u"Access to Windows registry key %0\\%1\\%2 is prohibited." },
        { u"ERR_QW_CANT_RUN_EXT_EDITOR", u"Can\u2019t launch the external editor. Details: %0" },
        { u"ERR_CANT_LOAD_DLL", u"Can't load DLL %0.\n%1" },
        // Mended: the PTD text named the MPTD file, Yes and No were swapped.
        { u"ERR_CANT_LOAD_PTD_FILE", u"Cannot load the PTD file." },
        { u"ERR_CANT_LOAD_MPTD_FILE", u"Cannot load the MPTD file." },
        { u"MSG_QW_YES_NAME", u"Yes" },
        { u"MSG_QW_NO_NAME", u"No" },
        { u"ERR_QW_INCORRECT_MPTD_PAGES_COUNT", u"The real and specified page amounts of the MPTD form do not match." },
        { u"ERR_SH_XML_BLOCK_UID_IS_NOT_UNIQUE", u"Two blocks, %1 and %2, have the same identifier in %0." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageText(c.name), c.text)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));

    // Fills the placeholder as a client might. Without %0 in the text, find gives npos and replace
    // throws, which fails the test as well.
    std::u16string text = MessageText(u"ERR_FILE_NOT_FOUND");
    text.replace(text.find(u"%0"), 2, u"a.txt");
    EXPECT_EQ(text, u"a.txt was not found.");
}

TEST_F(EnglishModule, EveryMessageHasAText)
{
    for (int i = 0; i < numberOfMessages(); ++i)
        EXPECT_NE(Text(4096 + static_cast<uint32_t>(i)).size(), 0u) << i;
}

TEST_F(EnglishModule, NumberedStrings)
{
    // One string holds seven parts separated by \n, and they are compared as a whole, so their
    // order and number count too.
    EXPECT_EQ(Text(143), u"Quorvel Quillet\nForm\nForm\nForm File (*.qwf)\n.qwf\nePaperlyFile\nePaperly File");
    EXPECT_EQ(Text(40100), u"Rotates the image by 90\u00B0 clockwise\nRotate Clockwise");
    EXPECT_EQ(Text(59432), u"Add\u2026");
    EXPECT_EQ(Text(57344), u"Quorvel Quillet");
    for (uint32_t id = 57617; id <= 57631; ++id)
        EXPECT_EQ(Text(id), Text(57616)) << id;
    // Starting at 1 keeps the unsigned i - 1 from wrapping; strictly ascending ids also exclude
    // duplicates.
    for (uint32_t i = 1; i < data->stringCount; ++i)
        ASSERT_LT(data->strings[i - 1].id, data->strings[i].id);
}

TEST_F(EnglishModule, VersionBlockNamesAResourceModule)
{
    ASSERT_EQ(versionBlock->dataVersion, NOBJ_MODULE_DATA_VERSION);
    EXPECT_EQ(versionBlock->language, 0x0409);
    EXPECT_EQ(versionBlock->codePage, 1200);
    EXPECT_EQ(data->language, 0x0409);
    // Takes the first value whose name matches exactly, and a marker if there is none. It needs no
    // capture because versionBlock is static.
    auto value = [](const char16_t* name) -> std::u16string {
        for (uint32_t i = 0; i < versionBlock->valueCount; ++i)
            if (std::u16string(versionBlock->values[i].name) == name)
                return versionBlock->values[i].value;
        return u"<none>";
    };
    EXPECT_EQ(value(u"FileDescription"), u"Resource DLL");
    EXPECT_EQ(value(u"ProductName"), u"Redbrook");
    EXPECT_EQ(value(u"FileVersion"), u"6.5.1.190 (special)");
    EXPECT_EQ(value(u"InternalName"), u"Paperly0");
    EXPECT_EQ(value(u"CompanyName"), u"Quorvel Software House");
}

// The order is by type, then numbered entries before named ones, with numbers and names each
// strictly ascending. A key may therefore occur once per type: 143 is both a menu and an
// accelerator table.
TEST_F(EnglishModule, ResourceDirectoryIsOrdered)
{
    ASSERT_EQ(data->dataVersion, NOBJ_MODULE_DATA_VERSION);
    for (uint32_t i = 1; i < data->resourceCount; ++i) {
        const NObjResource& a = data->resources[i - 1];
        const NObjResource& b = data->resources[i];
        ASSERT_LE(a.type, b.type);
        if (a.type != b.type)
            continue;
        // With a numbered and b named, the pair is in order and neither of the checks below
        // applies.
        ASSERT_FALSE(a.name && !b.name) << "numbered after named, type " << a.type;
        if (!a.name && !b.name) {
            ASSERT_LT(a.number, b.number);
        }
        if (a.name && b.name) {
            ASSERT_LT(std::u16string(a.name), std::u16string(b.name));
        }
    }
}

TEST_F(EnglishModule, MenusOfBothEditions)
{
    const NObjResource* designing = Find(NOBJ_RT_MENU, 143);
    ASSERT_NE(designing, nullptr);
    const NObjMenu* menu = static_cast<const NObjMenu*>(designing->data);
    ASSERT_EQ(menu->itemCount, 8u);
    const NObjMenuItem& file = menu->items[0];
    EXPECT_EQ(file.kind, NOBJ_MENU_POPUP);
    EXPECT_EQ(std::u16string(file.text), u"&File");
    ASSERT_GT(file.itemCount, 0u);
    EXPECT_EQ(file.items[0].command, 40074u);
    EXPECT_EQ(std::u16string(file.items[0].text), u"&New");

    const NObjResource* filling = Find(NOBJ_RT_MENU, 101);
    ASSERT_NE(filling, nullptr);
    const NObjMenuItem& fillingFile = static_cast<const NObjMenu*>(filling->data)->items[0];
    ASSERT_GE(fillingFile.itemCount, 3u);
    EXPECT_EQ(fillingFile.items[1].command, 40200u);
    // Compared for equality, so no other flag may be set beside this one.
    EXPECT_EQ(fillingFile.items[1].flags, NOBJ_MENU_INACTIVE);
    EXPECT_EQ(fillingFile.items[3].kind, NOBJ_MENU_SEPARATOR);

    for (uint16_t number : { 120, 121, 131, 132, 142, 144, 145, 146 })
        EXPECT_NE(Find(NOBJ_RT_MENU, number), nullptr) << number;
    EXPECT_NE(Find(NOBJ_RT_MENU, 0, u"IDR_RICHEDIT_LOCAL_MENU"), nullptr);
    EXPECT_NE(Find(NOBJ_RT_MENU, 0, u"IDR_SCRIPT_EDITOR_MENU"), nullptr);
}

TEST_F(EnglishModule, GoToFieldDialogHasItsThreeControls)
{
    const NObjDialog* dialog = Dialog(u"IDD_QW_GOTO");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(std::u16string(dialog->caption), u"Go to Field");
    EXPECT_EQ(std::u16string(dialog->fontName), u"MS Sans Serif");
    EXPECT_EQ(dialog->fontSize, 8);
    EXPECT_EQ(dialog->width, 190);
    EXPECT_EQ(dialog->height, 70);
    ASSERT_EQ(dialog->controlCount, 3u);
    struct Expected {
        const char16_t* kind;
        int id;
        const char16_t* text;
    };
    // Controls are compared by position, so their order in the dialog is part of the expectation.
    const Expected expected[]
        = { { u"LISTBOX", 1040, u"" }, { u"DEFPUSHBUTTON", 1, u"OK" }, { u"PUSHBUTTON", 2, u"Cancel" } };
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::u16string(dialog->controls[i].kind), expected[i].kind);
        EXPECT_EQ(dialog->controls[i].id, expected[i].id);
        EXPECT_EQ(std::u16string(dialog->controls[i].text), expected[i].text);
    }
}

TEST_F(EnglishModule, EveryControlHasRoomInItsDialog)
{
    int dialogs = 0;
    for (uint32_t i = 0; i < data->resourceCount; ++i) {
        if (data->resources[i].type != NOBJ_RT_DIALOG)
            continue;
        ++dialogs;
        const NObjDialog* dialog = static_cast<const NObjDialog*>(data->resources[i].data);
        for (uint32_t c = 0; c < dialog->controlCount; ++c) {
            const NObjDialogControl& control = dialog->controls[c];
            EXPECT_GT(control.width, 0);
            EXPECT_GT(control.height, 0);
            // Touching the edge is allowed: in a dialog 190 wide, a control at x 130 may be 60
            // wide.
            EXPECT_LE(control.x + control.width, dialog->width);
            EXPECT_LE(control.y + control.height, dialog->height);
        }
    }
    // An exact count, to be changed along with any dialog added or removed.
    EXPECT_EQ(dialogs, 46); // the setup launcher's language dialog among them
    EXPECT_EQ(
        std::u16string(static_cast<const NObjDialog*>(Find(NOBJ_RT_DIALOG, 30721)->data)->fontName), u"MS Shell Dlg");
    // A dialog without controls is valid, and the loop above simply passes over it.
    EXPECT_EQ(Dialog(u"IDD_DUMMYDLG")->controlCount, 0u);
}

TEST_F(EnglishModule, AcceleratorTables)
{
    const NObjResource* resource = Find(NOBJ_RT_ACCELERATOR, 143);
    ASSERT_NE(resource, nullptr);
    const NObjAcceleratorTable* table = static_cast<const NObjAcceleratorTable*>(resource->data);
    // Collects every match in table order, since one key may carry several commands. The modifiers
    // must be equal, so a search for Ctrl does not find Ctrl+Shift.
    auto commandsOf = [](const NObjAcceleratorTable* t, const char16_t* key, uint16_t modifiers) {
        std::vector<uint32_t> commands;
        for (uint32_t i = 0; i < t->count; ++i)
            if (std::u16string(t->entries[i].key) == key && t->entries[i].modifiers == modifiers)
                commands.push_back(t->entries[i].command);
        return commands;
    };
    EXPECT_EQ(commandsOf(table, u"F11", NOBJ_KEY_ALT), std::vector<uint32_t> { 40144 });
    EXPECT_EQ(commandsOf(table, u"Num+", NOBJ_KEY_CTRL | NOBJ_KEY_SHIFT), std::vector<uint32_t> { 40027 });
    EXPECT_EQ(table->count, 47u);

    const NObjAcceleratorTable* filling
        = static_cast<const NObjAcceleratorTable*>(Find(NOBJ_RT_ACCELERATOR, 101)->data);
    // The parentheses around the vector keep the macro from splitting its argument at the comma
    // between the two commands.
    EXPECT_EQ(commandsOf(filling, u"P", NOBJ_KEY_CTRL), (std::vector<uint32_t> { 57607, 57608 }));
    EXPECT_NE(Find(NOBJ_RT_ACCELERATOR, 0, u"IDR_SCRIPT_EDITOR_MENU"), nullptr);
}

// A toolbar's bitmap is as wide as its buttons, one 16-pixel cell each.
TEST_F(EnglishModule, ToolbarsHaveTheirButtonImages)
{
    for (uint16_t number : { 102, 103, 104, 106, 201 }) {
        const NObjResource* toolbarResource = Find(NOBJ_RT_TOOLBAR, number);
        const NObjResource* bitmapResource = Find(NOBJ_RT_BITMAP, number);
        ASSERT_TRUE(toolbarResource && bitmapResource) << number;
        const NObjToolbar* toolbar = static_cast<const NObjToolbar*>(toolbarResource->data);
        const NObjImage* bitmap = static_cast<const NObjImage*>(bitmapResource->data);
        EXPECT_EQ(toolbar->buttonWidth, 16);
        EXPECT_EQ(toolbar->buttonHeight, 16);
        // Command 0 is a separator and has no cell in the bitmap: five entries with one 0 make
        // four buttons, hence a width of 64.
        auto buttons = std::count_if(
            toolbar->commands, toolbar->commands + toolbar->count, [](uint32_t command) { return command != 0; });
        // The size is checked by searching the image's text, which makes sense only for SVG, so
        // another format ends the test here.
        ASSERT_EQ(std::string(bitmap->format), "svg");
        std::string svg(reinterpret_cast<const char*>(bitmap->bytes), bitmap->size);
        // The search needs width directly before height with one space between; the same
        // attributes in another order would fail.
        EXPECT_NE(svg.find("width=\"" + std::to_string(16 * buttons) + "\" height=\"16\""), std::string::npos)
            << number;
    }
    const NObjToolbar* standard = static_cast<const NObjToolbar*>(Find(NOBJ_RT_TOOLBAR, 102)->data);
    ASSERT_EQ(standard->count, 24u);
    EXPECT_EQ(standard->commands[0], 40010u);
    EXPECT_EQ(standard->commands[2], 0u);
}

TEST_F(EnglishModule, IconsCursorsAndPictures)
{
    for (uint16_t number : { 174, 188 })
        EXPECT_NE(Find(NOBJ_RT_GROUP_ICON, number), nullptr) << number;
    // Ten numbers listed here and ten added by the loop make twenty cursors. The range starts at
    // 30979, so 30978 is not expected.
    std::vector<uint16_t> cursors = { 108, 109, 110, 111, 112, 113, 114, 133, 134, 30977 };
    for (uint16_t number = 30979; number <= 30988; ++number)
        cursors.push_back(number);
    for (uint16_t number : cursors)
        EXPECT_NE(Find(NOBJ_RT_GROUP_CURSOR, number), nullptr) << number;
    for (uint16_t number : { 116, 117, 118, 162, 1397, 1398, 26567, 30994, 30995, 30996 })
        EXPECT_NE(Find(NOBJ_RT_BITMAP, number), nullptr) << number;
}

} // namespace
