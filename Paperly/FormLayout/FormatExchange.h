#pragma once
// The exchange of the selected fields' common properties with the controls
// of the field property pages. Each routine moves one property of the
// format context and takes the context's uniform mask and the property's
// bit last. A property is agreed when its bit is in uniform. Writing, a
// control shows the value only of an agreed property, and otherwise an
// empty, unchecked or indeterminate state; reading, a value the user set is
// taken and its bit added to uniform, while a control left empty or
// indeterminate leaves the property as it was. Only the spin check refuses
// a pass. A bad mode or a missing control is an internal error.

#include "PropertyMask.h"

#include "DataExchange.h"

#include "FormBlockBase.h"
#include "UnicodeString.h"

#include <cstdint>

extern NObj::CMessage MSG_QW_VALUE_OUT_OF_RANGE;

// A check box: three-state and indeterminate while not agreed; value 0 or 1.
void DDX_FormatCheck(CDataExchangeExt& dx, int id, int& value, CPropertyMask& uniform, const CPropertyMask& bit);
// An up-down control and its buddy edit: an empty buddy leaves the property
// alone; a text outside the control's range (or not a number) is refused
// with MSG_QW_VALUE_OUT_OF_RANGE and the buddy selected.
void DDX_FormatSpin(CDataExchangeExt& dx, int id, int& value, CPropertyMask& uniform, const CPropertyMask& bit);
// A radio group by its table; no button checked while not agreed.
void DDX_FormatRadio(CDataExchangeExt& dx, const CRadioValue* table, int& value, CPropertyMask& uniform,
                     const CPropertyMask& bit);
// A control's window text; empty while not agreed.
void DDX_FormatText(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, CPropertyMask& uniform,
                    const CPropertyMask& bit);
// A CUnicodeRichEdit's text with CR LF line ends.
void DDX_FormatRichText(CDataExchangeExt& dx, int id, NObj::CUnicodeString& value, CPropertyMask& uniform,
                        const CPropertyMask& bit);
// A drop-down list by the item data of its selection; no selection while
// not agreed.
void DDX_FormatCBIndex(CDataExchangeExt& dx, int id, int& value, CPropertyMask& uniform, const CPropertyMask& bit);
void DDX_FormatCBIndexShort(CDataExchangeExt& dx, int id, int16_t& value, CPropertyMask& uniform,
                            const CPropertyMask& bit);
// A CUnicodeListBox's strings.
void DDX_FormatListBox(CDataExchangeExt& dx, int id, CStrings& value, CPropertyMask& uniform, const CPropertyMask& bit);
