#pragma once
// One field seen by a form's script: its name and text, the value set as if
// typed, conversions to a date, a currency amount or a double with the
// script's separators, and the value lists of list-mode fields. A field's
// contents that do not convert are recorded against the field.

#include "OLEObjects.h"

extern NObj::CMessage MSG_QW_INCORRECT_DECIMAL_CONTENT;
extern NObj::CMessage MSG_QW_INVALID_ARGUMENT_TYPE;
extern NObj::CMessage MSG_QW_INVALID_TYPE_ARRAY_ELEMENT;
extern NObj::CError ERR_QW_CHECK_VALUE_MUST_BE_STRING;
extern NObj::CError ERR_QW_INCORRECT_FIELD_VALUE;

class CFormField : public CAutomationObject {
public:
    explicit CFormField(IBlock* block);

    IBlock* Block() const { return m_block; }

private:
    Automation::CVariant value() const;
    // The separator of the conversions: the user's, the field's own, the
    // script's default, the argument, each later one winning.
    NObj::CUnicodeString conversionSeparator(const Automation::CVariant& argument) const;
    // The field's text with every character but "-" and digits made the separator.
    NObj::CUnicodeString numberText(const NObj::CUnicodeString& separator) const;
    // A currency amount or a double; a text that is none is recorded.
    Automation::CVariant toNumber(ScriptObjects::TArgs args, bool currency) const;
    Automation::CVariant toDate(ScriptObjects::TArgs args) const;
    void setCheckValue(ScriptObjects::TArgs args) const;
    // Whether it is a text or number field in list mode.
    bool listInUse() const;
    void attachList(const Automation::CVariant& argument) const;
    Automation::CVariant getList() const;
    Automation::CVariant detachList() const;

    IBlock* m_block;
};
