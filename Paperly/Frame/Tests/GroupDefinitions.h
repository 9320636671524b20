/*
 * Turns a nested table into a page group tree: MakeTree starts at the top entry, and MakeGroup
 * calls itself for the children, keeping pages and groups in table order.
 */
#pragma once
// Page group definitions written as nested tables, for the page tree's tests.

#include "PageGroupTree.h"

#include <vector>

namespace FrameTesting {

struct CGroupDef {
    const char16_t* name;
    int minOccur, maxOccur, defOccur;
    std::vector<const char16_t*> pages;
    std::vector<CGroupDef> children;
};

// Returns a bare new pointer, which the callers here pass straight to AddChild or AddTopItem.
inline CItem* MakeGroup(const CGroupDef& def)
{
    CItem* item = new CItem;
    item->SetName(def.name);
    item->SetMinOccur(def.minOccur);
    item->SetMaxOccur(def.maxOccur);
    item->SetDefOccur(def.defOccur);
    for (const char16_t* page : def.pages)
        item->AddPageName(page);
    for (const CGroupDef& child : def.children)
        item->AddChild(MakeGroup(child));
    return item;
}

inline CPageGroupTree MakeTree(const CGroupDef& top)
{
    CPageGroupTree tree;
    tree.AddTopItem(MakeGroup(top));
    return tree;
}

} // namespace FrameTesting
