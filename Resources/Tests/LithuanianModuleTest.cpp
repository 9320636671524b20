// The Lithuanian module beside the English one, both loaded with dlopen and
// read through their exports only: a translation must keep every name it
// shares resolvable, every placeholder the program fills, the resources the
// program addresses by number and access keys that can be told apart.

#include "LoadedModule.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}


std::string ResourceLabel(const NObjResource& r)
{
    std::string kind = r.type == NOBJ_RT_MENU ? "menu" : r.type == NOBJ_RT_DIALOG ? "dialog" : "resource";
    return kind + " " + (r.name ? Narrow(r.name) : std::to_string(r.number));
}

// The fields the program fills: %0, %1, ... and the printf-style %d, %s, %u,
// in the order they appear.
std::vector<std::u16string> Placeholders(const std::u16string& text)
{
    std::vector<std::u16string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        std::size_t end = i + 1;
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
            ++end;
        if (end == i + 1 && (text[end] == u'd' || text[end] == u's' || text[end] == u'u'))
            ++end;
        if (end > i + 1)
            found.push_back(text.substr(i, end - i));
        i = end - 1;
    }
    return found;
}

// The numbered placeholders may move within a sentence; the printf fields may not.
std::vector<std::u16string> SortedNumbered(const std::u16string& text)
{
    std::vector<std::u16string> numbered;
    for (const std::u16string& p : Placeholders(text))
        if (p[1] >= u'0' && p[1] <= u'9')
            numbered.push_back(p);
    std::sort(numbered.begin(), numbered.end());
    numbered.erase(std::unique(numbered.begin(), numbered.end()), numbered.end());
    return numbered;
}

std::vector<std::u16string> PrintfFields(const std::u16string& text)
{
    std::vector<std::u16string> fields;
    for (const std::u16string& p : Placeholders(text))
        if (p[1] < u'0' || p[1] > u'9')
            fields.push_back(p);
    return fields;
}

std::vector<std::u16string> Split(const std::u16string& text, char16_t separator)
{
    std::vector<std::u16string> parts(1);
    for (char16_t c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The character after the first single "&", or 0 when the text has none.
char16_t AccessKey(const std::u16string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1] >= u'A' && text[i + 1] <= u'Z' ? static_cast<char16_t>(text[i + 1] + 32) : text[i + 1];
        ++i;
    }
    return 0;
}

struct CKeyedText {
    char16_t key;
    std::u16string text;
};

// Every access key of a menu level or a dialog, with the texts it marks.
using CKeyGroup = std::vector<CKeyedText>;

void CollectMenuLevel(const std::string& label, const NObjMenuItem* items, uint32_t count,
    std::vector<std::pair<std::string, CKeyGroup>>& groups)
{
    CKeyGroup level;
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i].kind == NOBJ_MENU_SEPARATOR)
            continue;
        if (char16_t key = AccessKey(items[i].text))
            level.push_back({ key, items[i].text });
        if (items[i].kind == NOBJ_MENU_POPUP)
            CollectMenuLevel(label + " > " + Narrow(items[i].text), items[i].items, items[i].itemCount, groups);
    }
    groups.emplace_back(label, level);
}

std::vector<std::pair<std::string, CKeyGroup>> KeyGroups(const CLoadedModule& module)
{
    std::vector<std::pair<std::string, CKeyGroup>> groups;
    for (uint32_t i = 0; i < module.data->resourceCount; ++i) {
        const NObjResource& r = module.data->resources[i];
        if (r.type == NOBJ_RT_MENU) {
            const NObjMenu* menu = static_cast<const NObjMenu*>(r.data);
            CollectMenuLevel(ResourceLabel(r), menu->items, menu->itemCount, groups);
        } else if (r.type == NOBJ_RT_DIALOG) {
            const NObjDialog* dialog = static_cast<const NObjDialog*>(r.data);
            CKeyGroup controls;
            for (uint32_t c = 0; c < dialog->controlCount; ++c)
                if (std::u16string(dialog->controls[c].kind) != u"ICON")
                    if (char16_t key = AccessKey(dialog->controls[c].text))
                        controls.push_back({ key, dialog->controls[c].text });
            groups.emplace_back(ResourceLabel(r), controls);
        }
    }
    return groups;
}

// "menu 101 > &File: '&Save Data...' and '&Save Data As...'" for each key used twice.
std::vector<std::string> AccessKeyClashes(const CLoadedModule& module)
{
    std::vector<std::string> clashes;
    for (const auto& [label, group] : KeyGroups(module)) {
        std::map<char16_t, std::u16string> first;
        for (const CKeyedText& entry : group) {
            auto [it, added] = first.emplace(entry.key, entry.text);
            if (!added)
                clashes.push_back(label + ": '" + Narrow(it->second) + "' and '" + Narrow(entry.text) + "'");
        }
    }
    return clashes;
}

class LithuanianModule : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        english = new CLoadedModule("PaperlyRes0.so");
        lithuanian = new CLoadedModule("PaperlyRes18.so");
    }

    static void TearDownTestSuite()
    {
        delete english;
        delete lithuanian;
        english = lithuanian = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(english->Ready()) << english->Error();
        ASSERT_TRUE(lithuanian->Ready()) << lithuanian->Error();
    }

    static inline CLoadedModule* english = nullptr;
    static inline CLoadedModule* lithuanian = nullptr;
};

TEST_F(LithuanianModule, IdsArePositionsInItsOwnSortedTable)
{
    const std::vector<std::u16string> names = lithuanian->Names();
    ASSERT_EQ(names.size(), 611u);
    EXPECT_EQ(lithuanian->getMessageSystemVersion(), 200);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            ASSERT_LT(names[i - 1], names[i]) << i;
        }
        ASSERT_EQ(lithuanian->getResourceID(names[i].c_str()), 4096 + static_cast<int>(i)) << Narrow(names[i]);
    }
    EXPECT_EQ(lithuanian->getResourceID(u"CURRENT_LANGUAGE_NAME"), 4096);
    EXPECT_EQ(lithuanian->getResourceID(u"current_language_name"), 0);
    EXPECT_EQ(lithuanian->getMessageName(611), nullptr);

    // Shared names past the first differences sit elsewhere than in English.
    for (const char16_t* name : { u"ERR_QW_UNPUBLISHED_FORM", u"MSG_QW_SAVE_QWDATA_ON_CLOSE", u"QW_MSG_START_SESSION" })
        EXPECT_NE(lithuanian->getResourceID(name), english->getResourceID(name)) << Narrow(name);
}

TEST_F(LithuanianModule, NameSetDiffersFromTheEnglishOne)
{
    const char16_t* lacking[] = { u"ERR_FILE_ACCESS_DENIED", u"ERR_FILE_ALREADY_EXISTS", u"ERR_FILE_BAD_PATH",
        u"ERR_FILE_BAD_SEEK", u"ERR_FILE_DIRECTORY_FULL", u"ERR_FILE_DISK_FULL", u"ERR_FILE_END_OF_FILE",
        u"ERR_FILE_GENERIC", u"ERR_FILE_HARD_IO", u"ERR_FILE_INVALID_FILE", u"ERR_FILE_LOCK_VIOLATION",
        u"ERR_FILE_NOT_FOUND", u"ERR_FILE_REMOVE_CURRENT_DIR", u"ERR_FILE_SHARING_VIOLATION",
        u"ERR_FILE_TOO_MANY_OPEN_FILES", u"ERR_BAD_ARCHIVE", u"ERR_BAD_ARCHIVE_VERSION", u"ERR_CANT_LOAD_RESOURCE",
        u"ERR_NO_GDI_RESOURCE", u"QW_ERR_NO_ACCESS" };
    for (const char16_t* name : lacking) {
        EXPECT_EQ(lithuanian->getResourceID(name), 0) << Narrow(name);
        EXPECT_NE(english->getResourceID(name), 0) << Narrow(name);
    }
    const char16_t* older[] = { u"ERR_ALLOC", u"ERR_DDE_CONNECT", u"MSG_ARIAL", u"NODC", u"NORESOURCE",
        u"RESNOTFOUND" };
    for (const char16_t* name : older) {
        EXPECT_NE(lithuanian->getResourceID(name), 0) << Narrow(name);
        EXPECT_EQ(english->getResourceID(name), 0) << Narrow(name);
    }

    std::set<std::u16string> englishNames;
    for (const std::u16string& name : english->Names())
        englishNames.insert(name);
    int shared = 0;
    for (const std::u16string& name : lithuanian->Names())
        shared += englishNames.count(name) ? 1 : 0;
    EXPECT_EQ(shared, 608 - 20);
}

TEST_F(LithuanianModule, CurrentLanguageNameResolvesInBoth)
{
    ASSERT_NE(english->Message(u"CURRENT_LANGUAGE_NAME"), nullptr);
    ASSERT_NE(lithuanian->Message(u"CURRENT_LANGUAGE_NAME"), nullptr);
    EXPECT_EQ(std::u16string(english->Message(u"CURRENT_LANGUAGE_NAME")), u"English (English)");
    EXPECT_EQ(std::u16string(lithuanian->Message(u"CURRENT_LANGUAGE_NAME")), u"Lietuvių (Lithuanian)");
}

TEST_F(LithuanianModule, EveryNameHasAText)
{
    for (const std::u16string& name : lithuanian->Names()) {
        const char16_t* text = lithuanian->Message(name.c_str());
        ASSERT_NE(text, nullptr) << Narrow(name);
        EXPECT_NE(std::u16string(text), u"") << Narrow(name);
    }
}

// What the program fills in or lays out by the text must survive translation.
TEST_F(LithuanianModule, SharedMessagesKeepTheirPlaceholdersAndLayout)
{
    for (const std::u16string& name : lithuanian->Names()) {
        const char16_t* source = english->Message(name.c_str());
        if (!source)
            continue;
        const std::u16string en = source;
        const std::u16string lt = lithuanian->Message(name.c_str());
        EXPECT_EQ(SortedNumbered(lt), SortedNumbered(en)) << Narrow(name);
        EXPECT_EQ(PrintfFields(lt), PrintfFields(en)) << Narrow(name);
        EXPECT_EQ(en.ends_with(u"\r\n"), lt.ends_with(u"\r\n")) << Narrow(name);
        EXPECT_EQ(en.find_first_not_of(u'\t'), lt.find_first_not_of(u'\t')) << Narrow(name);
    }
}

TEST_F(LithuanianModule, WordsOfTheGroupTree)
{
    EXPECT_EQ(std::u16string(lithuanian->Message(u"MSG_QW_GENERAL_SUBFORM_TITLE")), u"Visa forma");
    EXPECT_EQ(std::u16string(lithuanian->Message(u"MSG_QW_SUBFORM_TITLE")), u"Priedas_%0");
}

TEST_F(LithuanianModule, NumberedStringsKeepTheirIdsFieldsAndParts)
{
    // Besides the messages, each module holds the same numbered strings.
    ASSERT_EQ(lithuanian->data->stringCount - static_cast<uint32_t>(lithuanian->numberOfMessages()),
        english->data->stringCount - static_cast<uint32_t>(english->numberOfMessages()));
    for (uint32_t i = 0; i < english->data->stringCount; ++i) {
        const NObjString& en = english->data->strings[i];
        if (en.id >= 4096 && en.id < 4096 + static_cast<uint32_t>(english->numberOfMessages()))
            continue;
        const NObjString* lt = lithuanian->String(en.id);
        ASSERT_NE(lt, nullptr) << en.id;
        ASSERT_GT(lt->length, 0u) << en.id;
        EXPECT_EQ(SortedNumbered(lt->text), SortedNumbered(en.text)) << en.id;
        EXPECT_EQ(PrintfFields(lt->text), PrintfFields(en.text)) << en.id;
        // Prompt and tool tip, or the fields of a document description.
        EXPECT_EQ(Split(lt->text, u'\n').size(), Split(en.text, u'\n').size()) << en.id;
    }
    // The extension and the registry file type of the documents are names, not words.
    for (uint32_t id : { 101u, 143u }) {
        std::vector<std::u16string> en = Split(english->String(id)->text, u'\n');
        std::vector<std::u16string> lt = Split(lithuanian->String(id)->text, u'\n');
        ASSERT_EQ(lt.size(), 7u);
        EXPECT_EQ(lt[0], en[0]) << id;
        EXPECT_EQ(lt[4], en[4]) << id;
        EXPECT_EQ(lt[5], en[5]) << id;
    }
    EXPECT_EQ(std::u16string(lithuanian->String(59435)->text), u"PaperlyBrisk18.chm");
}

// A slip of the keyboard shows as a letter Lithuanian does not have.
TEST_F(LithuanianModule, TextsUseLithuanianLetters)
{
    const std::u16string allowed = u"ąčęėįšųūžĄČĘĖĮŠŲŪŽ„“–…°’";
    auto check = [&](const std::u16string& text, const std::string& where) {
        for (char16_t c : text) {
            if (c >= 0x80) {
                EXPECT_NE(allowed.find(c), std::u16string::npos) << where << ": U+" << std::hex << int(c);
            }
        }
    };
    for (uint32_t i = 0; i < lithuanian->data->stringCount; ++i) {
        const uint32_t id = lithuanian->data->strings[i].id;
        const char16_t* name = lithuanian->getMessageName(static_cast<int>(id) - 4096);
        check(lithuanian->data->strings[i].text, name ? Narrow(name) : "string " + std::to_string(id));
    }
    for (const auto& [label, group] : KeyGroups(*lithuanian))
        for (const CKeyedText& entry : group)
            check(entry.text, label);
}

TEST_F(LithuanianModule, VersionBlockNamesTheLithuanianModule)
{
    ASSERT_EQ(lithuanian->versionBlock->dataVersion, NOBJ_MODULE_DATA_VERSION);
    EXPECT_EQ(lithuanian->versionBlock->language, 0x0427);
    EXPECT_EQ(lithuanian->versionBlock->codePage, 1200);
    EXPECT_EQ(lithuanian->data->language, 0x0427);
    // The shipping name is the module's own; every other value is the release's.
    EXPECT_EQ(lithuanian->VersionValue(u"InternalName"), u"Paperly1");
    EXPECT_EQ(lithuanian->VersionValue(u"OriginalFilename"), u"Paperly1");
    EXPECT_EQ(lithuanian->VersionValue(u"FileDescription"), u"Resource DLL");
    ASSERT_EQ(lithuanian->versionBlock->valueCount, english->versionBlock->valueCount);
    for (uint32_t i = 0; i < english->versionBlock->valueCount; ++i) {
        const std::u16string name = english->versionBlock->values[i].name;
        if (name != u"InternalName" && name != u"OriginalFilename") {
            EXPECT_EQ(lithuanian->VersionValue(name.c_str()), english->versionBlock->values[i].value) << Narrow(name);
        }
    }
}

// No menu level or dialog marks two items with one access key. The English
// module's four clashes are as it ships; they are listed so that no new one
// comes in unnoticed.
TEST_F(LithuanianModule, AccessKeysAreUniqueInEveryMenuAndDialog)
{
    EXPECT_EQ(AccessKeyClashes(*lithuanian), std::vector<std::string> {});
    const std::vector<std::string> englishAsShipped = {
        "menu 101 > &File: '&Save Data...' and '&Save Data As...'",
        "menu 101 > &File: 'Expor&t to Excel...' and 'Prin&ter Setup...'",
        "menu 101 > F&orm > &Go To: '&First Page' and '&Forward through one'",
        "menu 143 > &File: 'Expor&t to Excel...' and 'Prin&t...'",
    };
    EXPECT_EQ(AccessKeyClashes(*english), englishAsShipped);

    // A key must be typeable on a Lithuanian keyboard, whose digit row gives letters.
    for (const auto& [label, group] : KeyGroups(*lithuanian)) {
        for (const CKeyedText& entry : group) {
            EXPECT_TRUE(entry.key < 0x80) << label << ": " << Narrow(entry.text);
        }
    }
}

// The program addresses resources by number and commands by id: the translation
// has each one the English module has, with the same items in the same order.
TEST_F(LithuanianModule, ResourcesMatchTheEnglishOnes)
{
    ASSERT_EQ(lithuanian->data->resourceCount, english->data->resourceCount);
    ASSERT_NE(lithuanian->Find(NOBJ_RT_MENU, 143, nullptr), nullptr);
    for (uint32_t i = 0; i < english->data->resourceCount; ++i) {
        const NObjResource& en = english->data->resources[i];
        const NObjResource* lt = lithuanian->Counterpart(en);
        ASSERT_NE(lt, nullptr) << ResourceLabel(en) << " type " << en.type;
        if (en.type == NOBJ_RT_DIALOG) {
            const NObjDialog* a = static_cast<const NObjDialog*>(en.data);
            const NObjDialog* b = static_cast<const NObjDialog*>(lt->data);
            EXPECT_EQ(std::u16string(b->caption).empty(), std::u16string(a->caption).empty()) << ResourceLabel(en);
            ASSERT_EQ(b->controlCount, a->controlCount) << ResourceLabel(en);
            for (uint32_t c = 0; c < a->controlCount; ++c) {
                const NObjDialogControl& x = a->controls[c];
                const NObjDialogControl& y = b->controls[c];
                EXPECT_EQ(std::u16string(y.kind), std::u16string(x.kind)) << ResourceLabel(en) << " #" << c;
                EXPECT_EQ(y.id, x.id) << ResourceLabel(en) << " #" << c;
                EXPECT_EQ(std::u16string(y.text).empty(), std::u16string(x.text).empty())
                    << ResourceLabel(en) << " #" << c;
                EXPECT_GE(y.x, 0);
                EXPECT_GE(y.y, 0);
                EXPECT_LE(y.x + y.width, b->width) << ResourceLabel(en) << " #" << c;
                EXPECT_LE(y.y + y.height, b->height) << ResourceLabel(en) << " #" << c;
            }
        } else if (en.type == NOBJ_RT_MENU) {
            struct {
                void operator()(const std::string& where, const NObjMenuItem* a, uint32_t aCount,
                    const NObjMenuItem* b, uint32_t bCount) const
                {
                    ASSERT_EQ(bCount, aCount) << where;
                    for (uint32_t k = 0; k < aCount; ++k) {
                        EXPECT_EQ(b[k].kind, a[k].kind) << where << " #" << k;
                        EXPECT_EQ(b[k].flags, a[k].flags) << where << " #" << k;
                        EXPECT_EQ(b[k].command, a[k].command) << where << " #" << k;
                        if (a[k].kind != NOBJ_MENU_SEPARATOR) {
                            EXPECT_NE(std::u16string(b[k].text), u"") << where << " #" << k;
                            // The shortcut is added after a tab when the menu opens.
                            EXPECT_EQ(std::u16string(b[k].text).find(u'\t'), std::u16string::npos) << where;
                        }
                        (*this)(where + " #" + std::to_string(k), a[k].items, a[k].itemCount, b[k].items,
                            b[k].itemCount);
                    }
                }
            } compare;
            const NObjMenu* a = static_cast<const NObjMenu*>(en.data);
            const NObjMenu* b = static_cast<const NObjMenu*>(lt->data);
            compare(ResourceLabel(en), a->items, a->itemCount, b->items, b->itemCount);
        } else if (en.type == NOBJ_RT_ACCELERATOR) {
            const NObjAcceleratorTable* a = static_cast<const NObjAcceleratorTable*>(en.data);
            const NObjAcceleratorTable* b = static_cast<const NObjAcceleratorTable*>(lt->data);
            ASSERT_EQ(b->count, a->count);
            for (uint32_t k = 0; k < a->count; ++k) {
                EXPECT_EQ(std::u16string(b->entries[k].key), std::u16string(a->entries[k].key));
                EXPECT_EQ(b->entries[k].modifiers, a->entries[k].modifiers);
                EXPECT_EQ(b->entries[k].command, a->entries[k].command);
            }
        } else if (en.type == NOBJ_RT_TOOLBAR) {
            const NObjToolbar* a = static_cast<const NObjToolbar*>(en.data);
            const NObjToolbar* b = static_cast<const NObjToolbar*>(lt->data);
            EXPECT_EQ(std::vector<uint32_t>(b->commands, b->commands + b->count),
                std::vector<uint32_t>(a->commands, a->commands + a->count));
        } else {
            const NObjImage* a = static_cast<const NObjImage*>(en.data);
            const NObjImage* b = static_cast<const NObjImage*>(lt->data);
            EXPECT_EQ(std::string(b->format), std::string(a->format));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->bytes), b->size),
                std::string(reinterpret_cast<const char*>(a->bytes), a->size));
            EXPECT_EQ(b->hotX, a->hotX);
            EXPECT_EQ(b->hotY, a->hotY);
        }
    }
}

} // namespace
