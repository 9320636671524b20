#pragma once
// Field change handlers. A script names a procedure of its own for a page
// template and a field; the registration outlives the run that made it, and
// when the user changes that field through the list editor the procedure
// runs in a new engine. Template and field names compare without case.

#include "OLEObjects.h"

#include "PointerArray.h"
#include "UnicodeString.h"

extern NObj::CMessage MSG_QW_INVALID_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER;
extern NObj::CMessage MSG_QW_INVALID_FIRST_ARGUMENT_TYPE_OF_SETONCHANEDHANDLER;
extern NObj::CMessage MSG_QW_FUNCTION_DONT_EXISTS;

// One registration, with the names as the script gave them.
class DispReffer {
public:
    NObj::CUnicodeString handler;
    NObj::CUnicodeString templateName;
    NObj::CUnicodeString fieldName;
    int ex = 0; // 1: the handler takes (template name, page number, field name)

    // Runs the handler in the application's active document.
    void Fire() const;
    bool Matches(const NObj::CUnicodeString& templateName, const NObj::CUnicodeString& fieldName) const;
};

// The registrations of the process, in registration order.
class EventManager {
public:
    // Nothing changes when the template and field have one already.
    void AddHandler(const NObj::CUnicodeString& handler, const NObj::CUnicodeString& templateName,
                    const NObj::CUnicodeString& fieldName, int ex);
    void RemoveHandler(const NObj::CUnicodeString& templateName, const NObj::CUnicodeString& fieldName);
    // Fires the first registration of the template and field, if any.
    void FireChangeHandler(const NObj::CUnicodeString& templateName, const NObj::CUnicodeString& fieldName);
    void RemoveAllHandlers();
    // The first registration of the template and field; null when none.
    const DispReffer* Find(const NObj::CUnicodeString& templateName, const NObj::CUnicodeString& fieldName) const;
    int Size() const { return m_handlers.Size(); }

private:
    NObj::CArray<DispReffer> m_handlers;
};

EventManager& GetEventManager();

// What runs a fired registration: the shell's active document. Without one a
// fired handler is an internal error.
using TChangeHandlerHost = void (*)(const DispReffer& handler);
void SetChangeHandlerHost(TChangeHandlerHost host);

namespace ScriptObjects {
// "SetOnChangedHandler" (ex 0) and "SetOnChangedHandlerEx" (ex 1) of the
// document: (handler or Nothing, template name, field name).
void SetOnChangedHandler(TArgs args, int ex);
} // namespace ScriptObjects
