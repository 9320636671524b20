#pragma once
// The script object model: the base of every script object, the document
// ("Form") with its page and field collections, the script-wide default
// formats and the shared treatment of the members' arguments.
//
// Members report problems in two ways. A misused argument raises a check
// exception, which ends the running procedure and is shown by the runner;
// a problem with the form's contents is recorded in the form's error list
// and the script goes on.

#include "FormError.h"

#include <Automation/Dispatch.h>
#include <Automation/Variant.h>

#include "Messages.h"
#include "UnicodeString.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

class CFormFile;
class IBlock;
class ILayout;

extern NObj::CError ERR_QW_PROPERTY_IS_READONLY;
extern NObj::CError ERR_QW_INVALID_INDEX;
extern NObj::CError ERR_QW_INVALID_NAME;
extern NObj::CError ERR_QW_DEFAULT_DATE_FORMAT_NOT_INITIALIZED;
extern NObj::CError ERR_QW_DEFAULT_DECIMAL_FORMAT_NOT_INITIALIZED;
extern NObj::CError ERR_QW_INCORRECT_METHOD_PARAMETER;
extern NObj::CError ERR_QW_INVALID_PARAMETER_VALUE;
extern NObj::CError ERR_QW_INVALID_DATA_TYPE;
extern NObj::CError ERR_QW_INVALID_ARRAY_DIMENSIONS;
extern NObj::CError ERR_QW_INVALID_ARRAY_ELEMENT_TYPE;
extern NObj::CError ERR_QW_INVALID_OBJECT_TYPE;
extern NObj::CError ERR_QW_UNKNOWN_ERROR_LEVEL;
extern NObj::CError ERR_QW_UNKNOWN_DATE_FORMAT;
extern NObj::CError ERR_QW_UNKNOWN_YEAR_FORMAT;
extern NObj::CError ERR_QW_INCORRECT_DATE_SEPARATOR_LENGHT;

namespace ScriptObjects {

using Automation::CVariant;
using TArgs = std::span<CVariant>;

// Raises the check exception of the error; the running procedure ends.
[[noreturn]] void Raise(const NObj::CError& error, const NObj::CUnicodeString& p0 = NObj::CUnicodeString());
// Appends an error of the level, with the field's position when one is given,
// to the running script's form.
void Record(const NObj::CUnicodeString& message, const IBlock* field = nullptr, int level = CFormError::Error);

std::u16string Text(const NObj::CUnicodeString& text);
NObj::CUnicodeString Text(const std::u16string& text);

// The argument as given, or a missing one when the call passed fewer.
const CVariant& Arg(TArgs args, size_t i);
// A missing optional argument arrives as an error value.
bool IsMissing(const CVariant& value);
// Typed parameters take what converts; a missing one is a wrong count.
int32_t LongArg(TArgs args, size_t i);
NObj::CUnicodeString StringArg(TArgs args, size_t i);

} // namespace ScriptObjects

// The base of every script object. The engine finds members by name without
// case; each object is born with one reference.
class CAutomationObject : public Automation::CDispatchObject {
public:
    // The script object of this model behind a dispatch interface; null for
    // any other object.
    static CAutomationObject* FromDispatch(Automation::IDispatch* object);

    // A foundation exception raised by a member leaves it as an automation
    // error of this code with the exception's text: it must not cross the
    // engine's frames, some of which may not throw (a Class_Terminate runs
    // as an object goes). No On Error traps it; the run reports the text.
    static constexpr int32_t kRaisedByScriptObject = int32_t(0x8004FF01u);
    void Invoke(int32_t dispid, uint32_t kind, std::span<Automation::CVariant> args,
                Automation::CVariant* result) override;

protected:
    CAutomationObject() = default;
    // A method of at most maxArgs arguments; a write raises
    // ERR_QW_PROPERTY_IS_READONLY.
    void DefineMethod(std::u16string name, int32_t dispid, size_t maxArgs,
                      std::function<Automation::CVariant(ScriptObjects::TArgs)> method);
    // A property without arguments whose writing raises ERR_QW_PROPERTY_IS_READONLY.
    void DefineReadOnly(std::u16string name, int32_t dispid, std::function<Automation::CVariant()> getter);
};

// The formats a script sets for every later run, of any form, until it sets
// them again; the decimal separator is emptied after each check, named
// procedure run and change handler. An empty separator means not set.
struct CScriptDefaults {
    int dateType = 0;   // day-month-year
    int yearLength = 4;
    NObj::CUnicodeString dateSeparator;
    NObj::CUnicodeString decimalSeparator;
};
CScriptDefaults& ScriptDefaults();
// Stores the text without checks.
void ResetDefaultDecimalSeparator(const NObj::CUnicodeString& text);
// The first character of the user's decimal separator.
NObj::CUnicodeString UserDecimalSeparator();

// The optional format arguments: a missing one takes the default, which must
// be set; a given one must be of the type and in range.
int ResolveDateType(const Automation::CVariant& value);
NObj::CUnicodeString ResolveDateSeparator(const Automation::CVariant& value);
int ResolveYearLength(const Automation::CVariant& value);
NObj::CUnicodeString ResolveDecimalSeparator(const Automation::CVariant& value);

// Where a field block stands in the running script's form: the first document
// page whose layout holds it and its index there. {-1, -1}, after an internal
// error, for a block found nowhere.
CFieldRef FindFieldReference(const IBlock* block);

// The named item "Form".
class CFormDocument : public CAutomationObject {
public:
    CFormDocument();
};

// Document pages, each with its layout and page-template name.
class CFormPages : public CAutomationObject {
public:
    CFormPages(std::vector<ILayout*> layouts, std::vector<NObj::CUnicodeString> templateNames);

private:
    std::vector<ILayout*> m_layouts;
    std::vector<NObj::CUnicodeString> m_templateNames;
};

class CFormPage : public CAutomationObject {
public:
    CFormPage(ILayout* layout, const NObj::CUnicodeString& templateName);

private:
    ILayout* m_layout;
    NObj::CUnicodeString m_templateName;
};

// A page's fields in its order; a radio group stands for its checkmarks.
class CFormFields : public CAutomationObject {
public:
    explicit CFormFields(ILayout* layout);

private:
    std::vector<IBlock*> m_fields;
};

// A new object with its one reference handed to the script.
template <class T, class... A>
Automation::CVariant NewScriptObject(A&&... arguments)
{
    const Automation::CDispatchPtr object = Automation::CDispatchPtr::Adopt(new T(std::forward<A>(arguments)...));
    return Automation::CVariant(object.get());
}
