// Typed settings: a stored value named by a store, a section and a value
// name, with its type and default. The store text chooses where it lives:
// "HKEY_..." an absolute registry key, "*..." a key under the user's
// "Software\Quorvel", anything else a private ini file; types 0 and 1 are the
// application's keys under the machine and user branches.
#pragma once

#include "Array.h"
#include "StringExt.h"

#include <atomic>

namespace NimboObjects {

enum : int { SETUP_MACHINE = 0, SETUP_USER = 1, SETUP_INI = 2, SETUP_MAKER_KEY = 3, SETUP_ROOT_KEY = 4 };

class CSetupBase {
public:
    CSetupBase(const char* store, const char* section, const char* name);
    CSetupBase(const char* section, const char* name, int type);
    virtual CStringExt GetDefaultString() const = 0;
    virtual ~CSetupBase() = default;

    int GetSetupType() const { return m_type; }
    // The stored text, or the default text when nothing is stored.
    CStringExt GetString() const;
    // A store that cannot be written raises ERR_CANT_WRITE_TO_SETUP.
    void SetString(const CStringExt& text) const;

private:
    int m_type;
    CStringExt m_store;
    CStringExt m_section;
    CStringExt m_name;
};

template <class T>
class CSetup : public CSetupBase {
public:
    CSetup(const char* store, const char* section, const char* name, const T& fallback)
        : CSetupBase(store, section, name), m_default(fallback)
    {
    }
    CSetup(const char* section, const char* name, int type, const T& fallback)
        : CSetupBase(section, name, type), m_default(fallback)
    {
    }

    CStringExt GetDefaultString() const override { return ToString(m_default); }
    virtual T Get() const { return FromString(GetString()); }
    virtual void Set(const T& value) { SetString(ToString(value)); }
    virtual T FromString(const CStringExt& text) const;
    virtual CStringExt ToString(const T& value) const;
    const T& GetDefault() const { return m_default; }

private:
    T m_default;
};

template <>
CStringExt CSetup<CStringExt>::FromString(const CStringExt& text) const;
template <>
CStringExt CSetup<CStringExt>::ToString(const CStringExt& value) const;
template <>
int CSetup<int>::FromString(const CStringExt& text) const;
template <>
CStringExt CSetup<int>::ToString(const int& value) const;

struct CSetupEnumItem {
    int value;
    const char* name; // null ends a table
};

class CSetupEnum : public CSetup<int> {
public:
    CSetupEnum(const char* store, const char* section, const char* name, int fallback, const CSetupEnumItem* items);
    CSetupEnum(const char* section, const char* name, int type, int fallback, const CSetupEnumItem* items);
    int FromString(const CStringExt& text) const override;
    // A value not in the table is an internal error.
    CStringExt ToString(const int& value) const override;

private:
    const CSetupEnumItem* m_items;
};

// "yes", "on", "true", "1" and "no", "off", "false", "0", in any case;
// written "yes" and "no".
class CSetupBool : public CSetupEnum {
public:
    CSetupBool(const char* store, const char* section, const char* name, bool fallback);
    CSetupBool(const char* section, const char* name, int type, bool fallback);
    void Set(const int& value) override { CSetupEnum::Set(value != 0 ? 1 : 0); }
};

// A colour as red + green * 256 + blue * 65536, stored "R=.., G=.., B=.."
// or "Sys=<system colour name>".
class CSetupColor : public CSetup<int> {
public:
    using CSetup<int>::CSetup;
    int FromString(const CStringExt& text) const override;
    CStringExt ToString(const int& value) const override;
    // Stores the system colour's name over its present value.
    void SetSysColor(int index);
};

// The items joined with ",", each "," and "\" in them escaped with "\".
class CSetupStringArray : public CSetupBase {
public:
    using CSetupBase::CSetupBase;
    CStringExt GetDefaultString() const override { return CStringExt(); }
    virtual void Get(CArray<CStringExt>& items) const { FromString(GetString(), items); }
    virtual void Set(const CArray<CStringExt>& items) { SetString(ToString(items)); }
    void Clear();
    static void FromString(const CStringExt& text, CArray<CStringExt>& items);
    static CStringExt ToString(const CArray<CStringExt>& items);
};

// The system colours by index: the window layer's palette, a fixed table
// without a display.
int GetSysColor(int index);

// Read from the store once, then kept; a set keeps the new value too. All
// settings of the process share one lock.
template <class Base>
class CCacheSetupOf : public Base {
public:
    using Base::Base;
    int Get() const override;
    void Set(const int& value) override;

private:
    mutable std::atomic<bool> m_cached{false};
    mutable int m_value = 0;
};

using CCacheSetupInt = CCacheSetupOf<CSetup<int>>;
using CCacheSetupEnum = CCacheSetupOf<CSetupEnum>;
using CCacheSetupBool = CCacheSetupOf<CSetupBool>;
using CCacheSetupColor = CCacheSetupOf<CSetupColor>;

class CCacheSetupStringArray : public CSetupStringArray {
public:
    using CSetupStringArray::CSetupStringArray;
    void Get(CArray<CStringExt>& items) const override;
    void Set(const CArray<CStringExt>& items) override;
    // The next Get reads the store again.
    void ResetCache();

private:
    mutable bool m_cached = false;
    mutable CArray<CStringExt> m_value;
};

extern template class CSetup<CStringExt>;
extern template class CSetup<int>;
extern template class CCacheSetupOf<CSetup<int>>;
extern template class CCacheSetupOf<CSetupEnum>;
extern template class CCacheSetupOf<CSetupBool>;
extern template class CCacheSetupOf<CSetupColor>;

} // namespace NimboObjects
