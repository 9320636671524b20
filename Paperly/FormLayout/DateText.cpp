// The date field's display text.

#include "DateText.h"

#include "LocaleDate.h"

using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

constexpr char16_t kEnDash = u'\u2013';

} // namespace

bool IsValidDate(const SYSTEMTIME& date)
{
    static const CUnicodeString picture(u"dddd dd MMMM yyyy");
    CUnicodeString text;
    return FormatLocaleDate(date, picture, text) && !text.IsEmpty();
}

CUnicodeString SimplifyDatePicture(const CUnicodeString& picture)
{
    CUnicodeString simple;
    for (int i = 0; i < picture.Length(); ++i) {
        const char16_t c = picture[i];
        if (c == u'M' || c == u'd' || c == u'y')
            simple += c;
        else if (c != u'\'')
            simple += u' ';
    }
    return simple;
}

bool GetDateDisplayText(const SYSTEMTIME& date, const CUnicodeString& picture, bool literalFormat,
                        bool showSeparators, bool pageBoundToPtd, CDateDisplayText& display)
{
    display = CDateDisplayText();
    if (!IsValidDate(date))
        return false;
    const bool simplified = !(literalFormat || showSeparators);
    if (!FormatLocaleDate(date, simplified ? SimplifyDatePicture(picture) : picture, display.text))
        return false;
    display.text.ReplaceAll(u'-', kEnDash);
    const bool dashes = simplified && picture.CharPos(u'-') > 0 && pageBoundToPtd;
    if (dashes)
        display.text.ReplaceAll(u' ', kEnDash);
    display.transparentCells = !(literalFormat || dashes);
    return true;
}

bool GetDateDisplayText(const IFormDateBlock* field, bool pageBoundToPtd, CDateDisplayText& display)
{
    CUnicodeString picture;
    field->GetDateFormat(picture);
    return GetDateDisplayText(field->GetDate(), picture, false, field->GetShowSeparator() != 0, pageBoundToPtd,
                              display);
}
