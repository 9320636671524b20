#pragma once
// The compiled form of a script: a tree whose names are bound to slots.

#include <Automation/Operators.h>
#include <Automation/Variant.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VBScript {

using Automation::CVariant;
class CRuntime;
struct CProcedure;
struct CClassDef;
struct SBuiltin;

enum class EFlow { Normal, ExitDo, ExitFor, ExitProc };

struct CNode {
    int line = 0;
    int column = 0;
    virtual ~CNode() = default;
};

// How an expression's value can be read in place (see Peek in Runtime.h).
enum class EPeek : uint8_t { None, Literal, Local, Global, Field, Element };

struct CExpr : CNode {
    int height = 1;  // of the tree below, which evaluation recurses through
    int slot = -1;   // the variable of a Local, Global or Field peek
    EPeek peek = EPeek::None;
    // A literal: a comparison with a string converts the string to its type.
    bool hard = false;
    virtual CVariant Eval(CRuntime& rt) const = 0;
    // The variable behind the expression, for by-reference arguments; null
    // when it is none. An array element locks its array while referenced.
    virtual CVariant* Address(CRuntime&) const { return nullptr; }
    // Where the value lives, for indexing and assigning into it; null for
    // temporaries. Nothing is locked.
    virtual CVariant* Place(CRuntime&) const { return nullptr; }
    // The value as the condition of If, Do and While (Null is false).
    virtual bool Truth(CRuntime& rt) const;
    // The value as an array index.
    virtual int32_t Index(CRuntime& rt) const;
    // The index without running anything that could change a variable;
    // false when that cannot be promised for this value.
    virtual bool PureIndex(CRuntime& rt, int32_t& index) const;
    // Whether PureIndex can succeed for this kind of expression.
    virtual bool MayBePureIndex() const { return peek != EPeek::None && peek != EPeek::Element; }
    // Assignment (Let, or Set with isSet); the default refuses it.
    virtual void Assign(CRuntime& rt, CVariant value, bool isSet) const;
};
using PExpr = std::unique_ptr<CExpr>;
using CExprList = std::vector<PExpr>;  // a null entry is an omitted argument

struct CStmt : CNode {
    virtual EFlow Exec(CRuntime& rt) const = 0;
};
using PStmt = std::unique_ptr<CStmt>;
using CBlock = std::vector<PStmt>;

enum class EBind { Unbound, Local, Global, Field, Procedure, Member, Builtin, Dynamic };

struct CLiteral : CExpr {
    CLiteral() { peek = EPeek::Literal; }
    CVariant value;
    CVariant Eval(CRuntime&) const override { return value; }
};

struct CNameExpr : CExpr {
    std::u16string name;
    EBind bind = EBind::Unbound;
    bool readOnly = false;       // a constant
    bool assigned = false;       // assigned somewhere (for implicit variables)
    bool callTarget = false;     // called with an argument list
    bool declares = false;       // declared here by Dim or Const
    const CProcedure* procedure = nullptr;
    const SBuiltin* builtin = nullptr;
    CVariant Eval(CRuntime& rt) const override;
    CVariant* Address(CRuntime& rt) const override;
    CVariant* Place(CRuntime& rt) const override { return Slot(rt); }
    void Assign(CRuntime& rt, CVariant value, bool isSet) const override;
    // The variable itself, constants included; null for other bindings.
    CVariant* Slot(CRuntime& rt) const;
    // As Slot, creating a global of dynamic code declared by Dim or Const.
    CVariant* Declare(CRuntime& rt) const;
};

// The hidden variable that holds the object of a With block.
struct CSlotExpr : CExpr {
    bool global = false;
    std::u16string dynamicName;  // in dynamic code at the global level
    CVariant Eval(CRuntime& rt) const override;
    CVariant& Holder(CRuntime& rt) const;
};

struct CMemberExpr : CExpr {
    PExpr object;
    std::u16string name;
    CVariant Eval(CRuntime& rt) const override;
    void Assign(CRuntime& rt, CVariant value, bool isSet) const override;
};

// How a call of a script procedure passes an argument, decided once names
// are bound.
enum class EPass : uint8_t {
    General,   // by reference when the argument has an address, else its value
    Variable,  // a writable variable to a ByRef parameter: a reference to it
    Value,     // its value: a ByVal parameter, or nothing to refer to
    Offset,    // as Value, for v + k or v - k (see CCallExpr::offsets)
};

// name(args), obj.member(args), value(args), or a call statement's target
// with its arguments. What the target is decides once bound.
struct CCallExpr : CExpr {
    enum class EMode : uint8_t {
        Unbound,
        Variable,   // an array element or an object's default member
        Procedure,  // a global procedure of the script
        Builtin,
        Member,     // a member of Me, named without it
        Dynamic,    // a name only the running engine knows
        MemberCall, // obj.member(args)
        Value,      // (expression)(args), f()(args), a(i)(j)
    };
    PExpr target;
    CExprList args;
    const CNameExpr* nameTarget = nullptr;
    const CMemberExpr* memberTarget = nullptr;
    EMode mode = EMode::Unbound;
    bool simpleIndex = false;  // one index without side effects
    // How each argument of a Procedure call goes; planned when the count is
    // right and none is General.
    std::vector<EPass> passing;
    // An Offset argument v + k or v - k, with v a variable and k a whole
    // number literal: v, what is added, and whether k is a Long. Empty when
    // no argument is one.
    struct SOffset {
        const CExpr* base = nullptr;
        int64_t delta = 0;
        bool wide = false;
    };
    std::vector<SOffset> offsets;
    bool planned = false;
    // The procedure of a planned call and the size of its frame, at hand.
    const CProcedure* callee = nullptr;
    int calleeSlots = 0;
    // An index a(k), a(i), a(i + k) or a(i - k), with i a variable and k a
    // whole number literal: the literal or variable, and what is added to it.
    const CExpr* indexBase = nullptr;
    int64_t indexDelta = 0;
    // FastElement (Runtime.h) finds the element of such an index.
    void SetTarget(PExpr t);
    // Chooses the mode once names are bound.
    void Resolve();
    CVariant Eval(CRuntime& rt) const override;
    // Everything but a planned call; then everything but the element of an
    // array variable.
    [[gnu::noinline]] CVariant EvalElement(CRuntime& rt) const;
    [[gnu::noinline]] CVariant EvalCall(CRuntime& rt) const;
    CVariant* Address(CRuntime& rt) const override;
    CVariant* Place(CRuntime& rt) const override;
    // The element in place for EPeek::Element (one index without side effects).
    const CVariant* PeekElement(CRuntime& rt) const;
    void Assign(CRuntime& rt, CVariant value, bool isSet) const override;
};

// a & b & c ...: the left spine of concatenations, built into one text.
struct CConcatExpr : CExpr {
    CExprList parts;
    CVariant Eval(CRuntime& rt) const override;
};

// Raises an error when evaluated: code that fails only when it runs.
struct CFailExpr : CExpr {
    int32_t number = 0;
    CVariant Eval(CRuntime& rt) const override;
};

struct CParenExpr : CExpr {
    PExpr inner;
    CVariant Eval(CRuntime& rt) const override { return inner->Eval(rt); }
};

struct CBinaryExpr : CExpr {
    Automation::EBinaryOp op;
    PExpr left, right;
    // Where the operands are read from (see Expressions.cpp), once bound.
    uint8_t shape = 0;
    void Resolve();
    CVariant Eval(CRuntime& rt) const override;
    // A node of its own per operator, so that each has its own branches.
    static std::unique_ptr<CBinaryExpr> Make(Automation::EBinaryOp op);
};

struct CUnaryExpr : CExpr {
    bool isNot = false;  // else negation
    PExpr operand;
    CVariant Eval(CRuntime& rt) const override;
};

struct CIsExpr : CExpr {
    PExpr left, right;
    CVariant Eval(CRuntime& rt) const override;
};

struct CNewExpr : CExpr {
    std::u16string className;
    const CClassDef* cls = nullptr;
    CVariant Eval(CRuntime& rt) const override;
};

struct CMeExpr : CExpr {
    CVariant Eval(CRuntime& rt) const override;
};

// Statements.

struct CAssignStmt : CStmt {
    PExpr target, value;
    const CNameExpr* variable = nullptr;  // the target when it is a plain variable
    const CCallExpr* element = nullptr;   // the target when it is name(args)
    bool isSet = false;
    // The way a Let goes, decided once names are bound: into a procedure
    // variable or a global, from a value read in place or not, or into an
    // element with a simple index from a value read in place.
    enum class EKind : uint8_t { General, LocalPeek, LocalValue, GlobalPeek, GlobalValue, ElementPeek };
    EKind kind = EKind::General;
    void Resolve();
    // Exec copies plain values read in place without a call; what needs
    // more goes on out of line.
    EFlow Exec(CRuntime& rt) const override;
    [[gnu::noinline]] EFlow ExecValue(CRuntime& rt) const;
    [[gnu::noinline]] EFlow ExecGeneral(CRuntime& rt) const;
};

// v = v & a & b ...: the value is a CConcatExpr whose first part is v;
// appends to v's text in place when nothing else holds it.
struct CAppendStmt : CAssignStmt {
    EFlow Exec(CRuntime& rt) const override;
};

struct CCallStmt : CStmt {
    PExpr call;
    EFlow Exec(CRuntime& rt) const override;
};

struct CIfStmt : CStmt {
    std::vector<std::pair<PExpr, CBlock>> branches;
    CBlock elseBlock;
    EFlow Exec(CRuntime& rt) const override;
};

struct CCaseClause {
    enum EKind { Value, Range, Is } kind = Value;
    Automation::EBinaryOp op = Automation::EBinaryOp::Equal;
    PExpr low, high;
};

struct CSelectStmt : CStmt {
    PExpr test;
    struct SCase {
        std::vector<CCaseClause> clauses;
        CBlock body;
    };
    std::vector<SCase> cases;
    bool hasElse = false;
    CBlock elseBlock;
    EFlow Exec(CRuntime& rt) const override;
};

struct CForStmt : CStmt {
    PExpr variable, from, to, step;
    CBlock body;
    EFlow Exec(CRuntime& rt) const override;
};

struct CForEachStmt : CStmt {
    PExpr variable, collection;
    CBlock body;
    EFlow Exec(CRuntime& rt) const override;
};

struct CDoStmt : CStmt {
    PExpr condition;      // may be null
    bool until = false;   // loop until the condition holds
    bool testFirst = true;
    CBlock body;
    EFlow Exec(CRuntime& rt) const override;
};

struct CExitStmt : CStmt {
    EFlow flow = EFlow::ExitProc;
    EFlow Exec(CRuntime&) const override { return flow; }
};

struct CWithStmt : CStmt {
    PExpr object;
    std::unique_ptr<CSlotExpr> holder;
    CBlock body;
    EFlow Exec(CRuntime& rt) const override;
};

struct COnErrorStmt : CStmt {
    bool resumeNext = false;
    EFlow Exec(CRuntime& rt) const override;
};

struct CDimStmt : CStmt {
    struct SVar {
        std::unique_ptr<CNameExpr> name;
        CExprList bounds;     // upper bounds; empty for a scalar
        bool isArray = false; // Dim a() declares a dynamic array
    };
    std::vector<SVar> vars;
    EFlow Exec(CRuntime& rt) const override;
};

struct CReDimStmt : CStmt {
    struct SVar {
        PExpr target;
        CExprList bounds;
    };
    bool preserve = false;
    std::vector<SVar> vars;
    EFlow Exec(CRuntime& rt) const override;
};

struct CEraseStmt : CStmt {
    std::vector<PExpr> targets;
    EFlow Exec(CRuntime& rt) const override;
};

struct CConstStmt : CStmt {
    std::vector<std::pair<std::unique_ptr<CNameExpr>, PExpr>> items;
    EFlow Exec(CRuntime& rt) const override;
};

// Procedures and classes.

enum class EProcKind { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct CProcedure {
    std::u16string name;
    EProcKind kind = EProcKind::Sub;
    struct SParam {
        std::u16string name;
        bool byRef = true;
    };
    std::vector<SParam> params;
    bool isPublic = true;
    bool isDefault = false;
    int resultSlot = -1;  // functions and property gets
    int slotCount = 0;
    CBlock body;
    // The body's one statement when it is a Let of the result, Name = value.
    const CAssignStmt* soleResult = nullptr;
    std::unordered_map<std::u16string, int> localIndex;  // folded name -> slot, for Execute
    const CClassDef* owner = nullptr;
    int line = 0;
    int column = 0;
};

struct CClassDef {
    std::u16string name;
    struct SField {
        std::u16string name;
        bool isPublic = true;
        CExprList bounds;
        bool isArray = false;
        bool constant = false;  // Const: the value every object starts with
        CVariant value;
    };
    std::vector<SField> fields;
    struct SMember {
        int field = -1;
        bool isPublic = true;
        const CProcedure* method = nullptr;  // Sub or Function
        const CProcedure* get = nullptr;
        const CProcedure* let = nullptr;
        const CProcedure* set = nullptr;
    };
    std::vector<SMember> members;
    std::unordered_map<std::u16string, int> memberIndex;  // folded name -> member
    std::vector<std::u16string> memberNames;
    const CProcedure* initialize = nullptr;
    const CProcedure* terminate = nullptr;
    int defaultMember = -1;
    const SMember* Find(const std::u16string& foldedName) const {
        auto it = memberIndex.find(foldedName);
        return it == memberIndex.end() ? nullptr : &members[static_cast<size_t>(it->second)];
    }
};

struct CProgram {
    bool optionExplicit = false;
    int globalCount = 0;
    std::unordered_map<std::u16string, int> globalIndex;  // folded name -> slot
    std::vector<std::u16string> globalNames;
    std::vector<bool> globalReadOnly;
    std::vector<std::unique_ptr<CProcedure>> procedures;
    std::unordered_map<std::u16string, const CProcedure*> procedureIndex;  // folded, global ones
    std::vector<std::unique_ptr<CClassDef>> classes;
    std::unordered_map<std::u16string, const CClassDef*> classIndex;
    CBlock body;
    // Code run by Execute, ExecuteGlobal and Eval binds to the program it runs in.
    std::shared_ptr<const CProgram> outer;
    PExpr expression;  // Eval's text
};

std::u16string Fold(std::u16string_view name);

} // namespace VBScript
