// The running engine: blocks, procedure calls and members of objects.

#include "Eval.h"

#include <algorithm>
#include <cmath>

#include <pthread.h>

namespace VBScript {

const CExprList kNoArgs;
const char16_t kRuntimeSource[] = u"Microsoft VBScript runtime error";
const char16_t kCompilationSource[] = u"Microsoft VBScript compilation error";

bool FastBinary(EBinaryOp op, const CVariant& a, const CVariant& b, CVariant& out) {
    EVarType ta = a.Type(), tb = b.Type();
    if (IsIntegral(ta) && IsIntegral(tb)) {
        int64_t x = IntOf(a), y = IntOf(b);
        bool wide = ta == EVarType::Long || tb == EVarType::Long;
        switch (op) {
        case EBinaryOp::Add: out = FromInt(x + y, wide); return true;
        case EBinaryOp::Subtract: out = FromInt(x - y, wide); return true;
        case EBinaryOp::Multiply: out = FromInt(x * y, wide); return true;
        case EBinaryOp::Modulo:
            if (y == 0)
                return false;
            out = FromInt(x % y, wide);
            return true;
        case EBinaryOp::IntDivide:
            if (y == 0)
                return false;
            out = FromInt(x / y, wide);
            return true;
        case EBinaryOp::Divide:
            if (y == 0)
                return false;
            out = CVariant(static_cast<double>(x) / static_cast<double>(y));
            return true;
        case EBinaryOp::Equal: out = CVariant(x == y); return true;
        case EBinaryOp::NotEqual: out = CVariant(x != y); return true;
        case EBinaryOp::Less: out = CVariant(x < y); return true;
        case EBinaryOp::LessEqual: out = CVariant(x <= y); return true;
        case EBinaryOp::Greater: out = CVariant(x > y); return true;
        case EBinaryOp::GreaterEqual: out = CVariant(x >= y); return true;
        default: return false;
        }
    }
    bool da = ta == EVarType::Double, db = tb == EVarType::Double;
    if ((da || IsIntegral(ta)) && (db || IsIntegral(tb)) && (da || db)) {
        double x = da ? a.Double() : static_cast<double>(IntOf(a));
        double y = db ? b.Double() : static_cast<double>(IntOf(b));
        double r;
        switch (op) {
        case EBinaryOp::Add: r = x + y; break;
        case EBinaryOp::Subtract: r = x - y; break;
        case EBinaryOp::Multiply: r = x * y; break;
        case EBinaryOp::Divide:
            if (y == 0)
                return false;
            r = x / y;
            break;
        case EBinaryOp::Equal: out = CVariant(x == y); return true;
        case EBinaryOp::NotEqual: out = CVariant(x != y); return true;
        case EBinaryOp::Less: out = CVariant(x < y); return true;
        case EBinaryOp::LessEqual: out = CVariant(x <= y); return true;
        case EBinaryOp::Greater: out = CVariant(x > y); return true;
        case EBinaryOp::GreaterEqual: out = CVariant(x >= y); return true;
        default: return false;
        }
        if (!std::isfinite(r))
            return false;
        out = CVariant(r);
        return true;
    }
    return false;
}

CVariant Operate(EBinaryOp op, const CVariant& a, const CVariant& b) {
    CVariant out;
    if (FastBinary(op, a, b, out))
        return out;
    return BinaryOperation(op, a, b);
}

bool Condition(const CVariant& value) {
    const CVariant& v = value.Deref();
    if (v.Type() == EVarType::Boolean)
        return v.Boolean();
    if (v.IsNull())
        return false;
    return ToBoolean(v);
}

void Store(CRuntime& rt, CVariant& slot, CVariant value, bool isSet) {
    if (isSet) {
        if (!value.IsObject())
            rt.Raise(errObjectRequired);
    } else if (value.IsObject()) {
        value = ValueOf(value);
    }
    if (slot.IsArray() && slot.Array().IsLocked())
        rt.Raise(errArrayLocked);
    slot = std::move(value);
}

CScriptObject* ScriptObjectOf(const CVariant& v) {
    return v.IsObject() ? dynamic_cast<CScriptObject*>(v.Object()) : nullptr;
}

std::vector<int32_t> Indexes(CRuntime& rt, const CExprList& args) {
    std::vector<int32_t> indexes;
    indexes.reserve(args.size());
    for (const auto& a : args) {
        if (!a)
            rt.Raise(errSubscriptOutOfRange);
        indexes.push_back(IndexOf(rt, *a));
    }
    return indexes;
}

CVariant& Element(CRuntime& rt, CVariant& holder, const CExprList& args) {
    if (args.size() == 1 && args[0]) {
        int32_t i = IndexOf(rt, *args[0]);
        if (!holder.IsArray())
            rt.Raise(errTypeMismatch);
        return holder.Array().At1(i);
    }
    auto indexes = Indexes(rt, args);
    if (!holder.IsArray())
        rt.Raise(errTypeMismatch);
    return holder.Array().At(indexes);
}

CVariant ApplyArguments(CRuntime& rt, const CVariant& value, std::span<CVariant> args) {
    const CVariant& v = value.Deref();
    if (v.IsArray()) {
        if (args.empty())
            return v;
        std::vector<int32_t> indexes;
        indexes.reserve(args.size());
        for (auto& a : args) {
            if (a.IsMissing())
                rt.Raise(errSubscriptOutOfRange);
            indexes.push_back(IndexValue(a));
        }
        return v.Array().At(indexes);
    }
    if (v.IsObject()) {
        if (!v.Object())
            rt.Raise(errObjectVariableNotSet);
        return rt.CallDefault(v, args);
    }
    if (args.empty())
        return v;
    rt.Raise(errTypeMismatch);
}

void EvalInto(CRuntime& rt, const CExprList& args, std::vector<CVariant>& values) {
    values.reserve(values.size() + args.size());
    for (const auto& a : args) {
        if (!a)
            values.push_back(CVariant::Missing());
        else
            values.push_back(a->Eval(rt).Deref());
    }
}

namespace {

// Slots of one call: small frames live on the C++ stack. The arguments are
// built in place, then the other slots start Empty.
class CLocals {
public:
    explicit CLocals(int count) : m_capacity(static_cast<size_t>(count)) {
        m_data = m_capacity <= kInline ? reinterpret_cast<CVariant*>(m_inline)
                                       : static_cast<CVariant*>(::operator new(m_capacity * sizeof(CVariant)));
    }
    // The slots go first to last, those of a large frame last to first: the
    // order in which scripts see the Class_Terminate of what they held.
    ~CLocals() {
        if (m_capacity <= kInline) {
            for (size_t i = 0; i < m_count; ++i)
                m_data[i].~CVariant();
            return;
        }
        for (size_t i = m_count; i-- > 0;)
            m_data[i].~CVariant();
        ::operator delete(m_data);
    }
    CLocals(const CLocals&) = delete;
    CLocals& operator=(const CLocals&) = delete;
    // The slot to build next; Built counts it once it holds a value.
    CVariant* Next() { return m_data + m_count; }
    void Built() { ++m_count; }
    CVariant* Fill() {
        for (; m_count < m_capacity; ++m_count)
            new (m_data + m_count) CVariant();
        return m_data;
    }

private:
    static constexpr size_t kInline = 8;
    size_t m_capacity;
    size_t m_count = 0;
    alignas(CVariant) unsigned char m_inline[kInline * sizeof(CVariant)];
    CVariant* m_data;
};

[[gnu::always_inline]] inline CVariant Enter(CRuntime& rt, const CProcedure& proc, CScriptObject* me,
                                              CLocals& slots) {
    CVariant* locals = slots.Fill();
    CFrame frame{locals, me, &proc, false, nullptr, nullptr};
    CDispatchPtr keep(me);
    SFrameScope scope(rt, frame);
    rt.ExecBlock(proc.body);
    if (proc.resultSlot >= 0)
        return std::move(locals[proc.resultSlot].Deref());
    return CVariant();
}

// Builds the argument slots of a call.
template <bool Planned>
[[gnu::always_inline]] inline void BindArguments(CRuntime& rt, const CProcedure& proc, const CExprList& args,
                                                 const EPass* passing, CLocals& locals) {
    for (size_t i = 0; i < args.size(); ++i) {
        const CExpr* arg = args[i].get();
        CVariant* slot = locals.Next();
        switch (Planned ? passing[i] : EPass::General) {
        case EPass::Variable:
            new (slot) CVariant(CVariant::RefTo(StaticSlot(*arg, rt)));
            break;
        case EPass::Offset:
        case EPass::General:
            if (!arg)
                rt.Raise(errWrongArgCount);
            if (proc.params[i].byRef) {
                if (CVariant* target = arg->Address(rt)) {
                    new (slot) CVariant(CVariant::RefTo(target));
                    break;
                }
            }
            [[fallthrough]];
        case EPass::Value:
            new (slot) CVariant(arg->Eval(rt));
            if (slot->IsReference()) [[unlikely]] {
                CVariant value = slot->Deref();
                *slot = std::move(value);
            }
            break;
        }
        locals.Built();
    }
}

} // namespace

namespace {

// Room kept free at the end of the stack for the deepest expression, the
// built-ins and the host's objects a call may reach.
constexpr size_t kStackReserve = size_t(1) << 20;

// The lowest address a call may use on this thread's stack, or null when
// the system does not tell.
const char* StackFloor() {
    thread_local const char* floor = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return static_cast<const char*>(nullptr);
        void* low = nullptr;
        size_t size = 0;
        int rc = pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
        if (rc != 0)
            return static_cast<const char*>(nullptr);
        return static_cast<const char*>(low) + std::min(kStackReserve, size / 4);
    }();
    return floor;
}

} // namespace

bool StackIsShort() {
    const char* floor = StackFloor();
    return floor && static_cast<const char*>(__builtin_frame_address(0)) < floor;
}

void SetErrorPosition(SScriptError& error, const CNode& at) {
    error.line = at.line;
    error.column = at.column;
}

CRuntime::CRuntime(IScriptSite& s, SEngineSettings st) : site(s), settings(st) {
    err = CDispatchPtr::Adopt(new CErrObject());
    self = std::make_shared<CRuntime*>(this);
    frame = &globalFrame;
}

CRuntime::~CRuntime() {
    // Objects still held by the script end with it, their Class_Terminate
    // run as the engine closes.
    budget = static_cast<int64_t>(settings.statementBudget);
    frame = &globalFrame;
    ReleaseGlobals();
    *self = nullptr;
}

void CRuntime::ReleaseGlobals() {
    // One by one, in place: a Class_Terminate may read the others.
    RunPendingTerminations();
    for (auto& g : globals) {
        CVariant value = std::move(g);
    }
    for (auto& [name, g] : dynamicGlobals) {
        CVariant value = std::move(g);
    }
    RunPendingTerminations();
}

void CRuntime::Raise(int32_t number) { ThrowScriptError(number); }

void CRuntime::BudgetExhausted(const CNode& at) {
    budget = 0;
    CScriptError e;
    e.error.code = ScriptErrorCode(errStatementBudget);
    e.error.description = ScriptErrorText(errStatementBudget);
    e.error.source = kRuntimeSource;
    SetErrorPosition(e.error, at);
    e.fatal = true;
    throw e;
}

void CRuntime::TrapError(int32_t code, const std::u16string& description, const std::u16string& source) {
    Err().Set(ScriptErrorNumber(code), description, source.empty() ? std::u16string(kRuntimeSource) : source);
    RunPendingTerminations();
}

EFlow CRuntime::ExecBlock(const CBlock& block) { return RunBlock(*this, block); }

void CRuntime::Recover(const CStmt& stmt) {
    // Out of ExecBlock's loop, so that the loop keeps little state.
    try {
        throw;
    } catch (const CAutomationException& e) {
        if (!frame->resumeNext) {
            CScriptError se;
            se.error = {e.Code(), e.Description(), e.Source().empty() ? std::u16string(kRuntimeSource) : e.Source(),
                        stmt.line, stmt.column};
            throw se;
        }
        TrapError(e.Code(), e.Description(), e.Source());
    } catch (CScriptError& e) {
        if (e.error.line < 0)
            SetErrorPosition(e.error, stmt);
        if (e.fatal || !frame->resumeNext)
            throw;
        TrapError(e.error.code, e.error.description, e.error.source);
    }
}

CVariant CRuntime::Call(const CProcedure& called, CScriptObject* me, const CExprList& args) {
    const CProcedure& proc = Current(called);
    if (args.size() != proc.params.size())
        Raise(errWrongArgCount);
    CLocals locals(proc.slotCount);
    SLockScope lockScope(*this);
    BindArguments<false>(*this, proc, args, nullptr, locals);
    return Enter(*this, proc, me, locals);
}

namespace {

// A planned call with a frame of N slots, its loops unrolled.
template <size_t N>
CVariant CallFixed(CRuntime& rt, const CCallExpr& call) {
    const CProcedure& proc = *call.callee;
    const CExprList& args = call.args;
    const EPass* passing = call.passing.data();
    struct SSlots {
        alignas(CVariant) unsigned char bytes[N * sizeof(CVariant)];
        CVariant* data() { return reinterpret_cast<CVariant*>(bytes); }
        SSlots() {
            for (size_t i = 0; i < N; ++i)
                new (data() + i) CVariant();
        }
        ~SSlots() {
            for (size_t i = 0; i < N; ++i)
                data()[i].~CVariant();
        }
    } slots;
    CVariant* locals = slots.data();
    const PExpr* arg = args.data();
    // Each value is built over its Empty slot, which has nothing to release.
    for (size_t i = 0, n = args.size(); i < n; ++i) {
        switch (passing[i]) {
        case EPass::Variable: new (locals + i) CVariant(CVariant::RefTo(StaticSlot(*arg[i], rt))); continue;
        case EPass::Offset: {
            // v + k of whole numbers, as the operator gives it.
            const auto& sum = call.offsets[i];
            const CVariant& v = *StaticSlot(*sum.base, rt);
            if (IsIntegral(v.Type())) {
                new (locals + i) CVariant(FromInt(IntOf(v) + sum.delta, sum.wide || v.Type() == EVarType::Long));
                continue;
            }
            [[fallthrough]];
        }
        default: {
            // An error while the value is built leaves the slot Empty again.
            try {
                new (locals + i) CVariant(arg[i]->Eval(rt));
            } catch (...) {
                new (locals + i) CVariant();
                throw;
            }
            if (locals[i].IsReference()) [[unlikely]] {
                CVariant value = locals[i].Deref();
                locals[i] = std::move(value);
            }
        }
        }
    }
    CFrame frame{locals, nullptr, &proc, false, nullptr, nullptr};
    SFrameScope scope(rt, frame);
    if (const CAssignStmt* let = proc.soleResult) {
        // Name = value: the value is the result, unless the Let has to
        // convert it. Counted and its errors placed as RunBlock does.
        rt.CountStatement(*let);
        try {
            CVariant value = let->value->Eval(rt);
            if (!value.IsObject() && !value.IsReference())
                return value;
            Store(rt, locals[proc.resultSlot], value.Deref(), false);
        } catch (...) {
            rt.Recover(*let);
        }
        return std::move(locals[proc.resultSlot].Deref());
    }
    RunBlock(rt, proc.body);
    if (proc.resultSlot >= 0)
        return std::move(locals[proc.resultSlot].Deref());
    return CVariant();
}

} // namespace

// A call of the script's own procedure builds its frame right here: one
// level of C++ frames less for each level of script calls.
CVariant CCallExpr::Eval(CRuntime& rt) const {
    if (!planned || !rt.replaced.empty())
        return EvalElement(rt);
    switch (calleeSlots) {
    case 1: return CallFixed<1>(rt, *this);
    case 2: return CallFixed<2>(rt, *this);
    case 3: return CallFixed<3>(rt, *this);
    case 4: return CallFixed<4>(rt, *this);
    default: return rt.CallPlanned(*callee, args, passing.data());
    }
}

CVariant CRuntime::CallPlanned(const CProcedure& proc, const CExprList& args, const EPass* passing) {
    CLocals locals(proc.slotCount);
    BindArguments<true>(*this, proc, args, passing, locals);
    return Enter(*this, proc, nullptr, locals);
}

CVariant CRuntime::CallWithValues(const CProcedure& called, CScriptObject* me, std::span<CVariant> args) {
    const CProcedure& proc = Current(called);
    if (args.size() != proc.params.size())
        Raise(errWrongArgCount);
    CLocals locals(proc.slotCount);
    for (auto& arg : args) {
        if (arg.IsMissing())
            Raise(errWrongArgCount);
        new (locals.Next()) CVariant(arg.Deref());
        locals.Built();
    }
    return Enter(*this, proc, me, locals);
}

std::vector<CVariant> CRuntime::EvalArgs(const CExprList& args) {
    std::vector<CVariant> values;
    EvalInto(*this, args, values);
    return values;
}

void CRuntime::InvokeHost(IDispatch* object, int32_t dispid, uint32_t kind, std::span<CVariant> args,
                          CVariant* result) {
    if (dynamic_cast<CEngineObject*>(object)) {
        object->Invoke(dispid, kind, args, result);
        return;
    }
    try {
        object->Invoke(dispid, kind, args, result);
    } catch (const CAutomationException& e) {
        CScriptError se;
        se.error = {e.Code(), e.Description(), e.Source(), -1, -1};
        se.fatal = true;
        throw se;
    }
}

CVariant CRuntime::CallDefault(const CVariant& object, std::span<CVariant> args) {
    CVariant holder = object.Deref();
    if (!holder.Object())
        Raise(errObjectVariableNotSet);
    CVariant result;
    InvokeHost(holder.Object(), kDispidValue, ikMethod | ikPropertyGet, args, &result);
    return result;
}

CVariant CRuntime::GetMember(const CVariant& objectValue, const std::u16string& name, const CExprList* args) {
    CVariant object = objectValue.Deref();
    if (!object.IsObject() || !object.Object())
        Raise(errObjectRequired);
    if (CScriptObject* so = ScriptObjectOf(object)) {
        const auto* m = so->cls.Find(Fold(name));
        if (!m || (!m->isPublic && frame->me != so))
            Raise(errNoSuchMember);
        const CExprList& a = args ? *args : kNoArgs;
        if (m->field >= 0) {
            CVariant& field = so->fields[static_cast<size_t>(m->field)];
            if (a.empty())
                return field;
            if (field.IsArray())
                return Element(*this, field, a);
            std::vector<CVariant> values;
            EvalInto(*this, a, values);
            return ApplyArguments(*this, field, values);
        }
        if (m->get)
            return Call(*m->get, so, a);
        if (m->method)
            return Call(*m->method, so, a);
        Raise(errNoSuchMember);
    }
    IDispatch* d = object.Object();
    int32_t id = d->GetIdOfName(name);
    if (id == kDispidUnknown)
        Raise(errNoSuchMember);
    std::vector<CVariant> values;
    if (args)
        EvalInto(*this, *args, values);
    CVariant result;
    InvokeHost(d, id, ikMethod | ikPropertyGet, values, &result);
    return result;
}

void CRuntime::PutMember(const CVariant& objectValue, const std::u16string& name, const CExprList* args, CVariant value,
                         bool isSet) {
    CVariant object = objectValue.Deref();
    if (!object.IsObject() || !object.Object())
        Raise(errObjectRequired);
    if (CScriptObject* so = ScriptObjectOf(object)) {
        const auto* m = so->cls.Find(Fold(name));
        if (!m || (!m->isPublic && frame->me != so))
            Raise(errNoSuchMember);
        const CExprList& a = args ? *args : kNoArgs;
        if (m->field >= 0) {
            if (so->cls.fields[static_cast<size_t>(m->field)].constant)
                Raise(errIllegalAssignment);
            CVariant& field = so->fields[static_cast<size_t>(m->field)];
            if (a.empty()) {
                Store(*this, field, std::move(value), isSet);
                return;
            }
            if (!field.IsArray())
                Raise(errTypeMismatch);
            Store(*this, Element(*this, field, a), std::move(value), isSet);
            return;
        }
        // A property without the Let (or Set) asked for, or a method, takes
        // no assignment: an invalid property assignment.
        const CProcedure* setter = isSet ? m->set : m->let;
        if (!setter)
            Raise(errWrongArgCount);
        auto values = EvalArgs(a);
        if (!isSet && value.IsObject())
            value = ValueOf(value);
        values.push_back(std::move(value));
        CallWithValues(*setter, so, values);
        return;
    }
    IDispatch* d = object.Object();
    int32_t id = d->GetIdOfName(name);
    if (id == kDispidUnknown)
        Raise(errNoSuchMember);
    std::vector<CVariant> values;
    if (args)
        EvalInto(*this, *args, values);
    if (isSet && !value.IsObject())
        Raise(errObjectRequired);
    values.push_back(std::move(value));
    InvokeHost(d, id, isSet ? ikPropertyPutRef : ikPropertyPut, values, nullptr);
}

CVariant* CRuntime::FindDynamic(const std::u16string& name) {
    std::u16string folded = Fold(name);
    if (TNamedValues* locals = DynamicLocals(false))
        if (auto it = locals->find(folded); it != locals->end())
            return &it->second;
    if (auto it = dynamicGlobals.find(folded); it != dynamicGlobals.end())
        return &it->second;
    if (auto it = namedItems.find(folded); it != namedItems.end())
        return &it->second;
    if (auto it = constants.find(folded); it != constants.end())
        return &it->second;
    if (auto it = program->globalIndex.find(folded); it != program->globalIndex.end())
        return &globals[static_cast<size_t>(it->second)];
    return nullptr;
}

} // namespace VBScript
