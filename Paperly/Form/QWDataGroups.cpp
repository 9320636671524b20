// The subforms of filled data: the document-page tree read from a file for
// the form's groups, the default one for a generated group tree, the merge
// of appended subforms, and the group names of the three interface languages.

#include "QWDataParser.h"

#include "QWDataNames.h"
#include "QwMessages.h"
#include "XmlDom.h"

#include <memory>

using NObj::CArray;
using NObj::CUnicodeString;
using Xml::CXmlNode;

NObj::CMessage MSG_QW_SUBFORM_REACH_MAXIMUM(u"MSG_QW_SUBFORM_REACH_MAXIMUM", 2);

namespace {

// generalUpper is compared with an upper-cased name, general is the spelling written into a
// translated one, and subformWord is the part exchanged inside subform names.
struct CLanguageNames {
    const char16_t* generalUpper;
    const char16_t* general;
    const char16_t* subformWord;
};

// The values index kNames, so both have to keep the same order.
enum { kEnglish, kRussian, kLithuanian, kLanguages };

const CLanguageNames kNames[kLanguages] = {
    {u"GENERAL FORM", u"General form", u"Subform"},
    {u"ГЛАВНАЯ ФОРМА", u"Главная форма", u"Под-форма"},
    {u"VISA FORMA", u"Visa forma", u"Priedas"},
};

// Both members index kNames. TRANSLATE_NONE, the size of the table below, is the first code that
// stands for no pair.
struct CLanguagePair {
    int from;
    int to;
};

// Indexed by the pair's code.
const CLanguagePair kPairs[TRANSLATE_NONE] = {
    {kRussian, kEnglish},    {kRussian, kLithuanian}, {kEnglish, kRussian},
    {kEnglish, kLithuanian}, {kLithuanian, kRussian}, {kLithuanian, kEnglish},
};

// Takes the name by value because it is upper-cased for a comparison that ignores case. The result
// -1 occurs in no pair of kPairs, so an unknown name leads to TRANSLATE_NONE.
int LanguageOfGeneralName(CUnicodeString name)
{
    name.MakeUpper();
    for (int language = 0; language < kLanguages; ++language)
        if (name == kNames[language].generalUpper)
            return language;
    return -1;
}

// The name of the form's first subform, which holds the others.
CUnicodeString GeneralName(const CFormFile& form)
{
    const CItem* root = form.GetGroupTree().GetRoot();
    return root && root->GetFirstChild() ? root->GetFirstChild()->GetName() : CUnicodeString();
}

// The code translating a data group's name into the form's language; the
// name itself is translated when it is a general-form name.
int TopGroupCode(const CFormFile& form, CUnicodeString& name)
{
    const CUnicodeString general = GeneralName(form);
    return name == general ? TRANSLATE_NONE : TranslateGeneralFormName(general, name);
}

CItem* FindGroup(const CFormFile& form, const CUnicodeString& name)
{
    CItem* root = form.GetGroupTree().GetRoot();
    return root ? CPageGroupTree::FindItem(root, name) : nullptr;
}

std::unique_ptr<CItem> ItemLike(const CItem& group, const CUnicodeString& name)
{
    // The occurrences come from the form's group, not from the data file. Pages are left for the
    // caller to add; the unique_ptr frees the item if reading throws before a tree takes it.
    auto item = std::make_unique<CItem>();
    item->SetName(name);
    item->SetMinOccur(group.GetMinOccur());
    item->SetMaxOccur(group.GetMaxOccur());
    item->SetDefOccur(group.GetDefOccur());
    return item;
}

// The pages the Group element lists that the form's group holds.
void AddListedPages(const CXmlNode& groupNode, const CItem& group, CItem& item)
{
    const CXmlNode listPages = GetTag(groupNode, QWData::ListPages);
    for (const CXmlNode& listPage : SelectAll(listPages, QWData::ListPage)) {
        // A listed page that the form's group does not hold is dropped without a message; the
        // others keep the file's order.
        const CUnicodeString page = GetTagText(listPage);
        if (group.HasPageName(page))
            item.AddPageName(page);
    }
}


} // namespace

int TranslateGeneralFormName(const CUnicodeString& formGeneralName, CUnicodeString& dataName)
{
    // Example: for a form named Главная форма and data named General form, to is 1 and from is 0;
    // the third pair matches, the name becomes Главная форма and the code is 2. Two names of one
    // language match no pair, and the data name stays as it was.
    const int to = LanguageOfGeneralName(formGeneralName);
    const int from = LanguageOfGeneralName(dataName);
    for (int code = 0; code < TRANSLATE_NONE; ++code)
        if (kPairs[code].from == from && kPairs[code].to == to) {
            dataName = kNames[to].general;
            return code;
        }
    return TRANSLATE_NONE;
}

void TranslateSubformWord(CUnicodeString& name, int code)
{
    // TRANSLATE_NONE and other codes outside the table return before kPairs is indexed. With code
    // 3, from English to Lithuanian, "Subform 2" becomes "Priedas 2".
    if (code < 0 || code >= TRANSLATE_NONE)
        return;
    name.ReplaceAll(kNames[kPairs[code].from].subformWord, kNames[kPairs[code].to].subformWord);
}

// Builds the tree from the file's Group elements, but takes the occurrences from the form. Returns
// false when the element is absent or the form knows none of the top-level groups; an unknown
// group is skipped together with everything nested in it.
bool CQWDataParser::readDocumentPages(const CXmlNode& formNode, const CFormFile& form, CPageGroupTree& tree)
{
    const CXmlNode documentPages = SelectOptional(formNode, QWData::DocumentPages);
    if (documentPages.IsNull())
        return false;
    bool matched = false;
    for (const CXmlNode& groupNode : SelectAll(documentPages, QWData::Group)) {
        CUnicodeString name = GetAttribute(groupNode, QWData::Name);
        const int code = TopGroupCode(form, name);
        const CItem* group = FindGroup(form, name);
        if (!group)
            continue;
        std::unique_ptr<CItem> item = ItemLike(*group, name);
        AddListedPages(groupNode, *group, *item);
        // A top-level group keeps every page of its own.
        for (const CUnicodeString& page : group->GetPageNames())
            if (!item->HasPageName(page))
                item->AddPageName(page);
        // The code found from the top group's name is passed on, because the nested names carry
        // the subform word of the same language.
        readNestedGroups(groupNode, *item, form, code);
        tree.AddTopItem(item.release());
        matched = true;
    }
    return matched;
}

void CQWDataParser::readNestedGroups(const CXmlNode& groupNode, CItem& parent, const CFormFile& form, int code)
{
    for (const CXmlNode& childNode : SelectAll(groupNode, QWData::Group)) {
        CUnicodeString name = GetAttribute(childNode, QWData::Name);
        TranslateSubformWord(name, code);
        const CItem* group = FindGroup(form, name);
        if (!group)
            continue;
        std::unique_ptr<CItem> item = ItemLike(*group, name);
        AddListedPages(childNode, *group, *item);
        readNestedGroups(childNode, *item, form, TRANSLATE_NONE);
        parent.AddChild(item.release());
    }
}

// Makes one top item from the pages the document now has. Pages of the form's first group are
// listed in it directly; each other page gets a subform of its own, so such a page present three
// times yields three subforms of the same name.
void CQWDataParser::buildDefaultDocumentTree(CFormFile& form)
{
    CPageGroupTree tree;
    if (CItem* groupRoot = form.GetGroupTree().GetRoot()) {
        CUnicodeString name = MSG_QW_GENERAL_SUBFORM_TITLE.UnicodeStr();
        // Turns the title into the form's language where the two differ; the same code then serves
        // the subform titles below.
        const int code = TopGroupCode(form, name);
        auto top = std::make_unique<CItem>();
        top->SetName(name);
        for (const CDocumentPage& page : form.GetDocumentPages()) {
            const CPageDef& pageDef = form.GetPageDefs()[page.GetPageDefIndex()];
            const CUnicodeString& pageName = pageDef.GetName();
            // If the form's tree has a root but no groups, both sides are null and the page goes
            // into the top item.
            if (CPageGroupTree::FindGroupOfPage(groupRoot, pageName) == groupRoot->GetFirstChild()) {
                top->AddPageName(pageName);
                continue;
            }
            CUnicodeString subformName = MSG_QW_SUBFORM_TITLE.SubstParam(pageName);
            TranslateSubformWord(subformName, code);
            CItem* subform = new CItem;
            subform->SetName(subformName);
            subform->SetDefOccur(pageDef.GetDefOccur());
            subform->SetMinOccur(pageDef.GetMinOccur());
            subform->SetMaxOccur(pageDef.GetMaxOccur());
            subform->AddPageName(pageName);
            top->AddChild(subform);
        }
        tree.AddTopItem(top.release());
    }
    form.SetDocumentPageTree(tree);
}

bool CQWDataParser::treeMatchesPages(const CFormFile& form, const CDocumentPages& pages)
{
    // The sizes must agree and each name in the tree must belong to some page; the order is not
    // compared.
    CPageNameList names;
    CPageGroupTree::CollectPageNames(names, form.GetDocumentPageTree().GetRoot());
    if (names.Size() != pages.Size())
        return false;
    for (const CUnicodeString& name : names) {
        bool found = false;
        for (const CDocumentPage& page : pages)
            found = found || form.GetPageDefs()[page.GetPageDefIndex()].GetName() == name;
        if (!found)
            return false;
    }
    return true;
}

// Checks one way only: each item below the document's first subform must have a group of its name
// under a parent of the same name, while groups absent from the document do not matter. With
// nothing below the first subform the result is true.
bool CQWDataParser::groupsMatch(const CFormFile& form)
{
    CItemList documentItems, groupItems;
    const CItem* documentRoot = form.GetDocumentPageTree().GetRoot();
    if (documentRoot && documentRoot->GetFirstChild())
        CPageGroupTree::GetChildItems(documentRoot->GetFirstChild(), documentItems, true);
    const CItem* groupRoot = form.GetGroupTree().GetRoot();
    if (groupRoot && groupRoot->GetFirstChild())
        CPageGroupTree::GetChildItems(groupRoot->GetFirstChild(), groupItems, true);
    for (const CItem* item : documentItems) {
        const CItem* group = nullptr;
        for (int i = 0; i < groupItems.Size() && !group; ++i)
            if (groupItems[i]->GetName() == item->GetName())
                group = groupItems[i];
        // Both lists hold only items below a first subform, so Parent is not null here.
        if (!group || group->Parent()->GetName() != item->Parent()->GetName())
            return false;
    }
    return true;
}

bool CQWDataParser::mergeSubforms(const CXmlNode& formNode, CFormFile& form, CArray<CUnicodeString>& removed)
{
    const CXmlNode documentPages = SelectOptional(formNode, QWData::DocumentPages);
    if (documentPages.IsNull())
        return false;
    // Changes go into a copy, so a return of false leaves the form's tree as it was.
    CPageGroupTree working = form.GetDocumentPageTree();
    // The subforms go below the document's first subform; without one there
    // is no place for them.
    CItem* first = working.GetRoot() ? working.GetRoot()->GetFirstChild() : nullptr;
    if (!first)
        return false;
    for (const CXmlNode& groupNode : SelectAll(documentPages, QWData::Group)) {
        CUnicodeString name = GetAttribute(groupNode, QWData::Name);
        TranslateSubformWord(name, TopGroupCode(form, name));
        const CItem* group = FindGroup(form, name);
        if (!group)
            return false;
        std::unique_ptr<CItem> temporary = ItemLike(*group, name);
        AddListedPages(groupNode, *group, *temporary);
        readNestedGroups(groupNode, *temporary, form, TRANSLATE_NONE);

        // The loop ends because each pass takes the front child out of temporary, by deleting or
        // by detaching it.
        while (CItem* subform = temporary->GetFirstChild()) {
            int instances = 0;
            for (const CItem* child = first->GetFirstChild(); child; child = child->NextSibling())
                instances += child->GetName() == subform->GetName();
            // Only direct children of the first subform count. With a maximum of 2 and two there,
            // the next is refused; its page names and those nested in it go to removed, so that
            // AppendData can drop the loaded pages too.
            if (instances >= subform->GetMaxOccur()) {
                AppendLog(MSG_QW_SUBFORM_REACH_MAXIMUM.SubstParam(subform->GetName(),
                                                                  NObj::UnicodeStr(subform->GetMaxOccur())));
                CPageGroupTree::CollectPageNames(removed, subform);
                delete subform;
                continue;
            }
            subform->Detach();
            // The first instance of a subform the document does not have yet
            // ends the first subform's children.
            if (CItem* like = CPageGroupTree::FindItem(first, subform->GetName()))
                like->InsertNext(subform);
            else
                first->AddChild(subform);
        }
    }
    form.SetDocumentPageTree(working);
    return true;
}
