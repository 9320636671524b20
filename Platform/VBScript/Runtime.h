#pragma once
// The state of one engine while it runs: globals, frames, the Err object.

#include "Ast.h"

#include <VBScript/ScriptEngine.h>

#include <Automation/Conversion.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <optional>

#include <memory>
#include <unordered_map>
#include <vector>

namespace VBScript {

using Automation::CDispatchPtr;
using Automation::EVarType;
using Automation::IDispatch;

// A run-time error on its way out of the script. Host errors are never
// trapped by On Error Resume Next.
struct CScriptError {
    SScriptError error;
    bool fatal = false;  // a host object's error or the budget: never trapped
};

// Base of the objects the engine itself implements; errors they raise are
// the engine's own and can be trapped.
class CEngineObject : public Automation::CDispatchObject {};

class CErrObject : public CEngineObject {
public:
    CErrObject();
    // An error trapped by On Error Resume Next. The help file and context
    // are those Err.Raise gave for the same number, else none.
    void Set(int32_t number, std::u16string description, std::u16string source);
    void Clear();
    int32_t Number() const { return m_number; }

private:
    int32_t m_number = 0;
    std::u16string m_description;
    std::u16string m_source;
    std::u16string m_helpFile;
    int32_t m_helpContext = 0;
    // What the last Err.Raise gave, until its error is trapped.
    int32_t m_raisedNumber = 0;
    std::u16string m_raisedHelpFile;
    int32_t m_raisedHelpContext = 0;
};

class CScriptObject;

using TNamedValues = std::unordered_map<std::u16string, CVariant>;  // folded names

struct CFrame {
    CVariant* locals = nullptr;
    CScriptObject* me = nullptr;
    const CProcedure* procedure = nullptr;
    bool resumeNext = false;
    // The frame whose variables code run by Execute shares, and the
    // variables that code made in a procedure.
    CFrame* scope = nullptr;
    std::unique_ptr<TNamedValues> dynamicLocals;
};

class CRuntime {
public:
    CRuntime(IScriptSite& site, SEngineSettings settings);
    ~CRuntime();

    IScriptSite& site;
    SEngineSettings settings;
    std::shared_ptr<const CProgram> program;
    std::vector<CVariant> globals;
    TNamedValues namedItems;
    TNamedValues constants;
    TNamedValues dynamicGlobals;
    // What Execute and ExecuteGlobal added, and the code that holds it.
    std::unordered_map<std::u16string, const CProcedure*> dynamicProcedures;
    std::unordered_map<std::u16string, const CClassDef*> dynamicClasses;
    // Procedures of the program that dynamic code defined again, and what
    // replaces each; calls look here only when there is any.
    std::unordered_map<const CProcedure*, const CProcedure*> replaced;
    const CProcedure& Current(const CProcedure& proc) const {
        if (replaced.empty()) [[likely]]
            return proc;
        auto it = replaced.find(&proc);
        return it == replaced.end() ? proc : *it->second;
    }
    std::vector<std::shared_ptr<const CProgram>> fragments;
    CDispatchPtr err;
    CFrame* frame = nullptr;
    CFrame globalFrame;
    int64_t budget = 0;
    // The generator of Rnd: 24 bits, started as the platform starts it.
    uint32_t randomSeed = 0x50000;
    int depth = 0;
    // Lets script objects that outlive the engine refuse calls.
    std::shared_ptr<CRuntime*> self;
    // The locale a script chose with SetLocale, and the host's, which comes
    // back when a run or call ends.
    std::optional<Automation::SLocale> scriptLocale;
    std::optional<Automation::SLocale> hostLocale;
    // Objects whose Class_Terminate waits for the unwinding to end.
    std::vector<CScriptObject*> pendingTerminations;
    void RunPendingTerminations();
    // Records an error trapped by On Error Resume Next in Err.
    void TrapError(int32_t code, const std::u16string& description, const std::u16string& source);
    // Empties the script's variables, running the Class_Terminate of what
    // they held.
    void ReleaseGlobals();
    // Arrays locked while their elements are passed by reference.
    std::vector<Automation::CVariantArray*> locks;

    CErrObject& Err() { return *static_cast<CErrObject*>(err.get()); }

    CVariant& Local(int slot) { return frame->locals[slot].Deref(); }
    // The procedure frame code runs in (Execute's code runs in its caller's).
    CFrame& ScopeFrame() { return frame->scope ? *frame->scope : *frame; }
    // The variables Execute made in the running procedure (made on demand);
    // null at the global level.
    TNamedValues* DynamicLocals(bool create);
    // A variable a name creates where it is first used: in the running
    // procedure for code run by Execute there, else at the global level.
    CVariant& CreateDynamic(const std::u16string& foldedName);

    // Runs a block: counts the budget and traps errors under Resume Next.
    EFlow ExecBlock(const CBlock& block);
    // In a handler of an error of the statement: traps it under Resume Next
    // (and returns), else passes it on as a script error.
    [[gnu::noinline, gnu::cold]] void Recover(const CStmt& stmt);
    void CountStatement(const CNode& at) {
        if (--budget < 0)
            BudgetExhausted(at);
    }
    [[noreturn]] void BudgetExhausted(const CNode& at);

    // Calls a procedure with argument expressions (by-reference ones bound
    // to their variables) or with values.
    CVariant Call(const CProcedure& proc, CScriptObject* me, const CExprList& args);
    // A global procedure called with as many arguments as it has parameters,
    // each passed as planned, none General (CCallExpr::Eval builds small
    // frames itself).
    CVariant CallPlanned(const CProcedure& proc, const CExprList& args, const EPass* passing);
    CVariant CallWithValues(const CProcedure& proc, CScriptObject* me, std::span<CVariant> args);

    // Members of objects by name: script objects directly, others by dispatch.
    CVariant GetMember(const CVariant& object, const std::u16string& name, const CExprList* args);
    void PutMember(const CVariant& object, const std::u16string& name, const CExprList* args, CVariant value,
                   bool isSet);
    // The default member of an object called with arguments.
    CVariant CallDefault(const CVariant& object, std::span<CVariant> args);
    void InvokeHost(IDispatch* object, int32_t dispid, uint32_t kind, std::span<CVariant> args, CVariant* result);

    std::vector<CVariant> EvalArgs(const CExprList& args);
    // A name the compiler could not bind: named items, constants, globals
    // made at run time.
    CVariant* FindDynamic(const std::u16string& name);

    [[noreturn]] void Raise(int32_t number);

    // Compiles and runs dynamic code in the current scope (Execute), at the
    // global level (ExecuteGlobal) or evaluates it (Eval).
    enum class EDynamic { Execute, ExecuteGlobal, Eval };
    CVariant RunDynamic(const std::u16string& text, EDynamic mode);
    // The host's names, which the compiler must not take for variables.
    std::vector<std::u16string> HostNames() const;
    const CProcedure* FindDynamicProcedure(const std::u16string& name) const;
};

class CScriptObject : public CEngineObject {
public:
    CScriptObject(CRuntime& rt, const CClassDef& cls);
    ~CScriptObject() override;
    const CClassDef& cls;
    std::vector<CVariant> fields;
    std::shared_ptr<CRuntime*> runtime;

    int32_t GetIdOfName(std::u16string_view name) override;
    void Invoke(int32_t dispid, uint32_t kind, std::span<CVariant> args, CVariant* result) override;
    // Runs Class_Terminate now (errors in it are dropped) and lets go.
    void Terminate();

protected:
    // Class_Terminate runs once, when the last reference goes; while an
    // error unwinds the stack it waits for the next statement.
    bool OnLastRelease() noexcept override;

private:
    bool m_terminated = false;
};

// Whether the thread's stack has too little room left for another call
// (and what the host may do inside it).
bool StackIsShort();

// Enters a frame for one call, within the nesting limit and the stack.
struct SFrameScope {
    SFrameScope(CRuntime& r, CFrame& f) : rt(r), saved(r.frame) {
        // The stack is looked at every few levels: fewer than the reserve
        // at its end could hold.
        if (++rt.depth > rt.settings.maxCallDepth || ((rt.depth & 7) == 0 && StackIsShort())) {
            --rt.depth;
            rt.Raise(Automation::errOutOfStack);
        }
        rt.frame = &f;
    }
    ~SFrameScope() {
        rt.frame = saved;
        --rt.depth;
    }
    CRuntime& rt;
    CFrame* saved;
};

// ExecBlock's loop, for the hot callers to have in line. The statements run
// outside the handler's code; after an error trapped by On Error Resume
// Next they go on with the next one.
[[gnu::always_inline]] inline EFlow RunBlock(CRuntime& rt, const CBlock& block) {
    const PStmt* next = block.data();
    const PStmt* end = next + block.size();
    while (next != end) {
        try {
            for (; next != end; ++next) {
                rt.CountStatement(**next);
                EFlow flow = (*next)->Exec(rt);
                if (flow != EFlow::Normal)
                    return flow;
            }
        } catch (...) {
            rt.Recover(**next);
            ++next;
        }
    }
    return EFlow::Normal;
}

// Places an error at the statement (or token) where it happened.
void SetErrorPosition(SScriptError& error, const CNode& at);

// The variable of an expression that names one statically (a Local, Global
// or Field peek), or null.
[[gnu::always_inline]] inline CVariant* StaticSlot(const CExpr& e, CRuntime& rt) {
    if (e.peek == EPeek::Global)
        return &rt.globals[static_cast<size_t>(e.slot)];
    if (e.peek == EPeek::Local)
        return &rt.Local(e.slot);
    if (e.peek == EPeek::Field)
        return &rt.frame->me->fields[static_cast<size_t>(e.slot)];
    return nullptr;
}

// The element of a call with an index of the simple form (see indexBase),
// or null when the general path must decide.
[[gnu::always_inline]] inline CVariant* FastElement(const CCallExpr& call, CRuntime& rt) {
    // A static slot is never a reference: a procedure's own are followed
    // by Local, the others never hold one.
    CVariant& base = *StaticSlot(*call.nameTarget, rt);
    if (!base.IsArray())
        return nullptr;
    const CExpr& at = *call.indexBase;
    const CVariant& index = at.peek == EPeek::Literal ? static_cast<const CLiteral&>(at).value : *StaticSlot(at, rt);
    EVarType type = index.Type();
    if (type != EVarType::Integer && type != EVarType::Long)
        return nullptr;
    return base.Array().Find1((type == EVarType::Integer ? index.Integer() : index.Long()) + call.indexDelta);
}

// The value of a side-effect-free expression in place, without a call of
// any kind: literals, variables and array elements found by FastElement;
// else null.
[[gnu::always_inline]] inline const CVariant* PeekDirect(const CExpr& e, CRuntime& rt) {
    switch (e.peek) {
    case EPeek::Literal: return &static_cast<const CLiteral&>(e).value;
    case EPeek::Local: return &rt.Local(e.slot);
    case EPeek::Global: return &rt.globals[static_cast<size_t>(e.slot)];
    case EPeek::Field: return &rt.frame->me->fields[static_cast<size_t>(e.slot)];
    case EPeek::Element: {
        const auto& call = static_cast<const CCallExpr&>(e);
        return call.indexBase ? FastElement(call, rt) : nullptr;
    }
    default: return nullptr;
    }
}

// The value of a side-effect-free expression in place, or null: literals,
// variables and array elements without a virtual call.
[[gnu::always_inline]] inline const CVariant* Peek(const CExpr& e, CRuntime& rt) {
    if (const CVariant* p = PeekDirect(e, rt))
        return p;
    return e.peek == EPeek::Element ? static_cast<const CCallExpr&>(e).PeekElement(rt) : nullptr;
}

// The truth of a condition; Null counts as false.
bool Condition(const CVariant& v);

} // namespace VBScript
