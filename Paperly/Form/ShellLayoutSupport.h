#pragma once
// The factory of layouts and of fields, reached by the class name
// "ShellLayoutSupport"; every request gives the one instance.

#include "FormBlockBase.h"
#include "Layout.h"

#include "Messages.h"

class IShellLayoutSupport : public virtual NObj::IObject {
public:
    // A layout of that size and resolution, without undo stack or sinks.
    virtual NObj::CPtr<ILayout> CreateLayout(NObj::CSize size, int resolution) = 0;
    // A field of the kind; source (none allowed) gives its default attributes.
    virtual NObj::CPtr<IBlock> CreateBlock(int kind, NObj::IObject* source) = 0;
};

class CShellLayoutSupport : public IShellLayoutSupport {
public:
    NObj::CPtr<ILayout> CreateLayout(NObj::CSize size, int resolution) override;
    NObj::CPtr<IBlock> CreateBlock(int kind, NObj::IObject* source) override;
};

// A new field of the kind, without owner or undo stack, set up for a page
// with the attributes of source (a layout gives its format for new fields).
// An unknown kind is an internal error and gives none.
NObj::CPtr<CShellBlock> CreateBlockOfKind(int kind, NObj::IObject* source);
bool BlockKindIsKnown(int kind);
// The stem of generated field names of the kind; none for the list kind and
// unknown kinds.
const NObj::CMessage* BlockPrototypeName(int kind);
