#include "ScriptEditorLogic.h"

#include "WindowAdapters.h"

#include "Messages.h"
#include "Setup.h"

#include <QFontInfo>

#include <cstdlib>
#include <limits>

NObj::CMessage MSG_QW_SCRIPT_TITLE(u"MSG_QW_SCRIPT_TITLE", 0);

using NObj::CSetup;
using NObj::CUnicodeString;

namespace ScriptEditor {

namespace {

constexpr NObj::TSetupType kUser = NObj::stUserApplication;
constexpr const char16_t* kFontKey = u"Script\\Editor\\Font";
constexpr int kFaceLength = 31;
constexpr int kIndentScan = 127;

int ReadInt(const char16_t* name, int defaultValue)
{
    return CSetup<int>(kFontKey, name, defaultValue, kUser).Get();
}

void WriteInt(const char16_t* name, int value)
{
    CSetup<int>(kFontKey, name, 0, kUser).Set(value);
}

struct CIntField {
    const char16_t* name;
    int32_t CFontRecord::*member;
    int defaultValue;
};
const CIntField kIntFields[] = {
    {u"Height", &CFontRecord::height, 0},           {u"Width", &CFontRecord::width, 0},
    {u"Escapement", &CFontRecord::escapement, 0},   {u"Orientation", &CFontRecord::orientation, 0},
    {u"Weight", &CFontRecord::weight, 400},
};
// Stored as integers; the record keeps the low byte.
struct CByteField {
    const char16_t* name;
    uint8_t CFontRecord::*member;
    int defaultValue;
};
const CByteField kByteFields[] = {
    {u"Italic", &CFontRecord::italic, 0},
    {u"Underline", &CFontRecord::underline, 0},
    {u"StrikeOut", &CFontRecord::strikeOut, 0},
    {u"CharSet", &CFontRecord::charSet, 1},
    {u"OutPrecision", &CFontRecord::outPrecision, 0},
    {u"ClipPrecision", &CFontRecord::clipPrecision, 0},
    {u"Quality", &CFontRecord::quality, 0},
    {u"PitchAndFamily", &CFontRecord::pitchAndFamily, 0},
};

} // namespace

int Find(const QString& text, const QString& pattern, int position, bool down, bool matchCase)
{
    if (pattern.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (down) {
        if (position >= text.size())
            return static_cast<int>(text.indexOf(pattern, 0, cs));
        const qsizetype found = text.indexOf(pattern, position + 1, cs);
        return static_cast<int>(found >= 0 ? found : text.indexOf(pattern, 0, cs));
    }
    // Upward: an occurrence wholly before position, else the last one.
    if (position > 0) {
        const qsizetype found = text.left(position).lastIndexOf(pattern, -1, cs);
        if (found >= 0)
            return static_cast<int>(found);
    }
    return static_cast<int>(text.lastIndexOf(pattern, -1, cs));
}

CUnicodeString EnterText(const QString& line)
{
    QString text = QStringLiteral("\r\n");
    for (qsizetype i = 0; i < line.size() && i < kIndentScan && line[i] == u'\t'; ++i)
        text += u'\t';
    return Unsup::FromQt(text);
}

TLineEntry CheckLineEntry(const QString& entry, int lineCount, int& line)
{
    if (entry.isEmpty())
        return TLineEntry::empty;
    bool converted = false;
    const qlonglong number = entry.toLongLong(&converted, 10);
    // More digits than 32 bits hold name no line either.
    if (!converted || number < 1 || number > lineCount || number > std::numeric_limits<int32_t>::max())
        return TLineEntry::invalid;
    line = static_cast<int>(number);
    return TLineEntry::valid;
}

QString Title(bool modified)
{
    QString title = Unsup::ToQt(MSG_QW_SCRIPT_TITLE.UnicodeStr());
    if (modified)
        title += u'*';
    return title;
}

CFontRecord CFontRecord::Load()
{
    CFontRecord record;
    for (const CIntField& field : kIntFields)
        record.*field.member = ReadInt(field.name, field.defaultValue);
    for (const CByteField& field : kByteFields)
        record.*field.member = static_cast<uint8_t>(ReadInt(field.name, field.defaultValue) & 0xFF);
    record.faceName = CSetup<CUnicodeString>(kFontKey, u"FaceName", CUnicodeString(u"Courier New"), kUser).Get();
    if (record.faceName.Length() > kFaceLength)
        record.faceName = record.faceName.Left(kFaceLength);
    return record;
}

void CFontRecord::Store() const
{
    for (const CIntField& field : kIntFields)
        WriteInt(field.name, this->*field.member);
    for (const CByteField& field : kByteFields)
        WriteInt(field.name, this->*field.member);
    CSetup<CUnicodeString>(kFontKey, u"FaceName", CUnicodeString(), kUser).Set(faceName);
}

QFont CFontRecord::ToFont() const
{
    QFont font(Unsup::ToQt(faceName));
    font.setStyleHint(QFont::TypeWriter);
    if (height != 0)
        font.setPixelSize(std::abs(height));
    font.setWeight(static_cast<QFont::Weight>(weight >= 1 && weight <= 1000 ? weight : 400));
    font.setItalic(italic != 0);
    font.setUnderline(underline != 0);
    font.setStrikeOut(strikeOut != 0);
    return font;
}

void CFontRecord::TakeFrom(const QFont& font)
{
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    height = -pixels;
    weight = font.weight();
    italic = font.italic() ? 1 : 0;
    underline = font.underline() ? 1 : 0;
    strikeOut = font.strikeOut() ? 1 : 0;
    faceName = Unsup::FromQt(font.family().left(kFaceLength));
}

} // namespace ScriptEditor
