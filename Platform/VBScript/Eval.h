#pragma once
// What the evaluator's files share: arithmetic on plain numbers without the
// general rules, storing into variables and array elements.

#include "Runtime.h"

#include <Automation/Conversion.h>
#include <Automation/Errors.h>
#include <Automation/Operators.h>

#include <vector>

namespace VBScript {

using namespace Automation;

extern const CExprList kNoArgs;
extern const char16_t kRuntimeSource[];
extern const char16_t kCompilationSource[];

inline bool IsIntegral(EVarType t) { return t == EVarType::Integer || t == EVarType::Long; }
inline int64_t IntOf(const CVariant& v) { return v.Type() == EVarType::Integer ? v.Integer() : v.Long(); }

// A whole number as Integer, or Long when wide or out of Integer's range.
inline CVariant FromInt(int64_t value, bool wide) {
    if (!wide && value >= -32768 && value <= 32767)
        return CVariant(static_cast<int16_t>(value));
    if (value >= INT32_MIN && value <= INT32_MAX)
        return CVariant(static_cast<int32_t>(value));
    return CVariant(static_cast<double>(value));
}

// Integer and Double arithmetic without the general rules, same results;
// false when the general rules must decide.
bool FastBinary(EBinaryOp op, const CVariant& a, const CVariant& b, CVariant& out);
CVariant Operate(EBinaryOp op, const CVariant& a, const CVariant& b);

// Let and Set into a variable or element, with their checks.
void Store(CRuntime& rt, CVariant& slot, CVariant value, bool isSet);
CScriptObject* ScriptObjectOf(const CVariant& v);

// An index as a whole number; Integer and Long without conversion.
inline int32_t IndexValue(const CVariant& value) {
    const CVariant& v = value.Deref();
    if (v.Type() == EVarType::Integer)
        return v.Integer();
    if (v.Type() == EVarType::Long)
        return v.Long();
    return ToLong(v);
}
inline int32_t IndexOf(CRuntime& rt, const CExpr& e) {
    if (const CVariant* p = Peek(e, rt))
        return IndexValue(*p);
    return e.Index(rt);
}
std::vector<int32_t> Indexes(CRuntime& rt, const CExprList& args);
// The element of the array in holder. The indexes are evaluated first, as
// they may change what holder holds.
CVariant& Element(CRuntime& rt, CVariant& holder, const CExprList& args);
// Applies an argument list to a value: an array's element, an object's
// default member, or the value itself when there are no arguments.
CVariant ApplyArguments(CRuntime& rt, const CVariant& value, std::span<CVariant> args);
// Evaluates an argument list (omitted arguments as missing).
void EvalInto(CRuntime& rt, const CExprList& args, std::vector<CVariant>& values);

// The array Dim declares: fixed with its upper bounds, dynamic without.
CVariant DeclaredArray(CRuntime& rt, const CExprList& bounds);

// Appends a part of a concatenation; false for Null, which adds nothing.
bool AppendText(std::u16string& text, const CVariant& part);

// Runs a statement's own expression. Under On Error Resume Next an error
// goes to Err and the result is true: the statement then goes on into its
// first block, as the platform's engine resumes at the next statement.
template <class TBody>
bool Trapped(CRuntime& rt, TBody body) {
    if (!rt.frame->resumeNext) {
        body();
        return false;
    }
    try {
        body();
        return false;
    } catch (const CAutomationException& e) {
        rt.TrapError(e.Code(), e.Description(), e.Source());
    } catch (CScriptError& e) {
        if (e.fatal)
            throw;
        rt.TrapError(e.error.code, e.error.description, e.error.source);
    }
    return true;
}

// Releases the locks taken while arguments were bound.
struct SLockScope {
    explicit SLockScope(CRuntime& r) : rt(r), locks(r.locks.size()) {}
    ~SLockScope() {
        while (rt.locks.size() > locks) {
            rt.locks.back()->Unlock();
            rt.locks.pop_back();
        }
    }
    CRuntime& rt;
    size_t locks;
};

} // namespace VBScript
