// Typed settings and where they are stored.

#include "Setup.h"

#include "Errors.h"
#include "Library.h"
#include "ProfileStrings.h"
#include "RegistryKey.h"
#include "alloc.h"

#include "Wnd/SystemMetrics.h"

#include <QApplication>
#include <QColor>

#include <cstring>
#include <mutex>
#include <type_traits>

namespace NimboObjects {

namespace {

// One lock serves the cached settings of this file. It is recursive, so a read or write made under
// it can use another cached setting on the same thread.
std::recursive_mutex& CacheSetupSection()
{
    static std::recursive_mutex lock;
    return lock;
}

// Reading accepts each of these words, while writing takes the first one with the value: 1 becomes
// "yes" and 0 becomes "no". The null name ends the table, as the look-up loops count no items.
const CSetupEnumItem g_boolItems[] = {{1, "yes"}, {1, "on"},  {1, "true"},  {1, "1"},
                                      {0, "no"},  {0, "off"}, {0, "false"}, {0, "0"}, {0, nullptr}};

// Several names may share one number. Each is accepted on reading, but SetSysColor writes the
// first match, so 15 is stored as "3DFACE" and not as "BTNFACE".
const CSetupEnumItem g_sysColors[] = {
    {21, "3DDKSHADOW"},   {15, "3DFACE"},         {15, "BTNFACE"},         {20, "3DHILIGHT"},
    {20, "3DHIGHLIGHT"},  {20, "BTNHILIGHT"},     {20, "BTNHIGHLIGHT"},    {22, "3DLIGHT"},
    {16, "3DSHADOW"},     {16, "BTNSHADOW"},      {10, "ACTIVEBORDER"},    {2, "ACTIVECAPTION"},
    {12, "APPWORKSPACE"}, {1, "BACKGROUND"},      {1, "DESKTOP"},          {18, "BTNTEXT"},
    {9, "CAPTIONTEXT"},   {17, "GRAYTEXT"},       {13, "HIGHLIGHT"},       {14, "HIGHLIGHTTEXT"},
    {11, "INACTIVEBORDER"}, {3, "INACTIVECAPTION"}, {19, "INACTIVECAPTIONTEXT"}, {24, "INFOBK"},
    {23, "INFOTEXT"},     {4, "MENU"},            {7, "MENUTEXT"},         {0, "SCROLLBAR"},
    {5, "WINDOW"},        {6, "WINDOWFRAME"},     {8, "WINDOWTEXT"},       {0, nullptr}};

// The classic scheme of the system, for a palette without the role or no display.
constexpr int Rgb(int r, int g, int b)
{
    // Red takes the lowest byte: Rgb(58, 110, 165) is 58 + 28160 + 10813440 = 10841658.
    return r + g * 256 + b * 65536;
}
// The position is the number used in g_sysColors, so the order must not change: element 5 is the
// colour of "WINDOW", white.
const int g_fixedColors[25] = {
    Rgb(212, 208, 200), Rgb(58, 110, 165),  Rgb(10, 36, 106),   Rgb(128, 128, 128), Rgb(212, 208, 200),
    Rgb(255, 255, 255), Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(255, 255, 255),
    Rgb(212, 208, 200), Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(10, 36, 106),   Rgb(255, 255, 255),
    Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(128, 128, 128), Rgb(0, 0, 0),       Rgb(212, 208, 200),
    Rgb(255, 255, 255), Rgb(64, 64, 64),    Rgb(212, 208, 200), Rgb(0, 0, 0),       Rgb(255, 255, 225)};

struct CRootName {
    const char* name;
    ERoot root;
};
const CRootName g_roots[] = {{"HKEY_CURRENT_USER", ERoot::CurrentUser},
                             {"HKEY_LOCAL_MACHINE", ERoot::LocalMachine},
                             {"HKEY_CLASSES_ROOT", ERoot::ClassesRoot},
                             {"HKEY_USERS", ERoot::Users}};

// Tells the kind of store from its text: "HKEY_" in any case is a registry root, a leading "*" the
// short registry form, and the rest is taken as an ini file. An unknown "HKEY_" name passes here
// and is turned down by KeyOfStore.
int TypeOfStore(const CStringExt& store)
{
    if (store.IsEmpty())
        GenerateInternalError(__FILE__, __LINE__);
    if (store.Left(5).CompareNoCase("HKEY_") == 0)
        return SETUP_ROOT_KEY;
    if (store[0] == '*')
        return SETUP_MAKER_KEY;
    return SETUP_INI;
}

// The root and key of a registry store; false for a root name not in the table.
bool KeyOfStore(int type, const CStringExt& store, const CStringExt& section, ERoot& root, CStringExt& key)
{
    if (type == SETUP_MAKER_KEY) {
        root = ERoot::CurrentUser;
        // Mid(1) drops the star: store "*Notes" with section "View" gives a key that ends in
        // Notes\View.
        key = "Software\\Quorvel\\" + store.Mid(1) + "\\" + section;
        return true;
    }
    for (const CRootName& r : g_roots) {
        const int n = static_cast<int>(std::strlen(r.name));
        if (store.Left(n).CompareNoCase(r.name) != 0)
            continue;
        // With a bare root name the section alone is the key, without a leading separator.
        if (store.GetLength() == n) {
            root = r.root;
            key = section;
            return true;
        }
        // A separator must follow the root's name, so "HKEY_USERSX" is not taken for "HKEY_USERS".
        // Store "HKEY_CURRENT_USER\Software\Demo" with section "View" gives the key
        // "Software\Demo\View".
        if (store[n] == '\\' || store[n] == '/') {
            root = r.root;
            key = store.Mid(n + 1) + "\\" + section;
            return true;
        }
    }
    return false;
}

// The parameter is a copy, so trimming it leaves the caller's string alone.
CStringExt Trimmed(CStringExt text)
{
    text.Trim();
    return text;
}

} // namespace

// ---- the store

CSetupBase::CSetupBase(const char* store, const char* section, const char* name)
    : m_type(TypeOfStore(CStringExt(store))), m_store(store), m_section(section), m_name(name)
{
}

// For stores given by type alone, such as SETUP_USER. The store text stays empty, and TypeOfStore,
// which reports an empty store as an error, is not asked.
CSetupBase::CSetupBase(const char* section, const char* name, int type)
    : m_type(type), m_section(section), m_name(name)
{
}

CStringExt CSetupBase::GetString() const
{
    switch (m_type) {
    case SETUP_MACHINE:
    case SETUP_USER:
        // Machine and user settings need the library to be initialised; before that the error is
        // reported and the default serves as the answer.
        if (!IsInitialized()) {
            GenerateInternalError(__FILE__, __LINE__);
            return GetDefaultString();
        }
        return m_type == SETUP_MACHINE ? GetMachineSetting(m_section.Ptr(), m_name.Ptr(), GetDefaultString().Ptr())
                                       : GetUserSetting(m_section.Ptr(), m_name.Ptr(), GetDefaultString().Ptr());
    case SETUP_INI:
        return GetPrivateProfileString(m_store, m_section.Ptr(), m_name.Ptr(), GetDefaultString().Ptr());
    case SETUP_MAKER_KEY:
    case SETUP_ROOT_KEY: {
        ERoot root;
        CStringExt path;
        if (!KeyOfStore(m_type, m_store, m_section, root, path))
            return GetDefaultString();
        CRegistryKey key(true);
        key.Open(root, path.Ptr());
        // The value's type is checked first, so a missing key, a missing value and one that holds
        // no text all lead to the default.
        const std::uint32_t type = key.IsOpen() ? key.GetValueType(m_name.Ptr()) : REG_NONE;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return GetDefaultString();
        // The value is known to be text by now, so the fallback passed here is an empty string and
        // not the default.
        return key.QueryStringValue(m_name.Ptr(), "");
    }
    default:
        GenerateInternalError(__FILE__, __LINE__);
        return CStringExt();
    }
}

// Each kind of store puts its outcome into one flag, and a failure of any kind, an unknown root
// name included, ends in the same exception.
void CSetupBase::SetString(const CStringExt& text) const
{
    bool written = false;
    switch (m_type) {
    case SETUP_MACHINE:
    case SETUP_USER:
        if (!IsInitialized())
            GenerateInternalError(__FILE__, __LINE__);
        written = m_type == SETUP_MACHINE ? SetMachineSetting(m_section.Ptr(), m_name.Ptr(), text.Ptr())
                                          : SetUserSetting(m_section.Ptr(), m_name.Ptr(), text.Ptr());
        break;
    case SETUP_INI:
        written = WritePrivateProfileString(m_store, m_section.Ptr(), m_name.Ptr(), text.Ptr());
        break;
    case SETUP_MAKER_KEY:
    case SETUP_ROOT_KEY: {
        ERoot root;
        CStringExt path;
        if (KeyOfStore(m_type, m_store, m_section, root, path)) {
            CRegistryKey key(false);
            key.Open(root, path.Ptr());
            written = key.IsOpen() && key.SetStringValue(m_name.Ptr(), text);
        }
        break;
    }
    default:
        GenerateInternalError(__FILE__, __LINE__);
        break;
    }
    if (!written)
        GenerateNimboException(ERR_CANT_WRITE_TO_SETUP, __FILE__, __LINE__);
}

// ---- texts and numbers

template <>
CStringExt CSetup<CStringExt>::FromString(const CStringExt& text) const
{
    return text;
}

template <>
CStringExt CSetup<CStringExt>::ToString(const CStringExt& value) const
{
    return value;
}

template <>
int CSetup<int>::FromString(const CStringExt& text) const
{
    int value = 0;
    // A text that is no number, such as "abc", gives the default instead of an error.
    return text.Value(value, 10) ? value : m_default;
}

template <>
CStringExt CSetup<int>::ToString(const int& value) const
{
    return CStringExt::Str(value);
}

// The specialisations of FromString and ToString must come before these instantiations; a class
// instantiated first could not be specialised afterwards.
template class CSetup<CStringExt>;
template class CSetup<int>;

// ---- enumerations

CSetupEnum::CSetupEnum(const char* store, const char* section, const char* name, int fallback, const CSetupEnumItem* items)
    : CSetup<int>(store, section, name, fallback), m_items(items)
{
    // A null table is reported here, and the look-up loops also test for it, so it then behaves
    // like an empty one.
    if (!items)
        GenerateInternalError(__FILE__, __LINE__);
}

CSetupEnum::CSetupEnum(const char* section, const char* name, int type, int fallback, const CSetupEnumItem* items)
    : CSetup<int>(section, name, type, fallback), m_items(items)
{
    if (!items)
        GenerateInternalError(__FILE__, __LINE__);
}

// The first name that matches without regard to case wins, and a text not in the table gives the
// default: for a boolean "YES" reads as 1 and "maybe" as the fallback.
int CSetupEnum::FromString(const CStringExt& text) const
{
    for (const CSetupEnumItem* item = m_items; item && item->name; ++item)
        if (text.CompareNoCase(item->name) == 0)
            return item->value;
    return GetDefault();
}

CStringExt CSetupEnum::ToString(const int& value) const
{
    for (const CSetupEnumItem* item = m_items; item && item->name; ++item)
        if (item->value == value)
            return CStringExt(item->name);
    // A value must have a name in the table, or it could not be read back; one without is reported
    // as an internal error.
    GenerateInternalError(__FILE__, __LINE__);
    return CStringExt();
}

CSetupBool::CSetupBool(const char* store, const char* section, const char* name, bool fallback)
    : CSetupEnum(store, section, name, fallback ? 1 : 0, g_boolItems)
{
}

CSetupBool::CSetupBool(const char* section, const char* name, int type, bool fallback)
    : CSetupEnum(section, name, type, fallback ? 1 : 0, g_boolItems)
{
}

// ---- colours

int GetSysColor(int index)
{
    // The cast succeeds just for a full QApplication. With no application, or a plain core one,
    // the fixed colours are used, as they are when the palette's colour is invalid.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QColor color = Wnd::GetSysColor(index);
        if (color.isValid())
            return static_cast<int>(Wnd::RefFromColor(color));
    }
    // An index outside 0 to 24 gives 0, which is black.
    return index >= 0 && index < 25 ? g_fixedColors[index] : 0;
}

int CSetupColor::FromString(const CStringExt& text) const
{
    const int equals = text.Find('=');
    // The form "Sys=name" is resolved at the time of reading, so the result follows the current
    // system colours. An unknown name falls through to the loop below, where "Sys" is not a single
    // letter and leads to the default.
    if (equals >= 0 && Trimmed(text.Left(equals)).CompareNoCase("Sys") == 0) {
        const CStringExt name = Trimmed(text.Mid(equals + 1));
        for (const CSetupEnumItem* item = g_sysColors; item->name; ++item)
            if (name.CompareNoCase(item->name) == 0)
                return GetSysColor(item->value);
    }
    // A part not named stays 0, so "G=128" gives 128 * 256 = 32768. The order is free, and of a
    // repeated letter the last one counts.
    int parts[3] = {0, 0, 0};
    int start = 0;
    // An empty text skips the loop and gives 0. A trailing comma leaves an empty last piece, which
    // has no "=" and so leads to the default.
    while (start <= text.GetLength() && !text.IsEmpty()) {
        int comma = text.Find(',', start);
        if (comma < 0)
            comma = text.GetLength();
        const CStringExt piece = text.Mid(start, comma - start);
        const int at = piece.Find('=');
        if (at < 0)
            return GetDefault();
        CStringExt name = Trimmed(piece.Left(at));
        name.MakeUpper();
        int number = 0;
        if (name.GetLength() != 1 || !Trimmed(piece.Mid(at + 1)).Value(number, 10))
            return GetDefault();
        const char* names = "RGB";
        const char* which = std::strchr(names, name[0]);
        // strchr also finds the terminating zero of "RGB", which would lead to a fourth part;
        // hence the test for a zero character.
        if (!which || name[0] == 0)
            return GetDefault();
        // Just the low byte is kept: 300 becomes 44.
        parts[which - names] = number & 0xFF;
        start = comma + 1;
    }
    return parts[0] + parts[1] * 256 + parts[2] * 65536;
}

CStringExt CSetupColor::ToString(const int& value) const
{
    // Gives the form FromString reads back: 32768 becomes "R=0, G=128, B=0", and the blanks after
    // the commas are trimmed on reading.
    return CStringExt::FormatStr("R=%d, G=%d, B=%d", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The number is set first and the symbolic name written after it; in the other order the plain
// "R=, G=, B=" text would replace the name.
void CSetupColor::SetSysColor(int index)
{
    Set(GetSysColor(index));
    for (const CSetupEnumItem* item = g_sysColors; item->name; ++item)
        if (item->value == index) {
            SetString(CStringExt("Sys=") + item->name);
            return;
        }
    SetString(CStringExt());
}

// ---- string arrays

void CSetupStringArray::Clear()
{
    Set(CArray<CStringExt>());
}

// Splits at commas; a backslash makes the next character literal, so the text a\,b,c gives the
// items "a,b" and "c". Two commas in a row give an empty item, but a comma at the very end adds
// none.
void CSetupStringArray::FromString(const CStringExt& text, CArray<CStringExt>& items)
{
    items.DeleteAll();
    int i = 0;
    const int n = text.GetLength();
    while (i < n) {
        CStringExt item;
        for (; i < n && text[i] != ','; ++i) {
            // A backslash that is the last character has nothing to protect and is kept as it
            // stands.
            if (text[i] == '\\' && i + 1 < n)
                ++i;
            item += text[i];
        }
        items.Add(item);
        ++i; // past the comma
    }
}

// The counterpart of FromString: commas and backslashes inside an item get a backslash before
// them. Blanks around an item are not kept.
CStringExt CSetupStringArray::ToString(const CArray<CStringExt>& items)
{
    CStringExt text;
    for (int k = 0; k < items.GetSize(); ++k) {
        if (k > 0)
            text += ',';
        const CStringExt item = Trimmed(items[k]);
        for (int i = 0; i < item.GetLength(); ++i) {
            if (item[i] == ',' || item[i] == '\\')
                text += '\\';
            text += item[i];
        }
    }
    return text;
}

// ---- cached kinds

template <class Base>
int CCacheSetupOf<Base>::Get() const
{
    // The acquire load pairs with the release store below: a thread that sees the flag set also
    // sees m_value, so a filled cache is read without the lock.
    if (m_cached.load(std::memory_order_acquire))
        return m_value;
    std::lock_guard<std::recursive_mutex> lock(CacheSetupSection());
    // Asked again under the lock, since another thread may have filled the cache while this one
    // waited.
    if (!m_cached.load()) {
        m_value = Base::Get();
        m_cached.store(true, std::memory_order_release);
    }
    return m_value;
}

template <class Base>
void CCacheSetupOf<Base>::Set(const int& value)
{
    std::lock_guard<std::recursive_mutex> lock(CacheSetupSection());
    CMemoryManagerSwitcher defaultManager(nullptr);
    // The store is written before the cache is changed, so an exception from here leaves the
    // cached value as it was.
    Base::Set(value);
    // A boolean is cached as 0 or 1, the same values that reading it from the store gives.
    if constexpr (std::is_base_of_v<CSetupBool, Base>)
        m_value = value != 0 ? 1 : 0;
    else
        m_value = value;
    m_cached.store(true, std::memory_order_release);
}

// The member templates are defined in this source file, so each base used elsewhere must be
// instantiated here.
template class CCacheSetupOf<CSetup<int>>;
template class CCacheSetupOf<CSetupEnum>;
template class CCacheSetupOf<CSetupBool>;
template class CCacheSetupOf<CSetupColor>;

// Takes the lock even when the cache is filled, because an array cannot be copied while another
// thread changes it. The items are read with the default memory manager in place, as m_value
// outlasts the call.
void CCacheSetupStringArray::Get(CArray<CStringExt>& items) const
{
    std::lock_guard<std::recursive_mutex> lock(CacheSetupSection());
    CMemoryManagerSwitcher defaultManager(nullptr);
    if (!m_cached) {
        CSetupStringArray::Get(m_value);
        m_cached = true;
    }
    items = m_value;
}

void CCacheSetupStringArray::Set(const CArray<CStringExt>& items)
{
    std::lock_guard<std::recursive_mutex> lock(CacheSetupSection());
    CMemoryManagerSwitcher defaultManager(nullptr);
    m_value = items;
    m_cached = true;
    CSetupStringArray::Set(items);
}

void CCacheSetupStringArray::ResetCache()
{
    std::lock_guard<std::recursive_mutex> lock(CacheSetupSection());
    // The old items stay in memory, but the next Get reads the store again and replaces them.
    m_cached = false;
}

} // namespace NimboObjects
