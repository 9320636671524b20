// Execution of statements.

#include "Builtins.h"
#include "Eval.h"

namespace VBScript {

void CAssignStmt::Resolve() {
    bool peek = value->peek != EPeek::None;
    if (!isSet && element && element->indexBase && !element->nameTarget->readOnly && peek)
        kind = EKind::ElementPeek;
    if (isSet || !variable || variable->readOnly)
        return;
    if (variable->peek == EPeek::Local)
        kind = peek ? EKind::LocalPeek : EKind::LocalValue;
    else if (variable->peek == EPeek::Global)
        kind = peek ? EKind::GlobalPeek : EKind::GlobalValue;
}

namespace {

// Let of a plain variable: a plain value read in place is copied, anything
// else goes by Store's checks.
template <bool InPlace, class TSlot>
[[gnu::always_inline]] inline void LetVariable(CRuntime& rt, const CExpr& value, TSlot slotOf) {
    if constexpr (InPlace) {
        if (const CVariant* p = Peek(value, rt); p && !p->Deref().IsObject()) {
            CVariant& slot = slotOf();
            if (!slot.IsArray()) {
                if (&slot != &p->Deref())
                    slot = p->Deref();
                return;
            }
        }
    }
    CVariant v = value.Eval(rt);
    CVariant& slot = slotOf();
    if (v.IsObject() || slot.IsArray())
        Store(rt, slot, std::move(v), false);
    else
        slot = std::move(v);
}

} // namespace

EFlow CAssignStmt::Exec(CRuntime& rt) const {
    switch (kind) {
    case EKind::LocalPeek:
        if (const CVariant* p = PeekDirect(*value, rt); p && rt.Local(variable->slot).AssignPlain(p->Deref()))
            return EFlow::Normal;
        break;
    case EKind::GlobalPeek:
        if (const CVariant* p = PeekDirect(*value, rt);
            p && rt.globals[static_cast<size_t>(variable->slot)].AssignPlain(p->Deref()))
            return EFlow::Normal;
        break;
    case EKind::ElementPeek:
        if (const CVariant* p = PeekDirect(*value, rt))
            if (CVariant* slot = FastElement(*element, rt); slot && slot->AssignPlain(p->Deref()))
                return EFlow::Normal;
        break;
    case EKind::LocalValue:
    case EKind::GlobalValue: return ExecValue(rt);
    case EKind::General: break;
    }
    return ExecGeneral(rt);
}

EFlow CAssignStmt::ExecValue(CRuntime& rt) const {
    if (kind == EKind::LocalValue)
        LetVariable<false>(rt, *value, [&]() -> CVariant& { return rt.Local(variable->slot); });
    else
        LetVariable<false>(rt, *value, [&]() -> CVariant& { return rt.globals[static_cast<size_t>(variable->slot)]; });
    return EFlow::Normal;
}

EFlow CAssignStmt::ExecGeneral(CRuntime& rt) const {
    auto local = [&]() -> CVariant& { return rt.Local(variable->slot); };
    auto global = [&]() -> CVariant& { return rt.globals[static_cast<size_t>(variable->slot)]; };
    switch (kind) {
    case EKind::LocalPeek: LetVariable<true>(rt, *value, local); return EFlow::Normal;
    case EKind::LocalValue: LetVariable<false>(rt, *value, local); return EFlow::Normal;
    case EKind::GlobalPeek: LetVariable<true>(rt, *value, global); return EFlow::Normal;
    case EKind::GlobalValue: LetVariable<false>(rt, *value, global); return EFlow::Normal;
    case EKind::ElementPeek:
        if (const CVariant* p = Peek(*value, rt); p && !p->Deref().IsObject()) {
            if (CVariant* slot = FastElement(*element, rt); slot && !slot->IsArray()) {
                if (slot != &p->Deref())
                    *slot = p->Deref();
                return EFlow::Normal;
            }
        }
        break;
    case EKind::General: break;
    }
    // The common case: a plain variable gets a plain value.
    if (!isSet && variable && !variable->readOnly && variable->peek != EPeek::None) {
        LetVariable<true>(rt, *value, [&]() -> CVariant& { return *StaticSlot(*variable, rt); });
        return EFlow::Normal;
    }
    target->Assign(rt, value->Eval(rt), isSet);
    return EFlow::Normal;
}

EFlow CAppendStmt::Exec(CRuntime& rt) const {
    const auto* value = static_cast<const CConcatExpr*>(this->value.get());
    CVariant* slot = variable->Slot(rt);
    if (!slot || variable->readOnly || !slot->Deref().IsString()) {
        variable->Assign(rt, value->Eval(rt), false);
        return EFlow::Normal;
    }
    // The old text is held while the parts run, so that what they see of the
    // variable does not change; afterwards the variable's text is appended to
    // in place when nobody else shares it.
    CVariant old = slot->Deref();
    std::u16string tail;
    for (size_t i = 1; i < value->parts.size(); ++i) {
        if (const CVariant* p = Peek(*value->parts[i], rt))
            AppendText(tail, *p);
        else
            AppendText(tail, value->parts[i]->Eval(rt));
        CheckTextLength(old.String().size() + tail.size());
    }
    CVariant& now = slot->Deref();
    if (now.SharesText(old) && now.TextRefs() == 2) {
        old.Clear();
        now.MutableString() += tail;
        return EFlow::Normal;
    }
    std::u16string whole = old.String();
    whole += tail;
    Store(rt, now, CVariant(std::move(whole)), false);
    return EFlow::Normal;
}

EFlow CCallStmt::Exec(CRuntime& rt) const {
    if (auto* c = dynamic_cast<const CCallExpr*>(call.get());
        c && c->mode == CCallExpr::EMode::Builtin && (c->nameTarget->builtin->flags & bfNotStatement))
        rt.Raise(errUnsupportedType);
    call->Eval(rt);
    return EFlow::Normal;
}

EFlow CIfStmt::Exec(CRuntime& rt) const {
    for (const auto& [condition, block] : branches) {
        bool truth = false;
        if (Trapped(rt, [&] { truth = condition->Truth(rt); }) || truth)
            return RunBlock(rt, block);
    }
    return RunBlock(rt, elseBlock);
}

namespace {

// A Case value that is a literal decides the comparison's type.
uint8_t Literals(const CExpr& caseValue) { return caseValue.hard ? litRight : litNone; }

} // namespace

EFlow CSelectStmt::Exec(CRuntime& rt) const {
    CVariant value = test->Eval(rt).Deref();
    for (const auto& c : cases) {
        for (const auto& clause : c.clauses) {
            bool match = false;
            switch (clause.kind) {
            case CCaseClause::Value:
                match = CompareValues(value, clause.low->Eval(rt), false, Literals(*clause.low)) == 0;
                break;
            case CCaseClause::Range: {
                int lo = CompareValues(value, clause.low->Eval(rt), false, Literals(*clause.low));
                int hi = CompareValues(value, clause.high->Eval(rt), false, Literals(*clause.high));
                match = lo != kCompareNull && hi != kCompareNull && lo >= 0 && hi <= 0;
                break;
            }
            case CCaseClause::Is:
                match = Condition(Comparison(clause.op, value, clause.low->Eval(rt), Literals(*clause.low)));
                break;
            }
            if (match)
                return rt.ExecBlock(c.body);
        }
    }
    if (hasElse)
        return rt.ExecBlock(elseBlock);
    return EFlow::Normal;
}

EFlow CForStmt::Exec(CRuntime& rt) const {
    auto numeric = [&](CVariant v) {
        v = ValueOf(v);
        if (v.IsNull())
            rt.Raise(errInvalidUseOfNull);
        if (v.IsString())
            return CVariant(ToDouble(v));
        if (v.IsEmpty())
            return CVariant(int16_t(0));
        if (!v.IsNumeric())
            rt.Raise(errTypeMismatch);
        return v;
    };
    CVariant start = numeric(from->Eval(rt));
    CVariant limit = numeric(to->Eval(rt));
    CVariant increment = step ? numeric(step->Eval(rt)) : CVariant(int16_t(1));
    bool down = CompareValues(increment, CVariant(int16_t(0))) < 0;
    variable->Assign(rt, start, false);
    const EBinaryOp within = down ? EBinaryOp::GreaterEqual : EBinaryOp::LessEqual;
    auto* name = static_cast<const CNameExpr*>(variable.get());
    auto stepCounter = [&] {
        if (CVariant* counter = name->readOnly ? nullptr : name->Slot(rt))
            Store(rt, *counter, Operate(EBinaryOp::Add, *counter, increment), false);
        else
            variable->Assign(rt, Operate(EBinaryOp::Add, variable->Eval(rt), increment), false);
    };
    auto runBody = [&](bool& done) {
        EFlow flow = RunBlock(rt, body);
        done = flow != EFlow::Normal;
        if (!done)
            rt.CountStatement(*this);
        return flow == EFlow::ExitFor ? EFlow::Normal : flow;
    };
    bool counting = IsIntegral(start.Type()) && IsIntegral(limit.Type()) && IsIntegral(increment.Type()) &&
                    !name->readOnly && name->Slot(rt);
    if (counting) {
        // Whole numbers count natively while the body leaves the counter alone;
        // the counter widens from Integer to Long as the addition would.
        int64_t count = IntOf(start), last = IntOf(limit), by = IntOf(increment);
        for (;;) {
            if (down ? count < last : count > last)
                return EFlow::Normal;
            bool done;
            EFlow flow = runBody(done);
            if (done)
                return flow;
            CVariant* counter = StaticSlot(*name, rt);
            if (!counter)
                counter = name->Slot(rt);
            if (!counter || !IsIntegral(counter->Type()) || IntOf(*counter) != count) {
                stepCounter();
                break;
            }
            count += by;
            // A whole number holds nothing to release: built over in place.
            bool wide = counter->Type() == EVarType::Long;
            counter->~CVariant();
            new (counter) CVariant(FromInt(count, wide));
            if (!IsIntegral(counter->Type()))
                break;
        }
    }
    for (;;) {
        CVariant current;
        CVariant* counter = name->readOnly ? nullptr : name->Slot(rt);
        if (!counter) {
            current = variable->Eval(rt);
            counter = &current;
        }
        CVariant test;
        if (!FastBinary(within, *counter, limit, test))
            test = BinaryOperation(within, *counter, limit);
        if (!Condition(test))
            return EFlow::Normal;
        bool done;
        EFlow flow = runBody(done);
        if (done)
            return flow;
        stepCounter();
    }
}

EFlow CForEachStmt::Exec(CRuntime& rt) const {
    std::vector<CVariant> items;
    bool trapped = Trapped(rt, [&] {
        CVariant group = collection->Eval(rt).Deref();
        if (group.IsArray()) {
            items = group.Array().Elements();
        } else if (group.IsObject() && group.Object()) {
            if (!group.Object()->GetElements(items))
                rt.Raise(errNotACollection);
        } else {
            rt.Raise(errNotACollection);
        }
    });
    if (trapped) {
        // Resumed at the next statement: the body, once, then Next ends it.
        EFlow flow = rt.ExecBlock(body);
        return flow == EFlow::ExitFor ? EFlow::Normal : flow;
    }
    for (auto& item : items) {
        variable->Assign(rt, item, item.IsObject());
        EFlow flow = rt.ExecBlock(body);
        if (flow == EFlow::ExitFor)
            return EFlow::Normal;
        if (flow != EFlow::Normal)
            return flow;
        rt.CountStatement(*this);
    }
    return EFlow::Normal;
}

EFlow CDoStmt::Exec(CRuntime& rt) const {
    for (;;) {
        bool truth = !until;
        if (condition && testFirst && !Trapped(rt, [&] { truth = condition->Truth(rt); }) && truth == until)
            return EFlow::Normal;
        EFlow flow = rt.ExecBlock(body);
        if (flow == EFlow::ExitDo)
            return EFlow::Normal;
        if (flow != EFlow::Normal)
            return flow;
        rt.CountStatement(*this);
        if (condition && !testFirst && condition->Truth(rt) == until)
            return EFlow::Normal;
    }
}

EFlow CWithStmt::Exec(CRuntime& rt) const {
    CVariant value = object->Eval(rt);
    if (!value.IsObject())
        rt.Raise(errObjectRequired);
    CVariant& slot = holder->Holder(rt);
    CVariant saved = std::move(slot);
    slot = std::move(value);
    struct SRestore {
        CRuntime& rt;
        const CSlotExpr& holder;
        CVariant& saved;
        ~SRestore() { holder.Holder(rt) = std::move(saved); }
    } restore{rt, *holder, saved};
    return rt.ExecBlock(body);
}

EFlow COnErrorStmt::Exec(CRuntime& rt) const {
    rt.frame->resumeNext = resumeNext;
    rt.Err().Clear();
    return EFlow::Normal;
}

namespace {

std::vector<CVariantArray::SBound> Bounds(CRuntime& rt, const CExprList& exprs) {
    std::vector<CVariantArray::SBound> bounds;
    for (const auto& e : exprs) {
        int32_t upper = ToLong(e->Eval(rt));
        if (upper < -1)
            rt.Raise(errSubscriptOutOfRange);
        bounds.push_back({0, upper + 1});
    }
    return bounds;
}

} // namespace

CVariant DeclaredArray(CRuntime& rt, const CExprList& bounds) {
    CVariantArray array(Bounds(rt, bounds));
    if (!bounds.empty())
        array.SetFixed();
    return CVariant(std::move(array));
}

EFlow CDimStmt::Exec(CRuntime& rt) const {
    for (const auto& var : vars) {
        if (!var.isArray) {
            var.name->Declare(rt);
            continue;
        }
        CVariant* slot = var.name->Declare(rt);
        if (!slot || slot->IsArray())
            continue;
        *slot = DeclaredArray(rt, var.bounds);
    }
    return EFlow::Normal;
}

EFlow CReDimStmt::Exec(CRuntime& rt) const {
    for (const auto& var : vars) {
        auto* name = static_cast<const CNameExpr*>(var.target.get());
        CVariant* slot = name->readOnly ? nullptr : name->Declare(rt);
        if (!slot) {
            var.target->Assign(rt, CVariant(), false);
            slot = name->Address(rt);
            if (!slot)
                rt.Raise(errIllegalAssignment);
        }
        auto bounds = Bounds(rt, var.bounds);
        if (slot->IsArray())
            slot->Array().Redim(std::move(bounds), preserve);
        else
            *slot = CVariant(CVariantArray(std::move(bounds)));
    }
    return EFlow::Normal;
}

EFlow CEraseStmt::Exec(CRuntime& rt) const {
    for (const auto& t : targets) {
        auto* name = static_cast<const CNameExpr*>(t.get());
        CVariant* slot = name->Address(rt);
        if (!slot || !slot->IsArray())
            rt.Raise(errTypeMismatch);
        CVariantArray& array = slot->Array();
        if (array.IsLocked())
            rt.Raise(errArrayLocked);
        // A fixed array keeps its shape and loses its values; a dynamic one goes.
        if (array.IsFixed()) {
            for (auto& e : array.Elements())
                e.Clear();
        } else {
            array = CVariantArray();
        }
    }
    return EFlow::Normal;
}

EFlow CConstStmt::Exec(CRuntime& rt) const {
    for (const auto& [name, value] : items)
        if (CVariant* slot = name->Declare(rt))
            *slot = value->Eval(rt);
    return EFlow::Normal;
}


} // namespace VBScript
