#pragma once
// The user's own library of VBScript functions, offered for new forms:
// "UserDefinedScript.xml" in the program folder. The new-form dialog reads
// it; the options page writes the list it edits back over it.

#include "XmlDocument.h"

#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>
#include <vector>

struct CVBFunItem {
    int32_t Flag = 0;
    int32_t AutoInclude = 0;  // 1: include in every new form
    NObj::CUnicodeString Name;
    NObj::CUnicodeString Text;  // the VBScript source
    NObj::CUnicodeString Comment;
};

// A rule as the options page keeps it: the one Parse read at that place
// (counted in Parse's order), or a new one (-1).
struct CVBFunEntry {
    CVBFunItem Item;
    int ReadIndex = -1;
};

class CDefFunParser {
public:
    virtual ~CDefFunParser() = default;

    // A missing or broken file leaves an empty document, which Parse refuses.
    void Load();
    void Load(const NObj::CUnicodeString& path);
    // Appends every valid rule made for forms ("EPL"), in document order;
    // false when the document cannot be walked.
    bool Parse(NObj::CArray<CVBFunItem>& items);
    // Writes the entries over the document loaded last: a rule read keeps
    // its element (its author and date) with the values of the entry that
    // names its place and goes when none does; what Parse passed over stays
    // as it was; new entries follow, by the user and dated today. Written
    // beside path and renamed over it; false when it cannot be written.
    bool Save(const NObj::CUnicodeString& path, const std::vector<CVBFunEntry>& entries) const;

private:
    void ReadRule(const Xml::CXmlNode& rule, NObj::CArray<CVBFunItem>& items);

    Xml::CXmlDocument m_document;
    // The elements of the rules the last Parse read, in its order.
    std::vector<Xml::CXmlNode> m_read;
};
