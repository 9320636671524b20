/*
 * Keeps page groups as a tree of items under one container root, searches and edits them by name,
 * and writes them out as XML. Copying a tree walks the source recursively, since copying an item
 * leaves its children behind. The searches and collectors are recursive walks from a given item;
 * they differ in whether that item counts and in the order of the results. The cached text in
 * m_xml does not follow edits of the items: after a change BuildXml has to run before GetXml or
 * Serialize gives the new state.
 */
#include "PageGroupTree.h"

#include "Archive.h"
#include "ERRORS.h"
#include "QwMessages.h"
#include "xmlSup.h"

using NObj::CUnicodeString;

// The base is default-constructed, so the copy starts without the parent, siblings or children of
// the source and can be added to another tree.
CItem::CItem(const CItem& other)
    : NObj::CTree<CItem>(), m_name(other.m_name), m_minOccur(other.m_minOccur), m_maxOccur(other.m_maxOccur),
      m_defOccur(other.m_defOccur), m_pageNames(other.m_pageNames)
{
}

// The base is not assigned, so the target keeps its own place and children in its tree; only the
// data fields change.
CItem& CItem::operator=(const CItem& other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_minOccur = other.m_minOccur;
        m_maxOccur = other.m_maxOccur;
        m_defOccur = other.m_defOccur;
        m_pageNames = other.m_pageNames;
    }
    return *this;
}

void CItem::SetMinOccur(int value)
{
    if (m_minOccur != value)
        m_minOccur = value;
}

void CItem::SetMaxOccur(int value)
{
    if (m_maxOccur != value)
        m_maxOccur = value;
}

void CItem::SetDefOccur(int value)
{
    if (m_defOccur != value)
        m_defOccur = value;
}

int CItem::findPage(const CUnicodeString& name) const
{
    for (int i = 0; i < m_pageNames.Size(); ++i)
        if (m_pageNames[i] == name)
            return i;
    return -1;
}

void CItem::RemovePageName(const CUnicodeString& name)
{
    const int at = findPage(name);
    if (at >= 0)
        m_pageNames.DeleteAt(at);
}

void CItem::RenamePageName(const CUnicodeString& oldName, const CUnicodeString& newName)
{
    const int at = findPage(oldName);
    if (at >= 0)
        m_pageNames[at] = newName;
}

namespace {

void copyChildren(const CItem& from, CItem& to)
{
    // Siblings are added in source order, and each copy is linked to its new parent before its own
    // children follow, so the order of the groups is kept.
    for (const CItem* child = from.FirstChild(); child; child = child->NextSibling()) {
        CItem* copy = new CItem(*child);
        to.AddChild(copy);
        copyChildren(*child, *copy);
    }
}

CUnicodeString groupXml(const CItem& item, bool withOccurrences)
{
    CXmlAttributes attributes;
    attributes.Add({u"Name", item.GetName()});
    if (withOccurrences) {
        attributes.Add({u"DefOccur", NObj::UnicodeStr(item.GetDefOccur())});
        attributes.Add({u"MinOccur", NObj::UnicodeStr(item.GetMinOccur())});
        attributes.Add({u"MaxOccur", NObj::UnicodeStr(item.GetMaxOccur())});
    }
    CUnicodeString text = XmlOpenTagWithAttributes(u"Group", attributes, true);
    // ListPages is written even for a group without pages. Nested groups follow it inside the same
    // Group element, which is where readNestedGroups looks for them.
    text += XmlOpenTag(u"ListPages", true);
    for (const CUnicodeString& page : item.GetPageNames())
        text += XmlTextElement(u"ListPage", page);
    text += XmlCloseTag(u"ListPages", true);
    for (const CItem* child = item.FirstChild(); child; child = child->NextSibling())
        text += groupXml(*child, withOccurrences);
    text += XmlCloseTag(u"Group", true);
    return text;
}

CUnicodeString treeXml(const CItem* root, const char16_t* element, bool withOccurrences)
{
    CUnicodeString text = XmlOpenTag(element, true);
    // The root itself is never written. Without a root the result is the bare element pair.
    if (root)
        for (const CItem* child = root->FirstChild(); child; child = child->NextSibling())
            text += groupXml(*child, withOccurrences);
    text += XmlCloseTag(element, true);
    return text;
}

void appendPageNames(CPageNameList& list, const CItem& item)
{
    for (const CUnicodeString& name : item.GetPageNames())
        list.Add(name);
}

} // namespace

CPageGroupTree::CPageGroupTree() : m_root(new CItem) {}

CPageGroupTree::~CPageGroupTree() { Clear(); }

CPageGroupTree::CPageGroupTree(const CPageGroupTree& other) { copyFrom(other); }

CPageGroupTree& CPageGroupTree::operator=(const CPageGroupTree& other)
{
    if (this != &other) {
        Clear();
        copyFrom(other);
    }
    return *this;
}

void CPageGroupTree::copyFrom(const CPageGroupTree& other)
{
    // The new root takes none of the source root's own name or pages. A source without a root
    // leaves this tree without one too, because m_root is null here, from its initialiser or from
    // Clear.
    if (other.m_root) {
        m_root = new CItem;
        copyChildren(*other.m_root, *m_root);
    }
    m_xml = other.m_xml;
}

void CPageGroupTree::Clear()
{
    delete m_root;
    m_root = nullptr;
    m_xml = CUnicodeString();
}

void CPageGroupTree::AddTopItem(CItem* item)
{
    if (!m_root) {
        m_root = new CItem;
        m_root->SetName(u"Root");
    }
    m_root->AddChild(item);
}

void CPageGroupTree::AddPageToGeneralSubform(const CUnicodeString& pageName)
{
    // The first top-level group counts as the general one, whatever its name; a titled group is
    // made only when there is none.
    if (m_root && m_root->GetFirstChild()) {
        m_root->GetFirstChild()->AddPageName(pageName);
        return;
    }
    CItem* item = new CItem;
    item->SetName(MSG_QW_GENERAL_SUBFORM_TITLE.UnicodeStr());
    item->AddPageName(pageName);
    AddTopItem(item);
}

CItem* CPageGroupTree::FindGroupOfPage(const CItem* item, const CUnicodeString& pageName)
{
    NOBJ_ASSERT(item != nullptr);
    for (CItem* child = item->FirstChild(); child; child = child->NextSibling()) {
        // A child is tested before its descendants, and those before the next sibling, so of
        // several groups listing the page the first in reading order wins.
        if (child->HasPageName(pageName))
            return child;
        if (CItem* found = FindGroupOfPage(child, pageName))
            return found;
    }
    return nullptr;
}

void CPageGroupTree::RenamePage(const CUnicodeString& oldName, const CUnicodeString& newName)
{
    NOBJ_ASSERT(m_root != nullptr);
    CItem* group = FindGroupOfPage(m_root, oldName);
    NOBJ_ASSERT(group != nullptr);
    group->RenamePageName(oldName, newName);
}

void CPageGroupTree::RemovePage(const CUnicodeString& pageName)
{
    if (!m_root)
        return;
    if (CItem* group = FindGroupOfPage(m_root, pageName))
        group->RemovePageName(pageName);
}

CItem* CPageGroupTree::FindItem(CItem* item, const CUnicodeString& name)
{
    NOBJ_ASSERT(item != nullptr);
    if (item->GetName() == name)
        return item;
    for (CItem* child = item->FirstChild(); child; child = child->NextSibling())
        if (CItem* found = FindItem(child, name))
            return found;
    return nullptr;
}

void CPageGroupTree::GetChildItems(const CItem* item, CItemList& list, bool recursive)
{
    NOBJ_ASSERT(item != nullptr);
    for (CItem* child = item->FirstChild(); child; child = child->NextSibling()) {
        // With A holding B and C the list gets B, C, A. It holds bare pointers into the tree,
        // which still owns the items.
        if (recursive)
            GetChildItems(child, list, true);
        list.Add(child);
    }
}

void CPageGroupTree::CollectPageNames(CPageNameList& list, const CItem* item)
{
    if (!item)
        return;
    appendPageNames(list, *item);
    for (const CItem* child = item->FirstChild(); child; child = child->NextSibling())
        CollectPageNames(list, child);
}

void CPageGroupTree::CollectDefaultPageNames(CPageNameList& list, const CItem* item)
{
    if (!item)
        return;
    appendPageNames(list, *item);
    // The count multiplies down the tree: a child with DefOccur 2 and page P, holding one with
    // DefOccur 3 and page Q, gives P Q Q Q P Q Q Q. A DefOccur of 0 leaves out the whole branch,
    // and that of the starting item plays no part.
    for (const CItem* child = item->FirstChild(); child; child = child->NextSibling())
        for (int i = 0; i < child->GetDefOccur(); ++i)
            CollectDefaultPageNames(list, child);
}

void CPageGroupTree::BuildXml(bool groupPages)
{
    // The cached text keeps the occurrences either way: stored trees are read
    // back from it.
    m_xml = treeXml(m_root, groupPages ? u"GroupPages" : u"DocumentPages", true);
}

CUnicodeString CPageGroupTree::DocumentPagesXml() const
{
    return treeXml(m_root, u"DocumentPages", false);
}

void CPageGroupTree::Serialize(NObj::CArchive& archive)
{
    archive.Serialize(m_xml);
}
