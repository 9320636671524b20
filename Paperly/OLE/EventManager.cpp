/*
 * Ties a script procedure to a template and field name pair, and passes the matching registration
 * to an installed callback when a change of that field is fired. SetOnChangedHandler takes the
 * script's arguments, records problems on the form instead of raising them, and then edits the
 * single EventManager that GetEventManager returns. Firing goes from FireChangeHandler through
 * Find and DispReffer::Fire to the callback, so SetChangeHandlerHost has to be called before a
 * registered handler can run.
 */
#include "EventManager.h"

#include "VBScriptRunner.h"

#include <Automation/Conversion.h>

#include "Exceptions.h"

using Automation::CVariant;
using Automation::EVarType;
using NObj::CUnicodeString;
using namespace ScriptObjects;

NObj::CMessage MSG_QW_INVALID_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER(
    u"MSG_QW_INVALID_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER", 0);
NObj::CMessage MSG_QW_INVALID_FIRST_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER(
    u"MSG_QW_INVALID_FIRST_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER", 0);
NObj::CMessage MSG_QW_FUNCTION_DONT_EXISTS(u"MSG_QW_FUNCTION_DONT_EXISTS", 1);

namespace {

// Null until SetChangeHandlerHost stores a callback; Fire tests it before calling.
TChangeHandlerHost changeHandlerHost = nullptr;

bool SameName(const CUnicodeString& a, const CUnicodeString& b)
{
    // MakeUpper changes a string in place, so both names are copied first and the stored spelling
    // stays as the script gave it.
    CUnicodeString upperA = a, upperB = b;
    upperA.MakeUpper();
    upperB.MakeUpper();
    return upperA == upperB;
}

} // namespace

// ---------------------------------------------------------------- registrations

bool DispReffer::Matches(const CUnicodeString& otherTemplate, const CUnicodeString& otherField) const
{
    return SameName(templateName, otherTemplate) && SameName(fieldName, otherField);
}

void DispReffer::Fire() const
{
    if (NOBJ_ASSERT(changeHandlerHost != nullptr))
        changeHandlerHost(*this);
}

void EventManager::AddHandler(const CUnicodeString& handler, const CUnicodeString& templateName,
                              const CUnicodeString& fieldName, int ex)
{
    // Keeps at most one record for a pair: after "Invoice"/"Total", a call with "INVOICE"/"total"
    // changes nothing. To replace a handler, a caller must remove the old one first.
    if (Find(templateName, fieldName))
        return;
    DispReffer record;
    record.handler = handler;
    record.templateName = templateName;
    record.fieldName = fieldName;
    record.ex = ex;
    m_handlers.Add(record);
}

void EventManager::RemoveHandler(const CUnicodeString& templateName, const CUnicodeString& fieldName)
{
    for (int i = 0; i < m_handlers.Size(); ++i)
        if (m_handlers[i].Matches(templateName, fieldName)) {
            // One deletion is enough because AddHandler refuses a second record for a pair, and
            // returning at once avoids going on with an index into a changed array.
            m_handlers.DeleteAt(i);
            return;
        }
}

void EventManager::FireChangeHandler(const CUnicodeString& templateName, const CUnicodeString& fieldName)
{
    // A copy: the handler may register again while it runs.
    if (const DispReffer* record = Find(templateName, fieldName)) {
        const DispReffer fired = *record;
        fired.Fire();
    }
}

void EventManager::RemoveAllHandlers()
{
    m_handlers.DeleteAll();
}

// The result points into m_handlers, so it holds only until the next addition or removal; copy the
// record if script code may run in between.
const DispReffer* EventManager::Find(const CUnicodeString& templateName, const CUnicodeString& fieldName) const
{
    for (const DispReffer& record : m_handlers)
        if (record.Matches(templateName, fieldName))
            return &record;
    return nullptr;
}

EventManager& GetEventManager()
{
    static EventManager manager;
    return manager;
}

void SetChangeHandlerHost(TChangeHandlerHost host)
{
    changeHandlerHost = host;
}

// ---------------------------------------------------------------- the document's members

namespace {

// A value whose payload is nothing: no text, no number, no object.
bool IsNullOrZero(const CVariant& value)
{
    // A left-out argument arrives as an Error value and therefore counts as nothing too. A Long 0
    // and an empty string give true, while 5 and "A" give false.
    switch (value.Type()) {
    case EVarType::Empty:
    case EVarType::Null:
    case EVarType::Error: return true;
    case EVarType::String: return value.String().empty();
    case EVarType::Object: return value.Object() == nullptr;
    case EVarType::Array: return false;
    default: return value.IsNumeric() && Automation::ToDouble(value) == 0;
    }
}

void RecordArgumentType()
{
    Record(MSG_QW_INVALID_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER.UnicodeStr());
}

} // namespace

namespace ScriptObjects {

void SetOnChangedHandler(TArgs args, int ex)
{
    const CVariant& handler = Arg(args, 0);
    const CVariant& templateName = Arg(args, 1);
    const CVariant& fieldName = Arg(args, 2);
    const bool namesGiven = templateName.IsString() && fieldName.IsString();
    // Nothing is an object value, so it is told from a procedure name by type. The empty template
    // name is tested before namesGiven: "" gets the message of its own, while 5 gets the general
    // type message.
    if (handler.IsObject()) {
        // Nothing: the registration goes.
        if (IsNullOrZero(templateName))
            Record(MSG_QW_INVALID_FIRST_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER.UnicodeStr());
        else if (namesGiven)
            GetEventManager().RemoveHandler(Text(templateName.String()), Text(fieldName.String()));
        else
            RecordArgumentType();
        return;
    }
    if (!handler.IsString() || !namesGiven) {
        RecordArgumentType();
        return;
    }
    CVBScriptRunner* runner = CurrentRunner();
    if (!NOBJ_ASSERT(runner != nullptr && CurrentEngine() != nullptr))
        return;
    const CUnicodeString name = Text(handler.String());
    // The name is looked up before the old registration is touched, so an unknown procedure leaves
    // the earlier handler in force.
    if (!runner->FunctionExists(name)) {
        Record(MSG_QW_FUNCTION_DONT_EXISTS.SubstParam(name));
        return;
    }
    // A new registration replaces the old one.
    EventManager& manager = GetEventManager();
    manager.RemoveHandler(Text(templateName.String()), Text(fieldName.String()));
    manager.AddHandler(name, Text(templateName.String()), Text(fieldName.String()), ex);
}

} // namespace ScriptObjects
