#include "SubformInsertion.h"

#include "DocumentPageTree.h"
#include "PageTreeModel.h"

#include "FormFile.h"
#include "ScriptRunner.h"

#include "ERRORS.h"
#include "Messages.h"

using NObj::CUnicodeString;

NObj::CMessage MSG_QW_ADD_GROUP_INFO(u"MSG_QW_ADD_GROUP_INFO", 3);

namespace {

// Every item of the name in the whole tree.
int CountInTree(const CPageTreeModel& tree, const CUnicodeString& name)
{
    int count = 0;
    for (CPageTreeItem* top = tree.GetFirstItem(); top; top = top->NextSibling()) {
        count += top->record.name == name;
        tree.CountItemsNamed(top, count, true, name);
    }
    return count;
}

void InsertWithDefaults(CPageTreeModel& tree, CPageTreeItem* parent, const CItem* group)
{
    CPageTreeItem* item = tree.InsertSubformItem(parent, group);
    for (const CItem* child = group->GetFirstChild(); child; child = child->NextSibling())
        for (int n = 0; n < child->GetDefOccur(); n++)
            InsertWithDefaults(tree, item, child);
}

// The new pages take the document pages about to be appended, in tree order.
void NumberPages(CPageTreeItem* item, int& next)
{
    for (int i = 0; i < item->ChildCount(); i++) {
        CPageTreeItem* child = item->Child(i);
        if (child->record.subform)
            NumberPages(child, next);
        else
            child->record.pageIndex = next++;
    }
}

} // namespace

CSubformInsertion::CSubformInsertion(CFormFile& form, CPageTreeModel& tree) : m_form(form), m_tree(tree)
{
    m_target = tree.GetSelectedItem();
    if (m_target && !m_target->record.subform)
        m_target = m_target->Parent();
    if (!m_target)
        return;
    if (CItem* group = CPageGroupTree::FindItem(form.GetGroupTree().GetRoot(), m_target->record.name))
        CPageGroupTree::GetChildItems(group, m_subforms, false);
}

int CSubformInsertion::Existing(int i) const
{
    int count = 0;
    if (m_target)
        m_tree.CountItemsNamed(m_target, count, true, m_subforms[i]->GetName());
    return count;
}

bool CSubformInsertion::CanInsert(int i) const
{
    return Existing(i) < m_subforms[i]->GetMaxOccur();
}

CUnicodeString CSubformInsertion::InfoText(int i) const
{
    const int existing = Existing(i);
    return MSG_QW_ADD_GROUP_INFO.SubstParam(m_subforms[i]->GetName(), NObj::UnicodeStr(existing),
                                            NObj::UnicodeStr(m_subforms[i]->GetMaxOccur() - existing));
}

void CSubformInsertion::Insert(int i)
{
    NOBJ_ASSERT(m_target && CanInsert(i));
    long long allowed = 1;
    for (const CPageTreeItem* item = m_target; item; item = item->Parent())
        allowed *= item->record.maxOccur;
    NOBJ_ASSERT(CountInTree(m_tree, m_target->record.name) <= allowed);

    const CItem* subform = m_subforms[i];
    int next = m_form.GetDocumentPages().Size();
    InsertWithDefaults(m_tree, m_target, subform);
    // The instance just made is the last of its run below the target.
    CPageTreeItem* inserted = nullptr;
    for (int c = 0; c < m_target->ChildCount(); c++)
        if (m_target->Child(c)->record.subform && m_target->Child(c)->record.name == subform->GetName())
            inserted = m_target->Child(c);
    NumberPages(inserted, next);

    CPageNameList names;
    CPageGroupTree::CollectDefaultPageNames(names, subform);
    for (const CUnicodeString& name : names) {
        for (int d = 0; d < m_form.GetPageDefs().Size(); d++) {
            if (!(m_form.GetPageDefs()[d].GetName() == name))
                continue;
            m_form.AddDocumentPage(d);
            int made = 0;
            for (const CDocumentPage& page : m_form.GetDocumentPages())
                made += page.GetPageDefIndex() == d;
            CreateScriptRunner(m_form, m_form.GetScript())->FireOnAddPage(name, made);
        }
    }
    CPageGroupTree stored;
    m_tree.ExportToGroupTree(stored);
    m_form.SetDocumentPageTree(stored);
    ApplyTreeOrder(m_form, m_tree);
}
