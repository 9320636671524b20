// The launcher's resource sets: the English and Lithuanian resource modules
// beside it, each one language. Strings are found as the launcher's string
// loaders find them, with the override the application language sets.
#pragma once

#include <ModuleData.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Setup {

class CResourceSets {
public:
    // Loads "PaperlyRes0.so" and "PaperlyRes18.so" from folder; a module
    // that is missing or unreadable is simply not a set.
    explicit CResourceSets(const std::string& folder);
    ~CResourceSets();
    CResourceSets(const CResourceSets&) = delete;
    CResourceSets& operator=(const CResourceSets&) = delete;

    // The first set, in ascending order of language, of the same primary
    // language that can be displayed; it becomes the override. False when none.
    bool FindResourceLanguage(std::uint16_t& language);
    // String number in the override's language when set, else in language;
    // empty when missing.
    std::u16string LoadResourceString(int number, std::uint16_t language) const;
    std::u16string LoadResourceStringInLanguage(int number, std::uint16_t language) const;
    const NObjDialog* FindDialog(int number, std::uint16_t language) const;
    const NObjImage* FindIcon(int number, std::uint16_t language) const;
    // The text a set holds under a message name (its own message table);
    // empty when that set has no such name.
    std::u16string LoadMessageInLanguage(const std::u16string& name, std::uint16_t language) const;
    std::uint16_t Override() const { return m_override; }

private:
    const NObjResources* Set(std::uint16_t language) const;
    const void* Find(int type, int number, std::uint16_t language) const;
    std::vector<void*> m_modules;
    struct CSet {
        const NObjResources* resources;
        int (*messageId)(const char16_t* name);
    };
    const CSet* FindSet(std::uint16_t language) const;
    std::vector<CSet> m_sets; // ascending by language
    std::uint16_t m_override = 0;
};

// Whether texts of the language show in the ANSI code page; a language the
// foundation's table lacks only under UTF-8.
bool IsDisplayable(std::uint16_t language);

} // namespace Setup
