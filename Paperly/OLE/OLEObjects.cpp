/*
 * Holds the base class of the script objects, the helpers they share, and the objects that lead
 * from a document to its fields. A script goes from CFormDocument through CFormPages, CFormPage
 * and CFormFields to a single field, each step creating a new object. Member calls pass through
 * CAutomationObject::Invoke, which turns library exceptions into automation errors. The default
 * date and decimal formats live in one shared CScriptDefaults, which the document's methods set
 * and the resolvers read. Work on pages and errors needs a current form.
 */
#include "OLEObjects.h"

#include "EventManager.h"
#include "FieldObject.h"
#include "ScriptFormatting.h"
#include "VBScriptRunner.h"

#include "FormCheckmarkBlock.h"
#include "FormFile.h"
#include "QwMessages.h"

#include <Automation/Conversion.h>
#include <Automation/Errors.h>

#include "Exceptions.h"
#include "SystemSeam.h"

using Automation::CVariant;
using NObj::CUnicodeString;
using namespace ScriptObjects;

NObj::CError ERR_QW_PROPERTY_IS_READONLY(u"ERR_QW_PROPERTY_IS_READONLY", 0);
NObj::CError ERR_QW_INVALID_INDEX(u"ERR_QW_INVALID_INDEX", 0);
NObj::CError ERR_QW_INVALID_NAME(u"ERR_QW_INVALID_NAME", 0);
NObj::CError ERR_QW_DEFAULT_DATE_FORMAT_NOT_INITIALIZED(u"ERR_QW_DEFAULT_DATE_FORMAT_NOT_INITIALIZED", 0);
NObj::CError ERR_QW_DEFAULT_DECIMAL_FORMAT_NOT_INITIALIZED(u"ERR_QW_DEFAULT_DECIMAL_FORMAT_NOT_INITIALIZED", 0);
NObj::CError ERR_QW_INCORRECT_METHOD_PARAMETER(u"ERR_QW_INCORRECT_METHOD_PARAMETER", 0);
NObj::CError ERR_QW_INVALID_PARAMETER_VALUE(u"ERR_QW_INVALID_PARAMETER_VALUE", 0);
NObj::CError ERR_QW_INVALID_DATA_TYPE(u"ERR_QW_INVALID_DATA_TYPE", 0);
NObj::CError ERR_QW_INVALID_ARRAY_DIMENSIONS(u"ERR_QW_INVALID_ARRAY_DIMENSIONS", 0);
NObj::CError ERR_QW_INVALID_ARRAY_ELEMENT_TYPE(u"ERR_QW_INVALID_ARRAY_ELEMENT_TYPE", 0);
NObj::CError ERR_QW_INVALID_OBJECT_TYPE(u"ERR_QW_INVALID_OBJECT_TYPE", 0);
NObj::CError ERR_QW_UNKNOWN_ERROR_LEVEL(u"ERR_QW_UNKNOWN_ERROR_LEVEL", 0);
NObj::CError ERR_QW_UNKNOWN_DATE_FORMAT(u"ERR_QW_UNKNOWN_DATE_FORMAT", 0);
NObj::CError ERR_QW_UNKNOWN_YEAR_FORMAT(u"ERR_QW_UNKNOWN_YEAR_FORMAT", 0);
NObj::CError ERR_QW_INCORRECT_DATE_SEPARATOR_LENGHT(u"ERR_QW_INCORRECT_DATE_SEPARATOR_LENGHT", 0);

// ---------------------------------------------------------------- shared helpers

namespace ScriptObjects {

// Never returns normally: either the library raises the check or the throw below does. Callers
// rely on this and put no return after it.
void Raise(const NObj::CError& error, const CUnicodeString& p0)
{
    NObj::GenerateCheck(error, p0.Ptr());
    // Reached only where the library shows checks instead of raising them.
    throw new NObj::CCheckException(error, p0, CUnicodeString(), CUnicodeString());
}

namespace {

CFormFile& Form()
{
    CFormFile* form = CurrentForm();
    NOBJ_PRESUME(form != nullptr);
    return *form;
}

} // namespace

// Adds an entry to the form's errors and returns, so unlike Raise it lets the script run on.
// Without a field the entry carries no field reference.
void Record(const CUnicodeString& message, const IBlock* field, int level)
{
    CFormError error;
    error.level = level;
    error.message = message;
    if (field)
        error.fields.Add(FindFieldReference(field));
    Form().AddError(error);
}

std::u16string Text(const CUnicodeString& text)
{
    // The length is passed explicitly, so the copy does not stop at a zero character inside the
    // text.
    return std::u16string(text.Ptr(), size_t(text.Length()));
}

CUnicodeString Text(const std::u16string& text)
{
    return CUnicodeString(text.c_str(), int(text.size()));
}

const CVariant& Arg(TArgs args, size_t i)
{
    // Static so that a reference can be returned for an index past the end. Callers can thus ask
    // for optional arguments without checking the count first.
    static const CVariant missing = CVariant::Missing();
    return i < args.size() ? args[i] : missing;
}

bool IsMissing(const CVariant& value)
{
    // Any Error value counts as missing, not only the one Arg supplies.
    return value.Type() == Automation::EVarType::Error;
}

int32_t LongArg(TArgs args, size_t i)
{
    // A missing argument is an argument-count error, while a present one of another type is
    // converted. StringArg works the same way.
    const CVariant& value = Arg(args, i);
    if (IsMissing(value))
        Automation::ThrowScriptError(Automation::errWrongArgCount);
    return Automation::ToLong(value);
}

CUnicodeString StringArg(TArgs args, size_t i)
{
    const CVariant& value = Arg(args, i);
    if (IsMissing(value))
        Automation::ThrowScriptError(Automation::errWrongArgCount);
    return Text(Automation::ToString(value));
}

} // namespace ScriptObjects

// ---------------------------------------------------------------- the base

CAutomationObject* CAutomationObject::FromDispatch(Automation::IDispatch* object)
{
    // Gives null for a null pointer and for objects of foreign classes; SetError depends on this
    // to reject them.
    return dynamic_cast<CAutomationObject*>(object);
}

void CAutomationObject::Invoke(int32_t dispid, uint32_t kind, TArgs args, CVariant* result)
{
    try {
        CDispatchObject::Invoke(dispid, kind, args, result);
    } catch (NObj::CException* e) {
        // The message is copied before Delete, after which the exception can no longer be read.
        // Automation errors thrown by the members themselves are not caught here and go on
        // unchanged.
        const CUnicodeString text = e->GetMessageText();
        e->Delete();
        throw Automation::CAutomationException(kRaisedByScriptObject, Text(text));
    }
}

void CAutomationObject::DefineMethod(std::u16string name, int32_t dispid, size_t maxArgs,
                                     std::function<CVariant(TArgs)> method)
{
    DefineMember(std::move(name), dispid,
                 [maxArgs, method = std::move(method)](uint32_t kind, TArgs args, CVariant* result) {
                     if (kind & (Automation::ikPropertyPut | Automation::ikPropertyPutRef))
                         Automation::ThrowScriptError(Automation::errNoSuchMember);
                     // Only too many arguments are refused here. With fewer, the method runs and
                     // decides through Arg, LongArg or StringArg whether the rest were optional.
                     if (args.size() > maxArgs)
                         Automation::ThrowScriptError(Automation::errWrongArgCount);
                     // The method runs even when the caller wants no result, because it may be
                     // called for its effect alone.
                     CVariant value = method(args);
                     if (result)
                         *result = std::move(value);
                 });
}

// Assignment raises a check error of its own here, whereas DefineMethod answers it with "no such
// member".
void CAutomationObject::DefineReadOnly(std::u16string name, int32_t dispid, std::function<CVariant()> getter)
{
    DefineMember(std::move(name), dispid, [getter = std::move(getter)](uint32_t kind, TArgs args, CVariant* result) {
        if (kind & (Automation::ikPropertyPut | Automation::ikPropertyPutRef))
            Raise(ERR_QW_PROPERTY_IS_READONLY);
        if (!args.empty())
            Automation::ThrowScriptError(Automation::errWrongArgCount);
        CVariant value = getter();
        if (result)
            *result = std::move(value);
    });
}

// ---------------------------------------------------------------- default formats and resolvers

CScriptDefaults& ScriptDefaults()
{
    static CScriptDefaults defaults;
    return defaults;
}

// The text is stored unchecked. Readers use the default only if it is exactly one character long,
// so an empty text switches it off.
void ResetDefaultDecimalSeparator(const CUnicodeString& text)
{
    ScriptDefaults().decimalSeparator = text;
}

CUnicodeString UserDecimalSeparator()
{
    const char16_t separator = NObj::SystemSeam::LocaleDefaults().decimalSeparator;
    return CUnicodeString(&separator, 1);
}

namespace {

void RequireDefaultDateFormat()
{
    // The separator stands for the whole date format: SetDefaultDateFormat stores the type, year
    // length and separator together, so one character here means the other two were set as well.
    if (ScriptDefaults().dateSeparator.Length() != 1)
        Raise(ERR_QW_DEFAULT_DATE_FORMAT_NOT_INITIALIZED);
}

CUnicodeString OneCharacter(const CVariant& value)
{
    // A value that is not a string raises the parameter error, while "" or "--" raises the value
    // error. No conversion is tried.
    if (value.Type() != Automation::EVarType::String)
        Raise(ERR_QW_INCORRECT_METHOD_PARAMETER);
    if (value.String().size() != 1)
        Raise(ERR_QW_INVALID_PARAMETER_VALUE);
    return Text(value.String());
}

} // namespace

int ResolveDateType(const CVariant& value)
{
    // The default is needed only when the argument is left out, so a script that passes its date
    // type each time never has to set one.
    if (IsMissing(value)) {
        RequireDefaultDateFormat();
        return ScriptDefaults().dateType;
    }
    // A date type is a Long: the model's constants are.
    if (value.Type() != Automation::EVarType::Long)
        Raise(ERR_QW_INCORRECT_METHOD_PARAMETER);
    // The four types 0 to 3 are accepted, the same range SetDefaultDateFormat allows.
    if (value.Long() < 0 || value.Long() > 3)
        Raise(ERR_QW_INVALID_PARAMETER_VALUE);
    return value.Long();
}

CUnicodeString ResolveDateSeparator(const CVariant& value)
{
    if (IsMissing(value)) {
        RequireDefaultDateFormat();
        return ScriptDefaults().dateSeparator;
    }
    return OneCharacter(value);
}

int ResolveYearLength(const CVariant& value)
{
    if (IsMissing(value)) {
        RequireDefaultDateFormat();
        return ScriptDefaults().yearLength;
    }
    int32_t number = 0;
    // Both integer types are accepted here, while ResolveDateType takes only a Long.
    if (value.Type() == Automation::EVarType::Integer)
        number = value.Integer();
    else if (value.Type() == Automation::EVarType::Long)
        number = value.Long();
    else
        Raise(ERR_QW_INCORRECT_METHOD_PARAMETER);
    // Only the low byte counts: 4 gives 4, and so does 260, which is 256 + 4.
    const int length = number & 0xFF;
    if (length != 2 && length != 4)
        Raise(ERR_QW_INVALID_PARAMETER_VALUE);
    return length;
}

CUnicodeString ResolveDecimalSeparator(const CVariant& value)
{
    if (IsMissing(value)) {
        // Raises when no default is set. CFormField avoids this by calling only with an argument
        // present.
        if (ScriptDefaults().decimalSeparator.Length() != 1)
            Raise(ERR_QW_DEFAULT_DECIMAL_FORMAT_NOT_INITIALIZED);
        return ScriptDefaults().decimalSeparator;
    }
    return OneCharacter(value);
}

// Turns a block pointer into a page position and the block's position in that page's layout, both
// from 0, by searching the pages in order. A block found on no page trips the assertion and gives
// -1 for both.
CFieldRef FindFieldReference(const IBlock* block)
{
    const CFormFile& form = Form();
    const CDocumentPages& pages = form.GetDocumentPages();
    for (int p = 0; p < pages.Size(); ++p) {
        const int index = pages[p].GetLayout()->GetBlocks()->IndexOf(block);
        if (index >= 0)
            return CFieldRef{p, index};
    }
    NOBJ_ASSERT(!"a field of the running script's form");
    return CFieldRef{-1, -1};
}

// ---------------------------------------------------------------- the document

namespace {

// Pages whose template name, lower-cased, is name; every page for none.
CVariant CollectPages(const CUnicodeString* name)
{
    // Only the template's name is lower-cased here, so the caller must pass a lower-case name, as
    // GetPagesForTemplate does. If no page matches, the script gets a collection with Count 0, not
    // an error.
    const CFormFile& form = Form();
    std::vector<ILayout*> layouts;
    std::vector<CUnicodeString> names;
    for (const CDocumentPage& page : form.GetDocumentPages()) {
        const CUnicodeString& templateName = form.GetPageDefs()[page.GetPageDefIndex()].GetName();
        if (name) {
            CUnicodeString lower = templateName;
            lower.MakeLower();
            if (!(lower == *name))
                continue;
        }
        // The two vectors grow together, so one index means the same page in both;
        // CFormPages::Item relies on it. The name is stored in its original case.
        layouts.push_back(page.GetLayout());
        names.push_back(templateName);
    }
    return NewScriptObject<CFormPages>(std::move(layouts), std::move(names));
}

CVariant SetError(TArgs args)
{
    // Filled in step by step and added to the form only at the end, so an argument that raises
    // leaves no partial error behind. The script passes the message, then the fields, then the
    // level.
    CFormError error;
    error.message = StringArg(args, 0);
    const CVariant& level = Arg(args, 2).Deref();
    // Without a level, the one a new CFormError starts with is kept.
    if (!IsMissing(level)) {
        error.level = Automation::ToLong(level);
        if (error.level < CFormError::Warning || error.level > CFormError::CriticalError)
            Raise(ERR_QW_UNKNOWN_ERROR_LEVEL);
    }
    const CVariant& fields = Arg(args, 1).Deref();
    if (!IsMissing(fields)) {
        if (!fields.IsArray())
            Raise(ERR_QW_INVALID_DATA_TYPE);
        const Automation::CVariantArray& array = fields.Array();
        if (array.Dimensions() != 1)
            Raise(ERR_QW_INVALID_ARRAY_DIMENSIONS);
        // An array with no elements is allowed and gives an error tied to no field; a single
        // unsuitable element makes the whole call fail.
        for (const CVariant& element : array.Elements()) {
            if (!element.IsObject())
                Raise(ERR_QW_INVALID_ARRAY_ELEMENT_TYPE);
            // Nothing passes the object test above but ends up null here, and so does a script
            // object that is not a field, such as a page.
            const auto* field = dynamic_cast<CFormField*>(CAutomationObject::FromDispatch(element.Object()));
            if (!field)
                Raise(ERR_QW_INVALID_OBJECT_TYPE);
            error.fields.Add(FindFieldReference(field->Block()));
        }
    }
    Form().AddError(error);
    return CVariant();
}

CVariant SetDefaultDateFormat(TArgs args)
{
    const int32_t dateType = LongArg(args, 0);
    const int32_t yearLength = LongArg(args, 1);
    const CUnicodeString separator = StringArg(args, 2);
    // The three checks come before the first store, so the defaults change together or not at all.
    if (dateType < 0 || dateType > 3)
        Raise(ERR_QW_UNKNOWN_DATE_FORMAT);
    // Only two and four digits can be written.
    if (yearLength != 2 && yearLength != 4)
        Raise(ERR_QW_UNKNOWN_YEAR_FORMAT);
    if (separator.Length() != 1)
        Raise(ERR_QW_INCORRECT_DATE_SEPARATOR_LENGHT);
    CScriptDefaults& defaults = ScriptDefaults();
    defaults.dateType = dateType;
    defaults.yearLength = yearLength;
    defaults.dateSeparator = separator;
    return CVariant();
}

CVariant SetDefaultDecimalSeparator(TArgs args)
{
    const CUnicodeString separator = StringArg(args, 0);
    if (separator.Length() != 1)
        Raise(ERR_QW_INCORRECT_DECIMAL_SEPARATOR_LENGHT);
    ScriptDefaults().decimalSeparator = separator;
    return CVariant();
}

} // namespace

CFormDocument::CFormDocument()
{
    DefineReadOnly(u"IDString", 41, [] { return CVariant(Text(Form().GetFormDefId())); });
    DefineMethod(u"GetPagesForTemplate", 42, 1, [](TArgs args) {
        CUnicodeString name = StringArg(args, 0);
        name.MakeLower();
        return CollectPages(&name);
    });
    DefineMethod(u"SetError", 43, 3, SetError);
    DefineReadOnly(u"Pages", 44, [] { return CollectPages(nullptr); });
    DefineMethod(u"SetDefaultDateFormat", 45, 3, SetDefaultDateFormat);
    DefineMethod(u"SetDefaultDecimalSeparator", 46, 1, SetDefaultDecimalSeparator);
    DefineMethod(u"FormatDate", 47, 4, FormatDate);
    DefineMethod(u"FormatDecimal", 48, 2, FormatDecimal);
    // This and SetOnChangedHandlerEx share one function and differ only in the ex value stored
    // with the registration.
    DefineMethod(u"SetOnChangedHandler", 49, 3, [](TArgs args) {
        SetOnChangedHandler(args, 0);
        return CVariant();
    });
    // Bound to the same function as FormatDecimal, so the two names behave alike.
    DefineMethod(u"FormatCurrency", 100, 2, FormatDecimal);
    DefineMethod(u"FormatNumeric", 101, 2, FormatNumeric);
    DefineMethod(u"SetOnChangedHandlerEx", 102, 3, [](TArgs args) {
        SetOnChangedHandler(args, 1);
        return CVariant();
    });
}

// ---------------------------------------------------------------- pages and fields

namespace {

// An index from 1 to count, else ERR_QW_INVALID_INDEX; the position from 0.
size_t ItemIndex(TArgs args, size_t count)
{
    // Scripts count from 1 here, unlike in the export instructions: with three items, 1 gives
    // position 0 and 3 gives 2, while 0 and 4 raise.
    const int32_t index = LongArg(args, 0);
    if (index < 1 || size_t(index) > count)
        Raise(ERR_QW_INVALID_INDEX);
    return size_t(index - 1);
}

} // namespace

// The pages are fixed when the collection is made. The layouts are held as plain pointers, so they
// must outlive it.
CFormPages::CFormPages(std::vector<ILayout*> layouts, std::vector<CUnicodeString> templateNames)
    : m_layouts(std::move(layouts)), m_templateNames(std::move(templateNames))
{
    DefineReadOnly(u"Count", 31, [this] { return CVariant(int32_t(m_layouts.size())); });
    DefineMethod(u"Item", 32, 1, [this](TArgs args) {
        const size_t i = ItemIndex(args, m_layouts.size());
        return NewScriptObject<CFormPage>(m_layouts[i], m_templateNames[i]);
    });
}

CFormPage::CFormPage(ILayout* layout, const CUnicodeString& templateName)
    : m_layout(layout), m_templateName(templateName)
{
    // Each read builds a new collection from the layout's blocks as they are at that moment.
    DefineReadOnly(u"Fields", 21, [this] { return NewScriptObject<CFormFields>(m_layout); });
    DefineReadOnly(u"TemplateName", 22, [this] { return CVariant(Text(m_templateName)); });
}

CFormFields::CFormFields(ILayout* layout)
{
    IBlocks* blocks = layout->GetBlocks();
    for (int i = 0; i < blocks->Size(); ++i) {
        IBlock* block = blocks->GetAt(i);
        const auto* checkmark = dynamic_cast<IFormCheckmarkBlock*>(block);
        // Checkmarks in a radio group are left out, and the numbering closes up: for a text block,
        // a grouped checkmark and a number block, Count is 2 and Item(2) is the number block.
        if (block->GetKind() == BLOCK_CHECKMARK && checkmark && checkmark->GetRadioGroup())
            continue;
        m_fields.push_back(block);
    }
    DefineReadOnly(u"Count", 11, [this] { return CVariant(int32_t(m_fields.size())); });
    // Every call wraps the block in a new object, so two calls with one index give separate
    // objects working on the same field.
    DefineMethod(u"Item", 12, 1,
        [this](TArgs args) { return NewScriptObject<CFormField>(m_fields[ItemIndex(args, m_fields.size())]); });
    DefineMethod(u"ItemByName", 13, 1, [this](TArgs args) {
        CUnicodeString name = StringArg(args, 0);
        name.MakeLower();
        // Names compare without case, and if several fields share a name the first in layout order
        // is returned.
        for (IBlock* field : m_fields) {
            CUnicodeString own = field->GetName();
            own.MakeLower();
            if (own == name)
                return NewScriptObject<CFormField>(field);
        }
        // Reached only when no name matched; Raise does not return, so the lambda needs no value
        // here.
        Raise(ERR_QW_INVALID_NAME);
    });
}
