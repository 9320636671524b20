#include "FieldSearch.h"

#include "DateFormat.h"
#include "FormBlockBase.h"
#include "FormDateBlock.h"
#include "FormFile.h"
#include "FormNumberBlock.h"
#include "Layout.h"

#include "ERRORS.h"
#include "MessageHandlers.h"

#include <cmath>

NObj::CMessage MSG_F_AT_BEGIN(u"MSG_F_AT_BEGIN", 0);
NObj::CMessage MSG_F_AT_END(u"MSG_F_AT_END", 0);
NObj::CMessage MSG_F_CANNOT_FIND(u"MSG_F_CANNOT_FIND", 1);
NObj::CMessage MSG_F_INCORRECT_VAL(u"MSG_F_INCORRECT_VAL", 1);
NObj::CMessage MSG_F_NO_VAL(u"MSG_F_NO_VAL", 0);

using NObj::CRect;
using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

// The search value's pattern, whatever the locale.
constexpr const char16_t* kDatePattern = u"yyyy-MM-dd";

// The stored number with the field's own separator as the decimal point.
bool ReadFieldNumber(const IBlock& field, double& number)
{
    const CUnicodeString text = field.GetText();
    if (text.IsEmpty())
        return false;
    CUnicodeString plain = text;
    if (auto* numberField = dynamic_cast<const IFormNumberBlock*>(&field)) {
        const CUnicodeString separator = numberField->GetDecimalSeparator();
        if (separator.Length() == 1)
            plain.ReplaceAll(separator[0], u'.');
    }
    return plain.Value(number);
}

int DecimalPlaces(const IBlock& field)
{
    auto* numberField = dynamic_cast<const IFormNumberBlock*>(&field);
    return numberField ? numberField->GetDecimalPlaces() : 0;
}

void ShowNotFound(const CUnicodeString& text)
{
    NObj::MessageBoxW(MSG_F_CANNOT_FIND.SubstParam(text).Ptr(), NObj::mbOk | NObj::mbIconInformation);
}

} // namespace

void CFieldSearch::SetTarget(CFormFile* target)
{
    if (NOBJ_ASSERT(target != nullptr))
        m_target = target;
}

void CFieldSearch::Reset()
{
    down = true;
    matchCase = false;
    wholeField = false;
    kind = kindText;
    comparison = cmpEqual;
}

bool CFieldSearch::ReadValue(const CUnicodeString& text, CSearchValue& value) const
{
    value.text = text;
    switch (kind) {
    case kindNumber:
        return text.Value(value.number);
    case kindDate:
        return ParseDate(text, CUnicodeString(kDatePattern), value.date) && value.date.wYear != 0;
    default:
        return true;
    }
}

bool CFieldSearch::compare(double difference, double tolerance) const
{
    switch (comparison) {
    case cmpEqual:
        return std::fabs(difference) < tolerance;
    case cmpGreater:
        return difference > 0;
    case cmpLess:
        return difference < 0;
    case cmpGreaterEqual:
        return difference >= 0;
    case cmpLessEqual:
        return difference <= 0;
    case cmpNotEqual:
        return std::fabs(difference) >= tolerance;
    }
    NOBJ_ASSERT(!"a comparison from 0 to 5");
    return false;
}

bool CFieldSearch::compareDates(const SYSTEMTIME& field, const SYSTEMTIME& search) const
{
    const bool sameDay = SameDay(field, search);
    const int64_t difference = NObj::CTime(field).Value() - NObj::CTime(search).Value();
    switch (comparison) {
    case cmpEqual:
        return sameDay;
    case cmpGreater:
        return difference > 0 && !sameDay;
    case cmpLess:
        return difference < 0 && !sameDay;
    case cmpGreaterEqual:
        return difference > 0 || sameDay;
    case cmpLessEqual:
        return difference < 0 || sameDay;
    case cmpNotEqual:
        return !sameDay;
    }
    NOBJ_ASSERT(!"a comparison from 0 to 5");
    return false;
}

bool CFieldSearch::Matches(const IBlock& field, const CSearchValue& value) const
{
    const int fieldKind = field.GetKind();
    if (fieldKind == BLOCK_CHECKMARK || fieldKind == BLOCK_RADIO_GROUP)
        return false;
    switch (kind) {
    case kindText: {
        CUnicodeString fieldText = field.GetText();
        CUnicodeString searchText = value.text;
        if (!matchCase) {
            fieldText.MakeUpper();
            searchText.MakeUpper();
        }
        return wholeField ? fieldText == searchText : fieldText.Find(searchText.Ptr()) >= 0;
    }
    case kindNumber: {
        double number = 0;
        if (fieldKind != BLOCK_NUMBER || !ReadFieldNumber(field, number))
            return false;
        return compare(number - value.number, std::pow(10.0, -(DecimalPlaces(field) + 1)));
    }
    case kindDate: {
        auto* dateField = dynamic_cast<const IFormDateBlock*>(&field);
        if (fieldKind != BLOCK_DATE || !dateField || dateField->GetDate().wYear == 0)
            return false;
        return compareDates(dateField->GetDate(), value.date);
    }
    }
    NOBJ_ASSERT(!"a kind from 0 to 2");
    return false;
}

int CFieldSearch::pageCount() const
{
    if (m_target->GetMode() == CFormFile::modeFilling)
        return m_target->GetDocumentPages().Size();
    return m_target->GetPageDefs().Size();
}

ILayout* CFieldSearch::pageLayout(int page) const
{
    if (m_target->GetMode() == CFormFile::modeFilling)
        return m_target->GetDocumentPages()[page].GetLayout();
    return m_target->GetPageDefs()[page].GetLayout();
}

int CFieldSearch::startIndex(IBlocks& blocks) const
{
    IBlock* selected = down ? m_host.GetFirstSelectedField() : m_host.GetLastSelectedField();
    for (int i = 0; selected && i < blocks.Size(); ++i)
        if (blocks.GetAt(i) == selected)
            return down ? i + 1 : i - 1;
    return down ? 0 : blocks.Size() - 1;
}

IBlock* CFieldSearch::FindNext(const CUnicodeString& text)
{
    if (!NOBJ_ASSERT(m_target != nullptr))
        return nullptr;
    int page = m_target->GetCurrentPage();
    const int pages = pageCount();
    CSearchValue value;
    if (!ReadValue(text, value)) {
        NObj::MessageBoxW(MSG_F_INCORRECT_VAL.SubstParam(text).Ptr(), NObj::mbOk | NObj::mbIconExclamation);
        return nullptr;
    }
    ILayout* first = 0 <= page && page < pages ? pageLayout(page) : nullptr;
    int index = first ? startIndex(*first->GetBlocks()) : 0;
    bool wrapAllowed = true;
    while (0 <= page && page < pages) {
        ILayout* layout = pageLayout(page);
        IBlocks* blocks = layout ? layout->GetBlocks() : nullptr;
        for (; blocks && 0 <= index && index < blocks->Size(); index += down ? 1 : -1) {
            IBlock* field = blocks->GetAt(index);
            if (!Matches(*field, value))
                continue;
            m_host.SetCurrentPage(page);
            m_host.ClearSelection();
            m_host.SelectField(field);
            m_host.EnsureSelectionVisible();
            return field;
        }
        page += down ? 1 : -1;
        if (page == pages || page < 0) {
            if (!wrapAllowed) {
                ShowNotFound(text);
                return nullptr;
            }
            const auto& question = down ? MSG_F_AT_BEGIN : MSG_F_AT_END;
            if (NObj::MessageBoxW(question, NObj::mbYesNo | NObj::mbIconQuestion) != NObj::idYes)
                return nullptr;
            page = down ? 0 : pages - 1;
            wrapAllowed = false;
        }
        ILayout* next = pageLayout(page);
        index = down || !next ? 0 : next->GetBlocks()->Size() - 1;
    }
    return nullptr;
}

// ---------------------------------------------------------------- history

bool CSearchHistory::Add(const CUnicodeString& text)
{
    for (const CUnicodeString& kept : m_texts)
        if (kept == text)
            return false;
    if (m_texts.Size() == kMaxCount)
        m_texts.DeleteAt(kMaxCount - 1);
    m_texts.InsertAt(text, 0);
    return true;
}

// ---------------------------------------------------------------- moving away

CRect MoveAwayFromField(const CRect& field, int frame, const CRect& dialog, const CRect& workArea)
{
    CRect r(field.left - frame, field.top - frame, field.right + 2, field.bottom + 2);
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    if (CRect overlap; !overlap.IntersectRect(dialog, r))
        return dialog;
    const int width = dialog.Width();
    const int height = dialog.Height();
    const int left = r.left + width > workArea.right ? r.right - width : r.left;
    const int top = workArea.bottom - r.bottom < r.top ? r.top - height : r.bottom;
    return CRect(left, top, left + width, top + height);
}
