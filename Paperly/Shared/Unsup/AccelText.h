#pragma once
// Shortcut texts of menu items and tooltips, with key names from the
// interface language's messages, rebuilt from an accelerator table whenever
// they are shown. When a command has several shortcuts one rule picks the
// one shown.

#include "ResourceInfo.h"
#include "UnicodeString.h"

#include <cstdint>
#include <vector>

// Flags of an accelerator entry, as the tables number them.
enum : uint8_t { accVirtKey = 1, accNoInvert = 2, accShift = 4, accControl = 8, accAlt = 16 };

struct CAccel {
    uint8_t flags = accVirtKey;
    uint16_t key = 0; // a virtual-key code, or a character without accVirtKey
    uint32_t command = 0;
};
using CAccelTable = std::vector<CAccel>;

// Virtual-key codes of the keys the tables name.
enum : uint16_t {
    vkBack = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkSpace = 32, vkPrior = 33, vkNext = 34, vkEnd = 35,
    vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40, vkInsert = 45, vkDelete = 46,
    vkNumpad0 = 96, vkMultiply = 106, vkAdd = 107, vkSubtract = 109, vkDivide = 111, vkF1 = 112, vkF24 = 135,
};

// The key of a resource key name ("A", "F13", "Backspace", "Num+"); 0 for none.
uint16_t VirtualKeyOfName(const char16_t* name);
// The accelerator table resource of the current language; false when none has it.
bool LoadAcceleratorTable(const NObj::CResourceId& id, CAccelTable& table);

// Commands whose shortcut is always the Delete key's name.
void RegisterDeleteKeyCommand(uint32_t commandId);

// The shortcut text of a command, empty when it has none. table must not be null.
NObj::CUnicodeString GetAccelText(const CAccelTable* table, uint32_t commandId);
// The text of one entry: modifiers in the order Ctrl, Alt, Shift, then the key.
NObj::CUnicodeString GetAccelKeyText(const CAccel& entry);

// One menu level's items, as the shortcut texts read and write them.
class IMenuTexts {
public:
    virtual ~IMenuTexts() = default;
    virtual int Count() = 0;
    // False when the item cannot be read; textItem false for separators and
    // items that show no text.
    virtual bool GetItem(int position, uint32_t& id, bool& textItem, NObj::CUnicodeString& text) = 0;
    virtual void SetText(int position, const NObj::CUnicodeString& text) = 0;
};

// The id under which the table lists a command; null keeps the id.
using TAccelMap = uint32_t (*)(void* data, uint32_t id);

// Each item's text becomes its label (the text before a tab) and, when the
// command has a shortcut, a tab and the shortcut; written only when it changed.
void AddAccelTextToMenu(IMenuTexts& menu, const CAccelTable* table, TAccelMap map, void* data);
// Appends " (" shortcut ")" when the command has one.
void AppendAccelTextToToolTip(uint32_t id, NObj::CUnicodeString& text, const CAccelTable* table, TAccelMap map,
                              void* data);
