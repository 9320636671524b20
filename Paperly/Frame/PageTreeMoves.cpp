// Dragging items in the page tree, and the subform moves of "Move Up" and
// "Move Down", which follow the same drop rules.

#include "PageTreeModel.h"

#include "ERRORS.h"

using NObj::CUnicodeString;

namespace {

CPageTreeItem* Beside(const CPageTreeItem* item, bool up)
{
    return up ? item->PreviousSibling() : item->NextSibling();
}

} // namespace

bool CPageTreeModel::BeginDrag(CPageTreeItem* item)
{
    if (m_readOnly || !item)
        return false;
    if (!NOBJ_ASSERT(!m_dragging))
        return false;
    SelectItem(item);
    if (m_mode == modeDocumentPane && !(item->record.subform && item->Parent()))
        return false;
    m_dragged = item;
    m_dragging = true;
    return true;
}

void CPageTreeModel::DragOver(CPageTreeItem* target)
{
    if (!m_dragging)
        return;
    if (m_mode == modeGroupEditor) {
        if (target)
            m_dropTarget = target;
        return;
    }
    if (!CanDropOn(target))
        return;
    // An instance leaves its parent only while the parent keeps more than
    // its minimum.
    const CPageTreeItem* from = m_dragged->Parent();
    if (target->Parent() && from && target->Parent() != from &&
        countNamedChildren(from, m_dragged->record.name) <= m_dragged->record.minOccur)
        return;
    m_dropTarget = target;
}

void CPageTreeModel::CancelDrag()
{
    if (!NOBJ_ASSERT(m_dragging))
        return;
    m_dropTarget = nullptr;
    m_dragging = false;
}

CPageTreeItem* CPageTreeModel::CanDropOn(CPageTreeItem* target) const
{
    return m_dragged ? dropTarget(target, m_dragged) : nullptr;
}

CPageTreeItem* CPageTreeModel::dropTarget(CPageTreeItem* t, const CPageTreeItem* d) const
{
    if (!t)
        return nullptr;
    const CUnicodeString& name = d->record.name;
    if (!(t->record.name == name)) {
        // d goes into t, an instance of d's parent subform with room.
        const CPageTreeItem* parent = d->Parent();
        return parent && t->record.name == parent->record.name && countNamedChildren(t, name) < d->record.maxOccur
                   ? t
                   : nullptr;
    }
    // d goes next to t, another instance of its subform.
    const CPageTreeItem* p = t->Parent();
    if (!p)
        return nullptr;
    const int count = countNamedChildren(p, name);
    if (p == d->Parent())
        return count <= d->record.maxOccur ? t : nullptr;
    return count < d->record.maxOccur ? t : nullptr;
}

void CPageTreeModel::moveTo(CPageTreeItem* item, CPageTreeItem* parent, int position)
{
    std::unique_ptr<CPageTreeItem> taken = take(item);
    insertAt(parent, position, std::move(taken));
    SelectItem(item);
    m_modified = true;
}

void CPageTreeModel::Drop()
{
    if (!m_dragging)
        return;
    CPageTreeItem* target = m_dropTarget;
    CPageTreeItem* d = m_dragged;
    CancelDrag();
    m_dragged = nullptr;
    // The dragged item may have gone with a deleted subtree meanwhile.
    if (!target || !d || target == d)
        return;
    if (m_mode == modeGroupEditor) {
        if (!d->record.subform) {
            CPageTreeItem* page = InsertPageItem(target, d->record.name);
            SelectItem(page);
            DeleteItemTree(d);
            return;
        }
        CPageTreeItem* group = target->record.subform ? target : target->Parent();
        // A group never goes into its own subtree, nor where it is.
        if (!group || group == d || FindItemByName(group->record.name, d) || group == d->Parent())
            return;
        moveTo(d, group, group->ChildCount());
        return;
    }
    if (!dropTarget(target, d))
        return;
    if (!(target->record.name == d->record.name)) {
        std::unique_ptr<CPageTreeItem> taken = take(d);
        CPageTreeItem* after = FindLastNamedChild(target, taken->record.name);
        insertAt(target, after ? after->IndexInParent() + 1 : 0, std::move(taken));
        SelectItem(d);
        m_modified = true;
    } else {
        std::unique_ptr<CPageTreeItem> taken = take(d);
        insertAt(target->m_parent, target->IndexInParent(), std::move(taken));
        SelectItem(d);
        m_modified = true;
    }
    notifyTreeChanged();
}

void CPageTreeModel::notifyTreeChanged()
{
    if (m_treeChanged)
        m_treeChanged();
}

// The sibling in the direction when it takes the item; else the first
// instance of the item's parent subform beyond the parent that does; none
// when such instances exist and none does; else the sibling itself.
CPageTreeItem* CPageTreeModel::moveTarget(CPageTreeItem* d, bool up) const
{
    CPageTreeItem* s = Beside(d, up);
    if (dropTarget(s, d))
        return s;
    const CPageTreeItem* parent = d->Parent();
    bool instances = false;
    for (CPageTreeItem* p = parent ? Beside(parent, up) : nullptr; p && p->record.name == parent->record.name;
         p = Beside(p, up)) {
        instances = true;
        if (dropTarget(p, d))
            return p;
    }
    return instances ? nullptr : s;
}

void CPageTreeModel::MoveSubform(CPageTreeItem* d, bool up)
{
    if (!NOBJ_ASSERT(d != nullptr) || !d->record.subform)
        return;
    CPageTreeItem* target = moveTarget(d, up);
    if (!target)
        return;
    CPageTreeItem* s = Beside(d, up);
    CPageTreeItem* parent = d->m_parent;
    if (target->record.name == d->record.name) {
        std::unique_ptr<CPageTreeItem> taken = take(d);
        const int at = target->IndexInParent();
        insertAt(target->m_parent, up ? at : at + 1, std::move(taken));
    } else if (s && s->record.subform) {
        // Jump the run of the other subform; the instances behind d follow.
        CPageTreeItem* end = s;
        while (CPageTreeItem* next = Beside(end, up)) {
            if (!(next->record.name == s->record.name))
                break;
            end = next;
        }
        std::vector<CPageTreeItem*> followers;
        for (CPageTreeItem* f = Beside(d, !up); f && f->record.name == d->record.name; f = Beside(f, !up))
            followers.push_back(f);
        std::unique_ptr<CPageTreeItem> taken = take(d);
        insertAt(parent, up ? end->IndexInParent() : end->IndexInParent() + 1, std::move(taken));
        CPageTreeItem* last = d;
        for (CPageTreeItem* f : followers) {
            std::unique_ptr<CPageTreeItem> follower = take(f);
            const int at = last->IndexInParent();
            insertAt(parent, up ? at + 1 : at, std::move(follower));
            last = f;
        }
    } else if (target->record.subform && d->Parent() && target->record.name == d->Parent()->record.name) {
        std::unique_ptr<CPageTreeItem> taken = take(d);
        CPageTreeItem* after = FindLastNamedChild(target, taken->record.name);
        insertAt(target, after ? after->IndexInParent() + 1 : 0, std::move(taken));
    } else {
        return;
    }
    SelectItem(d);
    m_modified = true;
    notifyTreeChanged();
}

bool CPageTreeModel::CanMoveSubform(CPageTreeItem* d, bool up) const
{
    if (!NOBJ_ASSERT(d != nullptr) || !d->record.subform)
        return false;
    CPageTreeItem* s = Beside(d, up);
    if (dropTarget(s, d))
        return true;
    const CPageTreeItem* parent = d->Parent();
    if (parent && d->record.minOccur < countNamedChildren(parent, d->record.name)) {
        for (CPageTreeItem* p = Beside(parent, up); p && p->record.name == parent->record.name; p = Beside(p, up))
            if (dropTarget(p, d))
                return true;
    }
    // Jumping another subform's run needs a place the move finds.
    return s && s->record.subform && moveTarget(d, up);
}
