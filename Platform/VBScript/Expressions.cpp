// Evaluation of expressions.

#include "Builtins.h"
#include "Eval.h"
#include "RegExp.h"

#include <algorithm>
#include <cmath>

namespace VBScript {

void CExpr::Assign(CRuntime& rt, CVariant, bool) const { rt.Raise(errIllegalAssignment); }

bool CExpr::Truth(CRuntime& rt) const {
    if (const CVariant* p = Peek(*this, rt))
        return Condition(*p);
    return Condition(Eval(rt));
}

int32_t CExpr::Index(CRuntime& rt) const { return IndexValue(Eval(rt)); }

bool CExpr::PureIndex(CRuntime& rt, int32_t& index) const {
    if (peek == EPeek::None || peek == EPeek::Element)
        return false;
    const CVariant& v = Peek(*this, rt)->Deref();
    if (v.IsObject())
        return false;  // its default member is script code
    index = IndexValue(v);
    return true;
}

// Names.

CVariant* CNameExpr::Slot(CRuntime& rt) const {
    switch (bind) {
    case EBind::Local: return &rt.Local(slot);
    case EBind::Global: return &rt.globals[static_cast<size_t>(slot)];
    case EBind::Field: return &rt.frame->me->fields[static_cast<size_t>(slot)];
    case EBind::Dynamic: {
        std::u16string folded = Fold(name);
        if (TNamedValues* locals = rt.DynamicLocals(false))
            if (auto it = locals->find(folded); it != locals->end())
                return &it->second;
        if (auto it = rt.dynamicGlobals.find(folded); it != rt.dynamicGlobals.end())
            return &it->second;
        return nullptr;
    }
    default: return nullptr;
    }
}

CVariant CNameExpr::Eval(CRuntime& rt) const {
    switch (bind) {
    case EBind::Local: return rt.Local(slot);
    case EBind::Global: return rt.globals[static_cast<size_t>(slot)];
    case EBind::Field: return rt.frame->me->fields[static_cast<size_t>(slot)];
    case EBind::Procedure: return rt.Call(*procedure, nullptr, kNoArgs);
    case EBind::Member: return rt.GetMember(CVariant(static_cast<IDispatch*>(rt.frame->me)), name, nullptr);
    case EBind::Builtin: {
        if (builtin->minArgs > 0)
            rt.Raise(errWrongArgCount);
        return builtin->function(rt, {});
    }
    default: {
        if (CVariant* v = rt.FindDynamic(name))
            return *v;
        if (const CProcedure* proc = rt.FindDynamicProcedure(name))
            return rt.Call(*proc, nullptr, kNoArgs);
        if (rt.program->optionExplicit)
            rt.Raise(errVariableUndefined);
        return CVariant();
    }
    }
}

CVariant* CNameExpr::Declare(CRuntime& rt) const {
    if (bind == EBind::Dynamic) {
        // Dynamic code declares its variables when it runs, once each: in
        // the procedure Execute runs in, else at the global level.
        std::u16string folded = Fold(name);
        if (TNamedValues* locals = rt.DynamicLocals(true)) {
            if (declares && (locals->count(folded) || rt.ScopeFrame().procedure->localIndex.count(folded)))
                rt.Raise(errNameRedefined);
            return &(*locals)[folded];
        }
        if (declares && (rt.dynamicGlobals.count(folded) || rt.program->globalIndex.count(folded) ||
                         rt.program->procedureIndex.count(folded) || rt.dynamicProcedures.count(folded) ||
                         rt.program->classIndex.count(folded) || rt.dynamicClasses.count(folded)))
            rt.Raise(errNameRedefined);
        return &rt.dynamicGlobals[folded];
    }
    return Slot(rt);
}

CVariant* CNameExpr::Address(CRuntime& rt) const {
    if (readOnly)
        return nullptr;
    if (CVariant* slot = Slot(rt))
        return slot;
    // An unknown name passed by reference comes to be as a variable, unless
    // it is the host's or Option Explicit asks for declarations.
    if (bind == EBind::Dynamic && !rt.program->optionExplicit && !rt.FindDynamic(name) &&
        !rt.FindDynamicProcedure(name))
        return &rt.CreateDynamic(Fold(name));
    return nullptr;
}

void CNameExpr::Assign(CRuntime& rt, CVariant value, bool isSet) const {
    if (readOnly)
        rt.Raise(errIllegalAssignment);
    switch (bind) {
    case EBind::Member:
        rt.PutMember(CVariant(static_cast<IDispatch*>(rt.frame->me)), name, nullptr, std::move(value), isSet);
        return;
    case EBind::Procedure:
    case EBind::Builtin: rt.Raise(errIllegalAssignment);
    default: break;
    }
    CVariant* target = Slot(rt);
    if (!target) {
        std::u16string folded = Fold(name);
        if (rt.namedItems.count(folded) || rt.constants.count(folded))
            rt.Raise(errIllegalAssignment);
        if (auto it = rt.program->globalIndex.find(folded); it != rt.program->globalIndex.end()) {
            target = &rt.globals[static_cast<size_t>(it->second)];
        } else {
            if (rt.program->optionExplicit)
                rt.Raise(errVariableUndefined);
            target = &rt.CreateDynamic(folded);
        }
    }
    Store(rt, *target, std::move(value), isSet);
}

CVariant& CSlotExpr::Holder(CRuntime& rt) const {
    if (!dynamicName.empty())
        return rt.dynamicGlobals[dynamicName];
    return global ? rt.globals[static_cast<size_t>(slot)] : rt.Local(slot);
}

CVariant CSlotExpr::Eval(CRuntime& rt) const { return Holder(rt); }

CVariant CMemberExpr::Eval(CRuntime& rt) const { return rt.GetMember(object->Eval(rt), name, nullptr); }

void CMemberExpr::Assign(CRuntime& rt, CVariant value, bool isSet) const {
    rt.PutMember(object->Eval(rt), name, nullptr, std::move(value), isSet);
}

// Calls and indexes.

void CCallExpr::SetTarget(PExpr t) {
    target = std::move(t);
    if (auto* name = dynamic_cast<CNameExpr*>(target.get()))
        name->callTarget = true;
    nameTarget = dynamic_cast<const CNameExpr*>(target.get());
    memberTarget = dynamic_cast<const CMemberExpr*>(target.get());
}

namespace {

bool IsVariablePeek(EPeek peek) { return peek == EPeek::Local || peek == EPeek::Global || peek == EPeek::Field; }

// A literal whole number (Integer or Long), or null.
const CVariant* IntegralLiteral(const CExpr& e) {
    if (e.peek != EPeek::Literal)
        return nullptr;
    const CVariant& v = static_cast<const CLiteral&>(e).value;
    return IsIntegral(v.Type()) ? &v : nullptr;
}

// e as v + k or v - k, with v a variable and k a whole number literal.
bool VariablePlusLiteral(const CExpr& e, CCallExpr::SOffset& sum) {
    auto* op = dynamic_cast<const CBinaryExpr*>(&e);
    if (!op || (op->op != EBinaryOp::Add && op->op != EBinaryOp::Subtract) || !IsVariablePeek(op->left->peek))
        return false;
    const CVariant* k = IntegralLiteral(*op->right);
    if (!k)
        return false;
    sum = {op->left.get(), op->op == EBinaryOp::Add ? IntOf(*k) : -IntOf(*k), k->Type() == EVarType::Long};
    return true;
}

void ResolveIndex(CCallExpr& call, const CExpr& index) {
    if (IsVariablePeek(index.peek) || IntegralLiteral(index)) {
        call.indexBase = &index;
        return;
    }
    if (CCallExpr::SOffset sum; VariablePlusLiteral(index, sum)) {
        call.indexBase = sum.base;
        call.indexDelta = sum.delta;
    }
}

} // namespace

void CCallExpr::Resolve() {
    if (memberTarget) {
        mode = EMode::MemberCall;
    } else if (!nameTarget) {
        mode = EMode::Value;
    } else {
        switch (nameTarget->bind) {
        case EBind::Local:
        case EBind::Global:
        case EBind::Field: mode = EMode::Variable; break;
        case EBind::Procedure: mode = EMode::Procedure; break;
        case EBind::Builtin: mode = EMode::Builtin; break;
        case EBind::Member: mode = EMode::Member; break;
        default: mode = EMode::Dynamic; break;
        }
    }
    simpleIndex = mode == EMode::Variable && args.size() == 1 && args[0] && args[0]->MayBePureIndex();
    if (simpleIndex)
        peek = EPeek::Element;
    if (mode == EMode::Variable && args.size() == 1 && args[0])
        ResolveIndex(*this, *args[0]);
    if (mode == EMode::Procedure && args.size() == nameTarget->procedure->params.size()) {
        const auto& params = nameTarget->procedure->params;
        for (size_t i = 0; i < args.size(); ++i) {
            const CExpr* arg = args[i].get();
            auto* name = dynamic_cast<const CNameExpr*>(arg);
            EPass pass = EPass::General;
            if (arg && !params[i].byRef)
                pass = EPass::Value;
            else if (name && !name->readOnly && name->peek != EPeek::None)
                pass = EPass::Variable;
            else if (arg && !name && !dynamic_cast<const CCallExpr*>(arg))
                pass = EPass::Value;
            if (CCallExpr::SOffset sum; pass == EPass::Value && VariablePlusLiteral(*arg, sum)) {
                pass = EPass::Offset;
                offsets.resize(args.size());
                offsets[i] = sum;
            }
            passing.push_back(pass);
        }
        planned = std::find(passing.begin(), passing.end(), EPass::General) == passing.end();
        callee = nameTarget->procedure;
        calleeSlots = callee->slotCount;
    }
}

namespace {

CVariant CallBuiltin(CRuntime& rt, const SBuiltin& b, const CExprList& args) {
    if (static_cast<int>(args.size()) < b.minArgs || static_cast<int>(args.size()) > b.maxArgs)
        rt.Raise(errWrongArgCount);
    CVariant small[4];
    std::vector<CVariant> many;
    std::span<CVariant> values;
    if (args.size() <= 4) {
        for (size_t i = 0; i < args.size(); ++i)
            small[i] = args[i] ? args[i]->Eval(rt).Deref() : CVariant::Missing();
        values = std::span<CVariant>(small, args.size());
    } else {
        many = rt.EvalArgs(args);
        values = many;
    }
    if (!(b.flags & bfRawArgs))
        for (auto& v : values)
            if (v.IsObject())
                v = ValueOf(v);
    return b.function(rt, values);
}

// The variable of a Variable-mode call.
inline CVariant& VariableOf(CRuntime& rt, const CNameExpr& name) { return StaticSlot(name, rt)->Deref(); }

} // namespace

const CVariant* CCallExpr::PeekElement(CRuntime& rt) const {
    int32_t i;
    if (!args[0]->PureIndex(rt, i))
        return nullptr;
    CVariant& base = VariableOf(rt, *nameTarget);
    if (base.IsArray() && base.Array().Dimensions() == 1)
        return &base.Array().At1(i);
    return nullptr;
}

CVariant CCallExpr::EvalElement(CRuntime& rt) const {
    if (indexBase)
        if (const CVariant* element = FastElement(*this, rt))
            return *element;
    if (mode == EMode::Variable && args.size() == 1 && args[0] && VariableOf(rt, *nameTarget).IsArray()) {
        // The index runs first: it may change the variable.
        int32_t i = IndexOf(rt, *args[0]);
        CVariant& base = VariableOf(rt, *nameTarget);
        if (base.IsArray())
            return base.Array().At1(i);
        CVariant value(i);
        return ApplyArguments(rt, base, std::span<CVariant>(&value, 1));
    }
    if (mode == EMode::Procedure)
        return rt.Call(*nameTarget->procedure, nullptr, args);
    return EvalCall(rt);
}

CVariant CCallExpr::EvalCall(CRuntime& rt) const {
    switch (mode) {
    case EMode::Variable: {
        if (args.size() == 1 && args[0]) {
            // The index once: an element, or the one argument of a default member.
            CVariant holder;
            const CVariant* index = Peek(*args[0], rt);
            if (!index) {
                holder = args[0]->Eval(rt).Deref();
                index = &holder;
            }
            CVariant& base = VariableOf(rt, *nameTarget);
            if (base.IsArray() && base.Array().Dimensions() == 1)
                return base.Array().At1(IndexValue(*index));
            CVariant value = *index;
            return ApplyArguments(rt, base, std::span<CVariant>(&value, 1));
        }
        if (args.empty())
            return ApplyArguments(rt, VariableOf(rt, *nameTarget), {});
        std::vector<CVariant> values;
        EvalInto(rt, args, values);
        return ApplyArguments(rt, VariableOf(rt, *nameTarget), values);
    }
    case EMode::Procedure: return rt.Call(*nameTarget->procedure, nullptr, args);
    case EMode::Builtin: return CallBuiltin(rt, *nameTarget->builtin, args);
    case EMode::Member:
        return rt.GetMember(CVariant(static_cast<IDispatch*>(rt.frame->me)), nameTarget->name, &args);
    case EMode::MemberCall: return rt.GetMember(memberTarget->object->Eval(rt), memberTarget->name, &args);
    case EMode::Value: {
        std::vector<CVariant> values;
        EvalInto(rt, args, values);
        if (CVariant* place = target->Place(rt))
            return ApplyArguments(rt, *place, values);
        return ApplyArguments(rt, target->Eval(rt), values);
    }
    default: break;
    }
    CVariant* slot = nameTarget->Slot(rt);
    if (!slot) {
        slot = rt.FindDynamic(nameTarget->name);
        if (!slot) {
            if (const CProcedure* proc = rt.FindDynamicProcedure(nameTarget->name))
                return rt.Call(*proc, nullptr, args);
            if (rt.program->optionExplicit)
                rt.Raise(errVariableUndefined);
            rt.Raise(errTypeMismatch);
        }
    }
    std::vector<CVariant> values;
    EvalInto(rt, args, values);
    return ApplyArguments(rt, *slot, values);
}

CVariant* CCallExpr::Place(CRuntime& rt) const {
    CVariant* base = nullptr;
    if (mode == EMode::Variable)
        base = &VariableOf(rt, *nameTarget);
    else if (mode == EMode::Value)
        base = target->Place(rt);
    if (!base || !base->IsArray() || args.empty())
        return nullptr;
    return &Element(rt, *base, args);
}

CVariant* CCallExpr::Address(CRuntime& rt) const {
    if (mode != EMode::Variable || nameTarget->readOnly || args.empty())
        return nullptr;
    CVariant& base = VariableOf(rt, *nameTarget);
    if (!base.IsArray())
        return nullptr;
    CVariant& element = Element(rt, base, args);
    CVariantArray& array = base.Array();
    array.Lock();
    rt.locks.push_back(&array);
    return &element;
}

void CCallExpr::Assign(CRuntime& rt, CVariant value, bool isSet) const {
    switch (mode) {
    case EMode::MemberCall:
        rt.PutMember(memberTarget->object->Eval(rt), memberTarget->name, &args, std::move(value), isSet);
        return;
    case EMode::Member:
        rt.PutMember(CVariant(static_cast<IDispatch*>(rt.frame->me)), nameTarget->name, &args, std::move(value),
                     isSet);
        return;
    case EMode::Procedure:
    case EMode::Builtin: rt.Raise(errIllegalAssignment);
    default: break;
    }
    if (nameTarget && nameTarget->readOnly)
        rt.Raise(errIllegalAssignment);
    if (indexBase && !isSet && !value.IsObject()) {
        if (CVariant* element = FastElement(*this, rt); element && !element->IsArray()) {
            *element = std::move(value);
            return;
        }
    }
    if (mode == EMode::Variable && args.size() == 1 && args[0] && !nameTarget->readOnly &&
        VariableOf(rt, *nameTarget).IsArray()) {
        int32_t i = IndexOf(rt, *args[0]);
        CVariant& base = VariableOf(rt, *nameTarget);
        if (base.IsArray()) {
            CVariant& element = base.Array().At1(i);
            if (value.IsObject() || isSet || element.IsArray())
                Store(rt, element, std::move(value), isSet);
            else
                element = std::move(value);
            return;
        }
    }
    CVariant* base = nullptr;
    CVariant temporary;
    if (mode == EMode::Variable) {
        if (args.size() == 1 && args[0]) {
            // The index once: an element, or the argument of a default member.
            CVariant index = args[0]->peek != EPeek::None ? *Peek(*args[0], rt) : args[0]->Eval(rt);
            CVariant& holder = VariableOf(rt, *nameTarget);
            if (holder.IsArray()) {
                Store(rt, holder.Array().At1(IndexValue(index)), std::move(value), isSet);
                return;
            }
            if (!holder.IsObject() || !holder.Object())
                rt.Raise(errTypeMismatch);
            CVariant object = holder;
            CVariant values[] = {index.Deref(), std::move(value)};
            rt.InvokeHost(object.Object(), kDispidValue, isSet ? ikPropertyPutRef : ikPropertyPut, values, nullptr);
            return;
        }
        base = &VariableOf(rt, *nameTarget);
    } else if (mode == EMode::Value) {
        base = target->Place(rt);
        if (!base) {
            temporary = target->Eval(rt);
            base = &temporary;
        }
    } else {
        base = nameTarget->Slot(rt);
        if (!base)
            base = rt.FindDynamic(nameTarget->name);
        if (!base)
            rt.Raise(rt.program->optionExplicit ? errVariableUndefined : errTypeMismatch);
    }
    CVariant& holder = base->Deref();
    if (holder.IsArray()) {
        Store(rt, Element(rt, holder, args), std::move(value), isSet);
        return;
    }
    if (holder.IsObject() && holder.Object()) {
        CVariant object = holder;
        auto values = rt.EvalArgs(args);
        values.push_back(std::move(value));
        rt.InvokeHost(object.Object(), kDispidValue, isSet ? ikPropertyPutRef : ikPropertyPut, values, nullptr);
        return;
    }
    rt.Raise(errTypeMismatch);
}

// Concatenation.

bool AppendText(std::u16string& text, const CVariant& part) {
    const CVariant& v = part.Deref();
    switch (v.Type()) {
    case EVarType::String: text += v.String(); break;
    case EVarType::Null: return false;
    case EVarType::Empty: break;
    case EVarType::Object: {
        CVariant value = ValueOf(v);
        if (value.IsNull())
            return false;
        text += ToString(value);
        break;
    }
    default: text += ToString(v); break;
    }
    CheckTextLength(text.size());
    return true;
}

CVariant CConcatExpr::Eval(CRuntime& rt) const {
    std::u16string text;
    bool any = false;
    for (const auto& part : parts) {
        if (const CVariant* p = Peek(*part, rt))
            any |= AppendText(text, *p);
        else
            any |= AppendText(text, part->Eval(rt));
    }
    if (!any)
        return CVariant::Null();
    return CVariant(std::move(text));
}

// Operators.

namespace {

// The operation on two plain values: whole numbers and doubles directly,
// everything else by the general rules.
template <EBinaryOp Op>
[[gnu::always_inline]] inline CVariant Apply(const CVariant& a, const CVariant& b) {
    EVarType ta = a.Type(), tb = b.Type();
    if (IsIntegral(ta) && IsIntegral(tb)) {
        int64_t x = IntOf(a), y = IntOf(b);
        bool wide = ta == EVarType::Long || tb == EVarType::Long;
        if constexpr (Op == EBinaryOp::Add)
            return FromInt(x + y, wide);
        if constexpr (Op == EBinaryOp::Subtract)
            return FromInt(x - y, wide);
        if constexpr (Op == EBinaryOp::Multiply)
            return FromInt(x * y, wide);
        if constexpr (Op == EBinaryOp::Modulo) {
            // 32-bit division is much cheaper; -1 would overflow it.
            if (y > 0 || y < -1)
                return FromInt(static_cast<int32_t>(x) % static_cast<int32_t>(y), wide);
        }
        if constexpr (Op == EBinaryOp::IntDivide) {
            if (y > 0 || y < -1)
                return FromInt(static_cast<int32_t>(x) / static_cast<int32_t>(y), wide);
        }
        if constexpr (Op == EBinaryOp::Divide) {
            if (y != 0)
                return CVariant(static_cast<double>(x) / static_cast<double>(y));
        }
    } else if (ta == EVarType::Double && (tb == EVarType::Double || IsIntegral(tb))) {
        double x = a.Double(), y = tb == EVarType::Double ? b.Double() : static_cast<double>(IntOf(b));
        if constexpr (Op == EBinaryOp::Add)
            return CVariant(x + y);
        if constexpr (Op == EBinaryOp::Subtract)
            return CVariant(x - y);
        if constexpr (Op == EBinaryOp::Multiply) {
            if (std::isfinite(x * y))
                return CVariant(x * y);
        }
    }
    return Operate(Op, a, b);
}

// A comparison of two plain values: whole numbers and doubles directly.
// literals tells which operand is a literal.
template <EBinaryOp Op>
[[gnu::always_inline]] inline int Compare(const CVariant& a, const CVariant& b, uint8_t literals) {
    EVarType ta = a.Type(), tb = b.Type();
    if (IsIntegral(ta) && IsIntegral(tb)) {
        int64_t x = IntOf(a), y = IntOf(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((ta == EVarType::Double || IsIntegral(ta)) && (tb == EVarType::Double || IsIntegral(tb))) {
        double x = ta == EVarType::Double ? a.Double() : static_cast<double>(IntOf(a));
        double y = tb == EVarType::Double ? b.Double() : static_cast<double>(IntOf(b));
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return CompareValues(a, b, false, literals);
}

template <EBinaryOp Op>
constexpr bool Holds(int c) {
    switch (Op) {
    case EBinaryOp::Equal: return c == 0;
    case EBinaryOp::NotEqual: return c != 0;
    case EBinaryOp::Less: return c < 0;
    case EBinaryOp::LessEqual: return c <= 0;
    case EBinaryOp::Greater: return c > 0;
    default: return c >= 0;
    }
}

// Where an operand is read from: the kinds the common shapes of operations
// are built for, any other value without side effects, or an expression to
// evaluate. Two literals (shape 0) have no shape of their own, so that an
// operation not resolved goes the general way.
enum EOperand : uint8_t { opLiteral, opLocal, opGlobal, opElement, opPeek, opOther };
constexpr uint8_t Shape(EOperand left, EOperand right) { return static_cast<uint8_t>(left * 6 + right); }

EOperand OperandOf(const CExpr& e) {
    switch (e.peek) {
    case EPeek::Literal: return opLiteral;
    case EPeek::Local: return opLocal;
    case EPeek::Global: return opGlobal;
    case EPeek::Element: return static_cast<const CCallExpr&>(e).indexBase ? opElement : opPeek;
    case EPeek::None: return opOther;
    default: return opPeek;
    }
}

// The operand in place; for an element null when the general path must
// decide.
template <EOperand K>
[[gnu::always_inline]] inline const CVariant* Read(const CExpr& e, CRuntime& rt) {
    if constexpr (K == opLiteral)
        return &static_cast<const CLiteral&>(e).value;
    else if constexpr (K == opLocal)
        return &rt.Local(e.slot);
    else if constexpr (K == opGlobal)
        return &rt.globals[static_cast<size_t>(e.slot)];
    else
        return FastElement(static_cast<const CCallExpr&>(e), rt);
}

// The left operand (copied first when it must be evaluated), then the right.
template <EOperand L, EOperand R, class TApply>
[[gnu::always_inline]] inline auto Both(const CBinaryExpr& e, CRuntime& rt, TApply apply) {
    if constexpr (L == opOther) {
        CVariant leftValue = e.left->Eval(rt);
        return apply(leftValue.Deref(), *Read<R>(*e.right, rt));
    } else {
        return apply(*Read<L>(*e.left, rt), *Read<R>(*e.right, rt));
    }
}

// Both operands in place, elements among them, or the general path when an
// element is not found directly.
template <EOperand L, EOperand R, class TApply, class TGeneral>
[[gnu::always_inline]] inline auto BothFound(const CBinaryExpr& e, CRuntime& rt, TApply apply, TGeneral general) {
    const CVariant* a = Read<L>(*e.left, rt);
    const CVariant* b = a ? Read<R>(*e.right, rt) : nullptr;
    if (!b)
        return general();
    return apply(*a, *b);
}

constexpr bool HasElement(uint8_t shape) { return shape / 6 == opElement || shape % 6 == opElement; }

// The shapes with an element and a literal, variable or element: both in
// place, else (an element not found directly, or another shape) general.
template <class TApply, class TGeneral>
[[gnu::always_inline]] inline auto ByElementShape(const CBinaryExpr& e, CRuntime& rt, TApply apply, TGeneral general) {
    switch (e.shape) {
    case Shape(opElement, opElement): return BothFound<opElement, opElement>(e, rt, apply, general);
    case Shape(opElement, opLiteral): return BothFound<opElement, opLiteral>(e, rt, apply, general);
    case Shape(opElement, opLocal): return BothFound<opElement, opLocal>(e, rt, apply, general);
    case Shape(opElement, opGlobal): return BothFound<opElement, opGlobal>(e, rt, apply, general);
    case Shape(opLiteral, opElement): return BothFound<opLiteral, opElement>(e, rt, apply, general);
    case Shape(opLocal, opElement): return BothFound<opLocal, opElement>(e, rt, apply, general);
    case Shape(opGlobal, opElement): return BothFound<opGlobal, opElement>(e, rt, apply, general);
    default: return general();
    }
}

// Reads both operands in order: in place when neither has side effects,
// else the left one is copied before the right one runs.
template <class TApply>
[[gnu::always_inline]] inline auto PeekOperands(const CBinaryExpr& e, CRuntime& rt, TApply apply) {
    if (const CVariant* pb = Peek(*e.right, rt)) {
        if (const CVariant* pa = Peek(*e.left, rt))
            return apply(pa->Deref(), pb->Deref());
        CVariant leftValue = e.left->Eval(rt);
        return apply(leftValue.Deref(), Peek(*e.right, rt)->Deref());
    }
    CVariant leftValue = e.left->Eval(rt);
    CVariant rightValue = e.right->Eval(rt);
    return apply(leftValue.Deref(), rightValue.Deref());
}

// PeekOperands with the shapes that evaluate the left operand or read an
// element directly (unless the caller tried that already).
template <class TApply>
[[gnu::always_inline]] inline auto WithOperands(const CBinaryExpr& e, CRuntime& rt, TApply apply) {
    switch (e.shape) {
    case Shape(opOther, opLiteral): return Both<opOther, opLiteral>(e, rt, apply);
    case Shape(opOther, opLocal): return Both<opOther, opLocal>(e, rt, apply);
    case Shape(opOther, opGlobal): return Both<opOther, opGlobal>(e, rt, apply);
    case Shape(opOther, opOther): {
        CVariant leftValue = e.left->Eval(rt);
        CVariant rightValue = e.right->Eval(rt);
        return apply(leftValue.Deref(), rightValue.Deref());
    }
    default: break;
    }
    if constexpr (!TApply::kElements)
        if (HasElement(e.shape))
            return ByElementShape(e, rt, apply, [&] { return PeekOperands(e, rt, apply); });
    return PeekOperands(e, rt, apply);
}

// The common shapes whose operands are read without a call; the others go
// to general (which runs WithOperands out of line).
template <class TApply, class TGeneral>
[[gnu::always_inline]] inline auto ByShape(const CBinaryExpr& e, CRuntime& rt, TApply apply, TGeneral general) {
    switch (e.shape) {
    case Shape(opLocal, opLiteral): return Both<opLocal, opLiteral>(e, rt, apply);
    case Shape(opLocal, opLocal): return Both<opLocal, opLocal>(e, rt, apply);
    case Shape(opLocal, opGlobal): return Both<opLocal, opGlobal>(e, rt, apply);
    case Shape(opGlobal, opLiteral): return Both<opGlobal, opLiteral>(e, rt, apply);
    case Shape(opGlobal, opLocal): return Both<opGlobal, opLocal>(e, rt, apply);
    case Shape(opGlobal, opGlobal): return Both<opGlobal, opGlobal>(e, rt, apply);
    case Shape(opLiteral, opLocal): return Both<opLiteral, opLocal>(e, rt, apply);
    case Shape(opLiteral, opGlobal): return Both<opLiteral, opGlobal>(e, rt, apply);
    default: break;
    }
    // Conditions (of If, Do and While) read elements without a call too.
    if constexpr (TApply::kElements)
        return ByElementShape(e, rt, apply, general);
    else
        return general();
}

template <EBinaryOp Op>
struct SApply {
    static constexpr bool kElements = false;
    [[gnu::always_inline]] CVariant operator()(const CVariant& a, const CVariant& b) const { return Apply<Op>(a, b); }
};

template <EBinaryOp Op>
struct STruth {
    static constexpr bool kElements = true;
    uint8_t literals;
    [[gnu::always_inline]] bool operator()(const CVariant& a, const CVariant& b) const {
        int c = Compare<Op>(a, b, literals);
        return c != kCompareNull && Holds<Op>(c);
    }
};

template <EBinaryOp Op>
struct SComparison {
    static constexpr bool kElements = false;
    uint8_t literals;
    [[gnu::always_inline]] CVariant operator()(const CVariant& a, const CVariant& b) const {
        int c = Compare<Op>(a, b, literals);
        return c == kCompareNull ? CVariant::Null() : CVariant(Holds<Op>(c));
    }
};

template <EBinaryOp Op>
struct CArithmeticExpr : CBinaryExpr {
    CVariant Eval(CRuntime& rt) const override {
        return ByShape(*this, rt, SApply<Op>(), [&] { return EvalOperands(rt); });
    }
    [[gnu::noinline]] CVariant EvalOperands(CRuntime& rt) const { return WithOperands(*this, rt, SApply<Op>()); }
    bool MayBePureIndex() const override {
        return (Op == EBinaryOp::Add || Op == EBinaryOp::Subtract) && left->MayBePureIndex() &&
               right->MayBePureIndex();
    }
    bool PureIndex(CRuntime& rt, int32_t& index) const override {
        if constexpr (Op == EBinaryOp::Add || Op == EBinaryOp::Subtract) {
            const CVariant* pa = Peek(*left, rt);
            const CVariant* pb = pa ? Peek(*right, rt) : nullptr;
            if (pb && IsIntegral(pa->Deref().Type()) && IsIntegral(pb->Deref().Type())) {
                int64_t r = Op == EBinaryOp::Add ? IntOf(pa->Deref()) + IntOf(pb->Deref())
                                                 : IntOf(pa->Deref()) - IntOf(pb->Deref());
                if (r >= INT32_MIN && r <= INT32_MAX) {
                    index = static_cast<int32_t>(r);
                    return true;
                }
            }
        }
        return false;
    }
    // a(i + 1): whole numbers without a variant in between.
    int32_t Index(CRuntime& rt) const override {
        int32_t index;
        if (PureIndex(rt, index))
            return index;
        return IndexValue(Eval(rt));
    }
};

template <EBinaryOp Op>
struct CComparisonExpr : CBinaryExpr {
    uint8_t Literals() const { return (left->hard ? litLeft : 0) | (right->hard ? litRight : 0); }
    CVariant Eval(CRuntime& rt) const override {
        return ByShape(*this, rt, SComparison<Op>{Literals()}, [&] { return EvalOperands(rt); });
    }
    [[gnu::noinline]] CVariant EvalOperands(CRuntime& rt) const {
        return WithOperands(*this, rt, SComparison<Op>{Literals()});
    }
    bool Truth(CRuntime& rt) const override {
        return ByShape(*this, rt, STruth<Op>{Literals()}, [&] { return TruthOfOperands(rt); });
    }
    [[gnu::noinline]] bool TruthOfOperands(CRuntime& rt) const {
        return WithOperands(*this, rt, STruth<Op>{Literals()});
    }
};

template <EBinaryOp Op>
std::unique_ptr<CBinaryExpr> MakeNode() {
    if constexpr (Op >= EBinaryOp::Equal)
        return std::make_unique<CComparisonExpr<Op>>();
    else
        return std::make_unique<CArithmeticExpr<Op>>();
}

template <EBinaryOp... Ops>
std::unique_ptr<CBinaryExpr> MakeOf(EBinaryOp op) {
    std::unique_ptr<CBinaryExpr> node;
    ((op == Ops ? (node = MakeNode<Ops>(), true) : false) || ...);
    if (!node)
        node = std::make_unique<CBinaryExpr>();
    node->op = op;
    return node;
}

} // namespace

void CBinaryExpr::Resolve() { shape = Shape(OperandOf(*left), OperandOf(*right)); }

std::unique_ptr<CBinaryExpr> CBinaryExpr::Make(EBinaryOp op) {
    return MakeOf<EBinaryOp::Add, EBinaryOp::Subtract, EBinaryOp::Multiply, EBinaryOp::Divide, EBinaryOp::Modulo,
                  EBinaryOp::IntDivide, EBinaryOp::Equal, EBinaryOp::NotEqual, EBinaryOp::Less, EBinaryOp::LessEqual,
                  EBinaryOp::Greater, EBinaryOp::GreaterEqual>(op);
}

namespace {

struct SOperate {
    static constexpr bool kElements = false;
    EBinaryOp op;
    CVariant operator()(const CVariant& a, const CVariant& b) const { return Operate(op, a, b); }
};

} // namespace

CVariant CBinaryExpr::Eval(CRuntime& rt) const { return WithOperands(*this, rt, SOperate{op}); }

CVariant CUnaryExpr::Eval(CRuntime& rt) const {
    CVariant v = operand->Eval(rt);
    if (isNot)
        return LogicalNot(v);
    if (v.Type() == EVarType::Double)
        return CVariant(-v.Double());
    if (v.Type() == EVarType::Long && v.Long() != INT32_MIN)
        return CVariant(-v.Long());
    return Negate(v);
}

CVariant CIsExpr::Eval(CRuntime& rt) const {
    CVariant a = left->Eval(rt), b = right->Eval(rt);
    if (!a.Deref().IsObject() || !b.Deref().IsObject())
        rt.Raise(errObjectRequired);
    return CVariant(a.Deref().Object() == b.Deref().Object());
}

CVariant CNewExpr::Eval(CRuntime& rt) const {
    const CClassDef* cls = this->cls;
    if (!cls) {
        auto it = rt.dynamicClasses.find(Fold(className));
        if (it == rt.dynamicClasses.end()) {
            if (NamesEqual(className, u"RegExp"))
                return NewRegExp();
            rt.Raise(errClassNotDefined);
        }
        cls = it->second;
    }
    auto object = CDispatchPtr::Adopt(new CScriptObject(rt, *cls));
    auto* so = static_cast<CScriptObject*>(object.get());
    for (size_t i = 0; i < cls->fields.size(); ++i) {
        const auto& f = cls->fields[i];
        if (f.constant) {
            so->fields[i] = f.value;
        } else if (f.isArray) {
            so->fields[i] = DeclaredArray(rt, f.bounds);
        }
    }
    if (cls->initialize)
        rt.CallWithValues(*cls->initialize, so, {});
    return CVariant(object.get());
}

CVariant CFailExpr::Eval(CRuntime& rt) const { rt.Raise(number); }

CVariant CMeExpr::Eval(CRuntime& rt) const { return CVariant(static_cast<IDispatch*>(rt.frame->me)); }

} // namespace VBScript
