// Zoom box entries.

#include "ScaleEntry.h"

#include "ERRORS.h"

#include <algorithm>

using NObj::CUnicodeString;

NObj::CMessage MSG_SCALE_WIDTH(u"MSG_SCALE_WIDTH", 0);
NObj::CMessage MSG_SCALE_HEIGHT(u"MSG_SCALE_HEIGHT", 0);
NObj::CMessage MSG_SCALE_WHOLE(u"MSG_SCALE_WHOLE", 0);
NObj::CMessage MSG_SCALE_PIXEL(u"MSG_SCALE_PIXEL", 0);

CUnicodeString GetScaleEntryText(const CScaleEntry& entry)
{
    switch (entry.kind) {
    case skPercent:
        return CUnicodeString::Sprintf(u"%d%%", entry.value);
    case skImageWidth:
        return MSG_SCALE_WIDTH.UnicodeStr();
    case skImageHeight:
        return MSG_SCALE_HEIGHT.UnicodeStr();
    case skWholePage:
        return MSG_SCALE_WHOLE.UnicodeStr();
    case skPixelToPixel:
        return MSG_SCALE_PIXEL.UnicodeStr();
    }
    NOBJ_ASSERT(!"scale entry kind");
    return CUnicodeString();
}

namespace {

std::optional<CScaleEntry> ReadPercent(const CUnicodeString& text)
{
    CUnicodeString number(text);
    CUnicodeString trimmed(text);
    trimmed.TrimRight();
    if (!trimmed.IsEmpty() && trimmed[trimmed.Length() - 1] == u'%')
        number = trimmed.Left(trimmed.Length() - 1);
    int percent = 0;
    if (!number.Value(percent) || percent < minScalePercent)
        return std::nullopt;
    return CScaleEntry{skPercent, percent};
}

} // namespace

std::optional<CScaleEntry> ChooseScaleEntry(const CUnicodeString& text, const NObj::CArray<CScaleEntry>& entries)
{
    std::optional<CScaleEntry> chosen;
    for (const CScaleEntry& entry : entries)
        if (GetScaleEntryText(entry).CompareNoCase(text) == 0) {
            chosen = entry;
            break;
        }
    if (!chosen)
        chosen = ReadPercent(text);
    if (chosen && chosen->kind == skPercent)
        chosen->value = std::clamp(chosen->value, minScalePercent, maxScalePercent);
    return chosen;
}
