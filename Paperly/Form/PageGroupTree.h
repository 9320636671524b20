#pragma once
// Subforms: groups of pages that may repeat. A form keeps one tree for its
// template and one for the filled document; each caches its XML text.

#include "PointerArray.h"
#include "Tree.h"
#include "UnicodeString.h"

namespace NObj {
class CArchive;
}

class CItem : public NObj::CTree<CItem> {
public:
    CItem() = default;
    // Name, occurrences and page names; never the children.
    CItem(const CItem& other);
    CItem& operator=(const CItem& other);

    const NObj::CUnicodeString& GetName() const { return m_name; }
    void SetName(const NObj::CUnicodeString& name) { m_name = name; }
    int GetMinOccur() const { return m_minOccur; }
    int GetMaxOccur() const { return m_maxOccur; }
    int GetDefOccur() const { return m_defOccur; }
    void SetMinOccur(int value);
    void SetMaxOccur(int value);
    void SetDefOccur(int value);

    const NObj::CArray<NObj::CUnicodeString>& GetPageNames() const { return m_pageNames; }
    bool HasPageName(const NObj::CUnicodeString& name) const { return findPage(name) >= 0; }
    void AddPageName(const NObj::CUnicodeString& name) { m_pageNames.Add(name); }
    // Both act on the first entry equal to the name; nothing when there is none.
    void RemovePageName(const NObj::CUnicodeString& name);
    void RenamePageName(const NObj::CUnicodeString& oldName, const NObj::CUnicodeString& newName);

    CItem* GetFirstChild() const { return FirstChild(); }

private:
    int findPage(const NObj::CUnicodeString& name) const;

    NObj::CUnicodeString m_name;
    int m_minOccur = 1;
    int m_maxOccur = 1;
    int m_defOccur = 1;
    NObj::CArray<NObj::CUnicodeString> m_pageNames;
};

using CItemList = NObj::CArray<CItem*>;
using CPageNameList = NObj::CArray<NObj::CUnicodeString>;

class CPageGroupTree {
public:
    CPageGroupTree();
    ~CPageGroupTree();
    // Deep copies of the groups below the root, and the text.
    CPageGroupTree(const CPageGroupTree& other);
    CPageGroupTree& operator=(const CPageGroupTree& other);

    // The root is a container: only its children are groups. Absent after Clear.
    CItem* GetRoot() const { return m_root; }
    void Clear();
    // The tree owns the item, which becomes the last top-level group.
    void AddTopItem(CItem* item);
    void AddPageToGeneralSubform(const NObj::CUnicodeString& pageName);
    void RenamePage(const NObj::CUnicodeString& oldName, const NObj::CUnicodeString& newName);
    void RemovePage(const NObj::CUnicodeString& pageName);

    // Depth first below item (item itself excluded).
    static CItem* FindGroupOfPage(const CItem* item, const NObj::CUnicodeString& pageName);
    // Item itself first, then depth first.
    static CItem* FindItem(CItem* item, const NObj::CUnicodeString& name);
    // Recursive: each child after its own descendants.
    static void GetChildItems(const CItem* item, CItemList& list, bool recursive);
    static void CollectPageNames(CPageNameList& list, const CItem* item);
    // The page sequence of a freshly filled document: children repeated DefOccur times.
    static void CollectDefaultPageNames(CPageNameList& list, const CItem* item);

    // The element is "GroupPages" or "DocumentPages"; groups carry their occurrences.
    void BuildXml(bool groupPages);
    const NObj::CUnicodeString& GetXml() const { return m_xml; }
    void SetXml(const NObj::CUnicodeString& xml) { m_xml = xml; }
    // Names only; not cached.
    NObj::CUnicodeString DocumentPagesXml() const;
    // Only the cached text: the readers rebuild the items from it.
    void Serialize(NObj::CArchive& archive);

private:
    void copyFrom(const CPageGroupTree& other);

    CItem* m_root = nullptr;
    NObj::CUnicodeString m_xml;
};
