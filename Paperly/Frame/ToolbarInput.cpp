// Typed text of the toolbars.

#include "ToolbarInput.h"

#include "ResourceInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

using NObj::CUnicodeString;

std::optional<int> FontSizeToTwentieths(const CUnicodeString& text)
{
    double points = 0;
    // "nan" and "inf" read as numbers but are no size.
    if (text.IsEmpty() || !text.Value(points) || !std::isfinite(points))
        return std::nullopt;
    // The limits are whole numbers, so clamping first rounds the same.
    const double twentieths = std::clamp(points * 20, double(minFontSizeTwentieths), double(maxFontSizeTwentieths));
    return static_cast<int>(std::lround(twentieths));
}

std::optional<int> ScanDecimal(const CUnicodeString& text)
{
    const char16_t* p = text.Ptr();
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))
        ++p;
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    if (*p < u'0' || *p > u'9')
        return std::nullopt;
    int64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - u'0'), int64_t(INT_MAX) + 1);
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

CPageNavigatorFlow CPageNavigatorFlow::FromResources()
{
    CUnicodeString display, error;
    NObj::LoadStringW(displayFormatId, display);
    NObj::LoadStringW(errorFormatId, error);
    return CPageNavigatorFlow(display, error);
}

CUnicodeString CPageNavigatorFlow::pageText(const CPageNavigatorQuery& answer) const
{
    return CUnicodeString::Sprintf(m_displayFormat.Ptr(), answer.pageIndex + 1, answer.pageCount);
}

CPageNavigatorFlow::CUpdate CPageNavigatorFlow::IdleUpdate(bool enterPressed, bool focused, const CUnicodeString& text,
                                                           IPageNavigatorTarget* target) const
{
    CUpdate update;
    CPageNavigatorQuery state;
    if (target)
        target->QueryPageNavigator(state);
    // The container view answers yes while the form has more than one page.
    update.enabled = (state.result & 0xFF) != 0;
    if (!focused) {
        update.text = state.pageCount < 1 ? CUnicodeString() : pageText(state);
        return update;
    }
    if (!enterPressed)
        return update;
    const std::optional<int> number = ScanDecimal(text);
    if (!number) {
        update.error = CUnicodeString::Sprintf(m_errorFormat.Ptr(), text);
        return update;
    }
    CPageNavigatorQuery go;
    go.action = CPageNavigatorQuery::goToPage;
    go.pageIndex = *number == INT_MIN ? INT_MIN : *number - 1;
    if (target)
        target->QueryPageNavigator(go);
    if ((go.result & 0xFF) != 0)
        update.text = pageText(go);
    else
        update.error = CUnicodeString::Sprintf(m_errorFormat.Ptr(), NObj::UnicodeStr(*number));
    return update;
}
