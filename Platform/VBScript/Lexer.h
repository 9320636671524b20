#pragma once
// Splits a script text into tokens with their 0-based line and column.

#include <Automation/Variant.h>

#include <string>
#include <vector>

namespace VBScript {

enum class ETok {
    End, NewLine, Colon, Ident, Number, String, Date,
    LParen, RParen, Comma, Dot,
    Plus, Minus, Star, Slash, Backslash, Caret, Amp,
    Eq, Ne, Lt, Le, Gt, Ge,
};

// Reserved words; contextual words (Explicit, Error, Resume, Preserve, Get,
// Let, Step, Default) stay identifiers and are recognised by their text.
enum class EKw {
    None, And, ByRef, ByVal, Call, Case, Class, Const, Dim, Do, Each, Else, ElseIf, Empty, End, Eqv,
    Erase, Exit, False, For, Function, If, Imp, In, Is, Loop, Me, Mod, New, Next, Not, Nothing, Null,
    On, Option, Or, Private, Public, ReDim, Select, Set, Sub, Then, To, True, Until, Wend,
    While, With, Xor,
};

struct SToken {
    ETok type = ETok::End;
    EKw keyword = EKw::None;
    int line = 0;
    int column = 0;
    bool spaceBefore = false;
    std::u16string text;           // identifiers and strings
    Automation::CVariant value;    // numbers and dates
};

// A syntax error with its script error number and position.
struct SSyntaxError {
    int32_t number;
    int line;
    int column;
};

// Throws SSyntaxError.
std::vector<SToken> Tokenize(const std::u16string& text);

} // namespace VBScript
