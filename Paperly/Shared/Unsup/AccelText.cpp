#include "AccelText.h"

#include "ERRORS.h"
#include "Messages.h"
#include "ModuleData.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

namespace {

NObj::CMessage MSG_VK_BACK(u"MSG_VK_BACK", 0);
NObj::CMessage MSG_VK_TAB(u"MSG_VK_TAB", 0);
NObj::CMessage MSG_VK_RETURN(u"MSG_VK_RETURN", 0);
NObj::CMessage MSG_VK_ESCAPE(u"MSG_VK_ESCAPE", 0);
NObj::CMessage MSG_VK_SPACE(u"MSG_VK_SPACE", 0);
NObj::CMessage MSG_VK_PRIOR(u"MSG_VK_PRIOR", 0);
NObj::CMessage MSG_VK_NEXT(u"MSG_VK_NEXT", 0);
NObj::CMessage MSG_VK_END(u"MSG_VK_END", 0);
NObj::CMessage MSG_VK_HOME(u"MSG_VK_HOME", 0);
NObj::CMessage MSG_VK_LEFT(u"MSG_VK_LEFT", 0);
NObj::CMessage MSG_VK_UP(u"MSG_VK_UP", 0);
NObj::CMessage MSG_VK_RIGHT(u"MSG_VK_RIGHT", 0);
NObj::CMessage MSG_VK_DOWN(u"MSG_VK_DOWN", 0);
NObj::CMessage MSG_VK_INSERT(u"MSG_VK_INSERT", 0);
NObj::CMessage MSG_VK_DELETE(u"MSG_VK_DELETE", 0);
NObj::CMessage MSG_VK_MULTIPLY(u"MSG_VK_MULTIPLY", 0);
NObj::CMessage MSG_VK_ADD(u"MSG_VK_ADD", 0);
NObj::CMessage MSG_VK_SUBTRACT(u"MSG_VK_SUBTRACT", 0);
NObj::CMessage MSG_VK_DIVIDE(u"MSG_VK_DIVIDE", 0);
NObj::CMessage MSG_VK_F1(u"MSG_VK_F1", 0);
NObj::CMessage MSG_VK_F2(u"MSG_VK_F2", 0);
NObj::CMessage MSG_VK_F3(u"MSG_VK_F3", 0);
NObj::CMessage MSG_VK_F4(u"MSG_VK_F4", 0);
NObj::CMessage MSG_VK_F5(u"MSG_VK_F5", 0);
NObj::CMessage MSG_VK_F6(u"MSG_VK_F6", 0);
NObj::CMessage MSG_VK_F7(u"MSG_VK_F7", 0);
NObj::CMessage MSG_VK_F8(u"MSG_VK_F8", 0);
NObj::CMessage MSG_VK_F9(u"MSG_VK_F9", 0);
NObj::CMessage MSG_VK_F10(u"MSG_VK_F10", 0);
NObj::CMessage MSG_VK_F11(u"MSG_VK_F11", 0);
NObj::CMessage MSG_VK_F12(u"MSG_VK_F12", 0);
NObj::CMessage MSG_VK_CONTROL(u"MSG_VK_CONTROL", 0);
NObj::CMessage MSG_VK_MENU(u"MSG_VK_MENU", 0);
NObj::CMessage MSG_VK_SHIFT(u"MSG_VK_SHIFT", 0);

struct CKeyName {
    uint16_t key;
    const NObj::CMessage* message;
};

// The keys the language names; the texts are looked up each time.
const CKeyName kKeyNames[] = {
    {vkBack, &MSG_VK_BACK},         {vkTab, &MSG_VK_TAB},           {vkReturn, &MSG_VK_RETURN},
    {vkEscape, &MSG_VK_ESCAPE},     {vkSpace, &MSG_VK_SPACE},       {vkPrior, &MSG_VK_PRIOR},
    {vkNext, &MSG_VK_NEXT},         {vkEnd, &MSG_VK_END},           {vkHome, &MSG_VK_HOME},
    {vkLeft, &MSG_VK_LEFT},         {vkUp, &MSG_VK_UP},             {vkRight, &MSG_VK_RIGHT},
    {vkDown, &MSG_VK_DOWN},         {vkInsert, &MSG_VK_INSERT},     {vkDelete, &MSG_VK_DELETE},
    {vkMultiply, &MSG_VK_MULTIPLY}, {vkAdd, &MSG_VK_ADD},           {vkSubtract, &MSG_VK_SUBTRACT},
    {vkDivide, &MSG_VK_DIVIDE},     {vkF1, &MSG_VK_F1},             {vkF1 + 1, &MSG_VK_F2},
    {vkF1 + 2, &MSG_VK_F3},         {vkF1 + 3, &MSG_VK_F4},         {vkF1 + 4, &MSG_VK_F5},
    {vkF1 + 5, &MSG_VK_F6},         {vkF1 + 6, &MSG_VK_F7},         {vkF1 + 7, &MSG_VK_F8},
    {vkF1 + 8, &MSG_VK_F9},         {vkF1 + 9, &MSG_VK_F10},        {vkF1 + 10, &MSG_VK_F11},
    {vkF1 + 11, &MSG_VK_F12},
};

// The resource files' names of the keys that are not letters, digits or F keys.
const struct {
    const char16_t* name;
    uint16_t key;
} kResourceKeys[] = {
    {u"Backspace", vkBack}, {u"Tab", vkTab},       {u"Enter", vkReturn},   {u"Escape", vkEscape},
    {u"Space", vkSpace},    {u"PageUp", vkPrior},  {u"PageDown", vkNext},  {u"End", vkEnd},
    {u"Home", vkHome},      {u"Left", vkLeft},     {u"Up", vkUp},          {u"Right", vkRight},
    {u"Down", vkDown},      {u"Insert", vkInsert}, {u"Delete", vkDelete},  {u"Num*", vkMultiply},
    {u"Num+", vkAdd},       {u"Num-", vkSubtract}, {u"Num/", vkDivide},
};

std::mutex g_deleteLock;
std::vector<uint32_t> g_deleteCommands;

bool IsDeleteKeyCommand(uint32_t id)
{
    std::lock_guard<std::mutex> lock(g_deleteLock);
    return std::find(g_deleteCommands.begin(), g_deleteCommands.end(), id) != g_deleteCommands.end();
}

// The shortcuts that always win: Ctrl with C, V, X, Y or Z.
bool IsPreferred(const CAccel& entry)
{
    const uint8_t flags = entry.flags & ~accNoInvert;
    return flags == (accVirtKey | accControl) &&
           (entry.key == 'C' || entry.key == 'V' || entry.key == 'X' || entry.key == 'Y' || entry.key == 'Z');
}

int Priority(const CAccel& entry)
{
    if (IsPreferred(entry))
        return INT_MAX;
    int priority = 0;
    if (entry.flags & accShift)
        priority -= 10;
    if (entry.flags & accControl)
        priority -= 9;
    if (entry.flags & accAlt)
        priority -= 11;
    return priority;
}

// A key the table does not name, as the keyboard calls it.
NObj::CUnicodeString OwnKeyName(uint16_t key)
{
    std::u16string name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = static_cast<char16_t>(key);
    else if (key >= vkF1 && key <= vkF24)
        for (char c : "F" + std::to_string(key - vkF1 + 1))
            name += static_cast<char16_t>(c);
    else if (key >= vkNumpad0 && key < vkNumpad0 + 10)
        name = std::u16string(u"Num ") + static_cast<char16_t>(u'0' + key - vkNumpad0);
    return NObj::CUnicodeString(name.c_str());
}

} // namespace

uint16_t VirtualKeyOfName(const char16_t* name)
{
    const std::u16string text(name ? name : u"");
    if (text.size() == 1 && ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'0' && text[0] <= u'9')))
        return text[0];
    if (text.size() >= 2 && text[0] == u'F' && text.size() <= 3) {
        int number = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return 0;
            number = number * 10 + (text[i] - u'0');
        }
        return number >= 1 && number <= 24 ? static_cast<uint16_t>(vkF1 + number - 1) : 0;
    }
    if (text.size() == 4 && text.compare(0, 3, u"Num") == 0 && text[3] >= u'0' && text[3] <= u'9')
        return static_cast<uint16_t>(vkNumpad0 + (text[3] - u'0'));
    for (const auto& known : kResourceKeys)
        if (text == known.name)
            return known.key;
    return 0;
}

bool LoadAcceleratorTable(const NObj::CResourceId& id, CAccelTable& table)
{
    table.clear();
    NObj::TModuleHandle module = NObj::FindResourceW(id, NOBJ_RT_ACCELERATOR);
    const auto* data =
        module ? static_cast<const NObjAcceleratorTable*>(NObj::GetResourceData(module, id, NOBJ_RT_ACCELERATOR))
               : nullptr;
    if (!data)
        return false;
    for (uint32_t i = 0; i < data->count; ++i) {
        const NObjAccelerator& source = data->entries[i];
        CAccel entry;
        entry.key = VirtualKeyOfName(source.key);
        if (entry.key == 0)
            continue;
        if (source.modifiers & NOBJ_KEY_CTRL)
            entry.flags |= accControl;
        if (source.modifiers & NOBJ_KEY_SHIFT)
            entry.flags |= accShift;
        if (source.modifiers & NOBJ_KEY_ALT)
            entry.flags |= accAlt;
        entry.command = source.command;
        table.push_back(entry);
    }
    return true;
}

void RegisterDeleteKeyCommand(uint32_t commandId)
{
    std::lock_guard<std::mutex> lock(g_deleteLock);
    if (g_deleteCommands.size() == g_deleteCommands.capacity())
        g_deleteCommands.reserve(g_deleteCommands.size() + std::max<size_t>(8, g_deleteCommands.capacity() / 2));
    g_deleteCommands.push_back(commandId);
}

NObj::CUnicodeString GetAccelKeyText(const CAccel& entry)
{
    NObj::CUnicodeString text;
    if (entry.flags & accControl)
        text = text + MSG_VK_CONTROL.UnicodeStr() + u"+";
    if (entry.flags & accAlt)
        text = text + MSG_VK_MENU.UnicodeStr() + u"+";
    if (entry.flags & accShift)
        text = text + MSG_VK_SHIFT.UnicodeStr() + u"+";
    if (!(entry.flags & accVirtKey)) {
        const char16_t character[2] = {static_cast<char16_t>(entry.key), 0};
        return text + character;
    }
    for (const CKeyName& named : kKeyNames)
        if (named.key == entry.key)
            return text + named.message->UnicodeStr();
    return text + OwnKeyName(entry.key);
}

NObj::CUnicodeString GetAccelText(const CAccelTable* table, uint32_t commandId)
{
    if (IsDeleteKeyCommand(commandId))
        return MSG_VK_DELETE.UnicodeStr();
    NOBJ_ASSERT(table != nullptr);
    NObj::CUnicodeString text;
    int best = INT_MIN;
    for (const CAccel& entry : *table) {
        if (entry.command != commandId)
            continue;
        const int priority = Priority(entry);
        // Strictly greater: of equal ones the first stays.
        if (priority > best) {
            text = GetAccelKeyText(entry);
            best = priority;
        }
    }
    return text;
}

void AddAccelTextToMenu(IMenuTexts& menu, const CAccelTable* table, TAccelMap map, void* data)
{
    NOBJ_ASSERT(table != nullptr);
    const int count = menu.Count();
    for (int position = 0; position < count; ++position) {
        uint32_t id = 0;
        bool textItem = false;
        NObj::CUnicodeString text;
        if (!menu.GetItem(position, id, textItem, text) || !textItem || text.IsEmpty() || id == 0 || id > 0xEFFF)
            continue;
        const std::u16string whole(text.Ptr(), text.Length());
        const size_t tab = whole.find(u'\t');
        const std::u16string label = tab == std::u16string::npos ? whole : whole.substr(0, tab);
        const NObj::CUnicodeString shortcut = GetAccelText(table, map ? map(data, id) : id);
        NObj::CUnicodeString changed(label.c_str(), static_cast<int>(label.size()));
        if (!shortcut.IsEmpty())
            changed = changed + u"\t" + shortcut;
        if (!(changed == text))
            menu.SetText(position, changed);
    }
}

void AppendAccelTextToToolTip(uint32_t id, NObj::CUnicodeString& text, const CAccelTable* table, TAccelMap map,
                              void* data)
{
    const NObj::CUnicodeString shortcut = GetAccelText(table, map ? map(data, id) : id);
    if (!shortcut.IsEmpty())
        text = text + u" (" + shortcut + u")";
}
