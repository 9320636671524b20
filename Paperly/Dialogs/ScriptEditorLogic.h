#pragma once
// What the script editor decides without a window: the search of its find
// dialog, the text Enter inserts, the go-to-line entry check, the stored
// editor font and the title. Texts are as the edit holds them: a line break
// is one character.

#include "UnicodeString.h"

#include <QFont>
#include <QString>

#include <cstdint>

namespace ScriptEditor {

// The start of the next occurrence of pattern in text from position, in the
// direction asked, wrapping around; -1 when there is none.
int Find(const QString& text, const QString& pattern, int position, bool down, bool matchCase);

// What Enter puts in place of the selection: "\r\n" and the tabs that open
// line, counting at most its first 127 characters.
NObj::CUnicodeString EnterText(const QString& line);

enum class TLineEntry { valid, empty, invalid };
// A go-to entry: valid when it is a line from 1 to lineCount, given in line.
TLineEntry CheckLineEntry(const QString& entry, int lineCount, int& line);

// "VB Script Editor", and "*" while the script is modified.
QString Title(bool modified);

// The editor's font as stored under "Script\Editor\Font"; the byte fields
// hold the low byte of what was stored.
struct CFontRecord {
    int32_t height = 0; // pixels; negative for the character height
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 1;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    NObj::CUnicodeString faceName = u"Courier New"; // at most 31 characters

    // The settings' record, the defaults where a value is missing.
    static CFontRecord Load();
    // Writes every value.
    void Store() const;

    QFont ToFont() const;
    // Height, weight, italic, underline, strike-out and face from the font;
    // the other fields stay.
    void TakeFrom(const QFont& font);
};

} // namespace ScriptEditor
