/*
 * Evaluates the script's binary operators, negation and Not on variants. BinaryOperation sends
 * comparisons away first, reads its operands through Operand, then takes Concat, the logical
 * operators, Null and arithmetic in that order, and this order decides what Null does to each
 * operator. For +, - and * the wider rank from RankOf picks the result's subtype, and whole
 * numbers that outgrow theirs move to a wider one. Failures leave as script errors through
 * ThrowScriptError. The tests "op >= Equal" and "op >= And" depend on the order of the enumerators
 * in EBinaryOp.
 */
#include "Automation/Operators.h"

#include "Automation/Conversion.h"
#include "Automation/Dispatch.h"
#include "Automation/Errors.h"

#include <cmath>
#include <limits>

namespace Automation {

namespace {

// Width ranks of the numeric subtypes; a result takes the wider rank.
enum ERank { rByte, rInteger, rLong, rSingle, rDouble, rCurrency, rDate };

// Empty and Boolean rank as Integer, so True + True is an Integer, and text ranks as Double. Null,
// objects and arrays land in the default and throw, so callers must deal with Null before asking
// for a rank.
ERank RankOf(const CVariant& v) {
    switch (v.Type()) {
    case EVarType::Byte: return rByte;
    case EVarType::Empty:
    case EVarType::Boolean:
    case EVarType::Integer: return rInteger;
    case EVarType::Long: return rLong;
    case EVarType::Single: return rSingle;
    case EVarType::Double:
    case EVarType::String: return rDouble;
    case EVarType::Currency: return rCurrency;
    case EVarType::Date: return rDate;
    default: ThrowScriptError(errTypeMismatch);
    }
}

// Objects read through their default member, references followed.
CVariant Operand(const CVariant& v) {
    const CVariant& d = v.Deref();
    if (d.IsObject())
        return ValueOf(d);
    // Arrays and Error values take part in no operator. Null does pass through here, and each
    // caller decides what it means.
    if (d.IsArray() || d.Type() == EVarType::Error)
        ThrowScriptError(errTypeMismatch);
    return d;
}

// Gives the narrowest subtype, starting at rank, that holds the value. 32767 + 1 at rank Integer
// becomes the Long 32768, and 3 - 5 at rank Byte becomes the Integer -2.
CVariant FromInt64(int64_t value, ERank rank) {
    if (rank == rByte && value >= 0 && value <= 255)
        return CVariant::Byte(static_cast<uint8_t>(value));
    if (rank <= rInteger && value >= -32768 && value <= 32767)
        return CVariant(static_cast<int16_t>(value));
    if (value >= INT32_MIN && value <= INT32_MAX)
        return CVariant(static_cast<int32_t>(value));
    // Past the Long range the result is a Double, which is exact only up to 2^53; a product of two
    // Longs can reach 2^62 and is then rounded.
    return CVariant(static_cast<double>(value));
}

// Meant for operands that rank up to Long. True counts as -1, and Empty reaches the default and
// counts as 0.
int64_t IntegerValue(const CVariant& v) {
    switch (v.Type()) {
    case EVarType::Byte: return v.ByteValue();
    case EVarType::Integer: return v.Integer();
    case EVarType::Long: return v.Long();
    case EVarType::Boolean: return v.Boolean() ? -1 : 0;
    default: return 0;
    }
}

// Infinity and NaN both end as an overflow error, so neither gets into a script value by this way.
CVariant CheckedDouble(double value) {
    if (!std::isfinite(value))
        ThrowScriptError(errOverflow);
    return CVariant(value);
}

// Does Add and Subtract, and takes every other operator as Multiply. The operands must not be
// Null, and BinaryOperation has already turned text into Doubles.
CVariant Arithmetic(EBinaryOp op, const CVariant& a, const CVariant& b) {
    ERank ra = RankOf(a), rb = RankOf(b);
    ERank rank = ra > rb ? ra : rb;
    // A Single has 24 significant bits and cannot hold every Long, so the pair is worked out as
    // Double: 1.5 as Single + 1 as Long is the Double 2.5.
    if (rank == rSingle && (ra == rLong || rb == rLong))
        rank = rDouble;
    // A product of Currency and Double is a Double; a sum stays Currency.
    if (op == EBinaryOp::Multiply && rank == rCurrency && (ra == rDouble || rb == rDouble))
        rank = rDouble;
    if (rank == rDate) {
        double x = ToDouble(a), y = ToDouble(b);
        double r = op == EBinaryOp::Add ? x + y : op == EBinaryOp::Subtract ? x - y : x * y;
        // The difference of two Dates is a number of days and a product is no date, so both come
        // back as Doubles: day 10 - day 4 is 6.
        if (op == EBinaryOp::Multiply || (op == EBinaryOp::Subtract && a.Type() == EVarType::Date &&
                                          b.Type() == EVarType::Date))
            return CheckedDouble(r);
        return CVariant::Date(r);
    }
    if (rank == rCurrency) {
        // Currency counts ten-thousandths in 64 bits. The 128-bit type holds any sum or product of
        // two such counts, so the range needs testing only once, at the end.
        __int128 x = ToCurrency(a), y = ToCurrency(b), r;
        if (op == EBinaryOp::Add)
            r = x + y;
        else if (op == EBinaryOp::Subtract)
            r = x - y;
        else {
            // Both factors carry the scale of 10000, so the product carries it twice and one has
            // to be divided out: 1.5 * 1.5 is 15000 * 15000 = 225000000, then 22500, which reads
            // 2.25.
            __int128 p = x * y;
            r = p / 10000;
            __int128 rem = p % 10000;
            // Halves go to the even neighbour. A product of 15000 gives r = 1 with remainder 5000
            // and becomes 2, while 5000 gives r = 0 and stays 0. Division truncates toward zero,
            // so a negative product has a negative remainder and needs the mirrored branch.
            if (rem > 5000 || (rem == 5000 && (r & 1)))
                ++r;
            else if (rem < -5000 || (rem == -5000 && (r & 1)))
                --r;
        }
        if (r > std::numeric_limits<int64_t>::max() || r < std::numeric_limits<int64_t>::min())
            ThrowScriptError(errOverflow);
        return CVariant::Currency(static_cast<int64_t>(r));
    }
    if (rank <= rLong) {
        // Both values fit in 32 bits, so no sum, difference or product can overflow 64.
        int64_t x = IntegerValue(a), y = IntegerValue(b);
        int64_t r = op == EBinaryOp::Add ? x + y : op == EBinaryOp::Subtract ? x - y : x * y;
        return FromInt64(r, rank);
    }
    double x = ToDouble(a), y = ToDouble(b);
    double r = op == EBinaryOp::Add ? x + y : op == EBinaryOp::Subtract ? x - y : x * y;
    if (rank == rSingle) {
        // A result too large for a Single is kept as a Double instead of failing. Infinity and NaN
        // fail this test too and reach CheckedDouble, which throws.
        if (std::fabs(r) <= std::numeric_limits<float>::max())
            return CVariant(static_cast<float>(r));
        return CheckedDouble(r);
    }
    return CheckedDouble(r);
}

// Operand of the logical operators: Boolean, Integer or Long.
CVariant LogicalOperand(const CVariant& v) {
    switch (v.Type()) {
    case EVarType::Boolean:
    case EVarType::Integer:
    case EVarType::Long:
    case EVarType::Null: return v;
    case EVarType::Empty: return CVariant(int32_t(0));  // Empty takes part as a Long
    case EVarType::Byte: return v;
    case EVarType::String: {
        // Text that reads as a number takes part as a Long, rounded; other text is read as a
        // Boolean.
        auto n = ParseNumber(v.String());
        if (n)
            return CVariant(RoundToLong(*n));
        return CVariant(ToBoolean(v));
    }
    // Single, Double, Currency and Date are rounded to a Long, since the bitwise operators need
    // whole numbers.
    default: return CVariant(ToLong(v));
    }
}

// True becomes -1, all bits set, so one set of bitwise operations serves both Booleans and
// numbers.
int32_t Bits(const CVariant& v) { return v.Type() == EVarType::Boolean ? (v.Boolean() ? -1 : 0) : ToLong(v); }

CVariant Logical(EBinaryOp op, const CVariant& left, const CVariant& right) {
    CVariant a = LogicalOperand(left), b = LogicalOperand(right);
    bool na = a.IsNull(), nb = b.IsNull();
    // With one Null the result is known only when the other operand settles it alone: False And
    // Null is False, True Or Null is True, but True And Null stays Null. Xor and Eqv need both
    // operands, so they give Null.
    if (na || nb) {
        const CVariant& other = na ? b : a;
        if (na && nb)
            return CVariant::Null();
        int32_t o = Bits(other);
        switch (op) {
        case EBinaryOp::And:
            // Returning the operand itself keeps its subtype, so a Long 0 And Null is a Long 0.
            return o == 0 ? other : CVariant::Null();
        case EBinaryOp::Or:
            return o == -1 ? other : CVariant::Null();
        case EBinaryOp::Imp:
            if (na)  // Null Imp x
                return o == -1 ? other : CVariant::Null();
            return o == 0 ? CVariant(true) : CVariant::Null();  // x Imp Null
        default:
            return CVariant::Null();
        }
    }
    int32_t x = Bits(a), y = Bits(b), r = 0;
    switch (op) {
    case EBinaryOp::And: r = x & y; break;
    case EBinaryOp::Or: r = x | y; break;
    case EBinaryOp::Xor: r = x ^ y; break;
    case EBinaryOp::Eqv: r = ~(x ^ y); break;
    case EBinaryOp::Imp: r = ~x | y; break;
    default: break;
    }
    // Two Booleans give only 0 or -1 in r, so the test for nonzero loses nothing.
    if (a.Type() == EVarType::Boolean && b.Type() == EVarType::Boolean)
        return CVariant(r != 0);
    // Eqv and Imp set the bits above the low eight, and the cast drops them: 1 Eqv 1 is -1 in r
    // and 255 as a Byte.
    if (a.Type() == EVarType::Byte && b.Type() == EVarType::Byte)
        return CVariant::Byte(static_cast<uint8_t>(r));
    // Without a Long both operands fit in 16 bits with their sign, and so does any bitwise result
    // of them.
    if (a.Type() != EVarType::Long && b.Type() != EVarType::Long)
        return CVariant(static_cast<int16_t>(r));
    return CVariant(r);
}

int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

} // namespace

// Gives -1, 0 or 1, or kCompareNull when either side is Null, which callers must test before
// reading the sign. The literals bits tell which operands count as literals; they matter only when
// text meets a value that is not text.
int CompareValues(const CVariant& left, const CVariant& right, bool textual, uint8_t literals) {
    CVariant a = Operand(left), b = Operand(right);
    if (a.IsNull() || b.IsNull())
        return kCompareNull;
    bool sa = a.IsString(), sb = b.IsString();
    if (sa || sb) {
        if (sa && sb) {
            const std::u16string &x = a.String(), &y = b.String();
            if (!textual) {
                // Compares by code units, so "B" comes before "a".
                int c = x.compare(y);
                return c < 0 ? -1 : c > 0 ? 1 : 0;
            }
            // Textual comparison folds the case of each code unit; when the shared part is equal,
            // the shorter text is less.
            size_t n = std::min(x.size(), y.size());
            for (size_t i = 0; i < n; ++i) {
                char16_t cx = FoldCase(x[i]), cy = FoldCase(y[i]);
                if (cx != cy)
                    return cx < cy ? -1 : 1;
            }
            return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
        }
        const CVariant& other = sa ? b : a;
        const CVariant& text = sa ? a : b;
        if (other.IsEmpty()) {
            // Empty equals an empty text and is less than any other. Here and below c is the text
            // against the other value, so its sign is turned when the text stands on the right.
            int c = text.String().empty() ? 0 : 1;
            return sa ? c : -c;
        }
        bool otherLiteral = (literals & (sa ? litRight : litLeft)) != 0;
        bool textLiteral = (literals & (sa ? litLeft : litRight)) != 0;
        int c;
        if (otherLiteral) {
            // The string takes the literal's type.
            CVariant converted;
            if (other.Type() == EVarType::Boolean)
                converted = CVariant(ToBoolean(text));
            else if (other.Type() == EVarType::Date)
                converted = CVariant::Date(ToDate(text));
            else
                converted = CVariant(ToDouble(text));
            // Neither side is text any more, so this call ends in the numeric comparisons below
            // and goes no deeper.
            c = CompareValues(converted, other);
        } else if (textLiteral) {
            // When only the text is a literal, the other value is turned into text and the two
            // compare as strings.
            c = CompareValues(text, CVariant(ToString(other)), textual);
        } else {
            // A number is less than a string.
            c = 1;
        }
        return sa ? c : -c;
    }
    // Amounts are compared as whole counts, because a Double cannot tell apart neighbouring counts
    // beyond 2^53.
    if (a.Type() == EVarType::Currency && b.Type() == EVarType::Currency)
        return a.CurrencyValue() < b.CurrencyValue() ? -1 : a.CurrencyValue() > b.CurrencyValue() ? 1 : 0;
    if (RankOf(a) <= rLong && RankOf(b) <= rLong) {
        int64_t x = IntegerValue(a), y = IntegerValue(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return Sign(ToDouble(a) - ToDouble(b));
}

// Text is compared by code units here, as textual is passed as false. A Null operand makes the
// result Null, not False.
CVariant Comparison(EBinaryOp op, const CVariant& left, const CVariant& right, uint8_t literals) {
    int c = CompareValues(left, right, false, literals);
    if (c == kCompareNull)
        return CVariant::Null();
    switch (op) {
    case EBinaryOp::Equal: return CVariant(c == 0);
    case EBinaryOp::NotEqual: return CVariant(c != 0);
    case EBinaryOp::Less: return CVariant(c < 0);
    case EBinaryOp::LessEqual: return CVariant(c <= 0);
    case EBinaryOp::Greater: return CVariant(c > 0);
    // Takes GreaterEqual, and any operator without a case above.
    default: return CVariant(c >= 0);
    }
}

CVariant BinaryOperation(EBinaryOp op, const CVariant& left, const CVariant& right) {
    if (op >= EBinaryOp::Equal)
        return Comparison(op, left, right);
    CVariant a = Operand(left), b = Operand(right);
    if (op == EBinaryOp::Concat) {
        // One Null joins as empty text, so 1 & Null is "1"; only two Nulls give Null.
        if (a.IsNull() && b.IsNull())
            return CVariant::Null();
        std::u16string text = a.IsNull() ? std::u16string() : ToString(a);
        if (!b.IsNull()) {
            std::u16string tail = ToString(b);
            CheckTextLength(text.size() + tail.size());
            text += tail;
        }
        return CVariant(text);
    }
    // Goes before the Null test below, because And, Or and Imp can have a definite result with one
    // Null operand.
    if (op >= EBinaryOp::And)
        return Logical(op, a, b);
    if (a.IsNull() || b.IsNull())
        return CVariant::Null();
    switch (op) {
    case EBinaryOp::Add:
        if (a.IsString() && b.IsString()) {
            CheckTextLength(a.String().size() + b.String().size());
            return CVariant(a.String() + b.String());
        }
        // Empty + text gives the text unchanged even if it is no number: Empty + "x" is "x". Text
        // with a number falls through and is added, so "3" + 4 is 7.
        if (a.IsEmpty() && b.IsString())
            return b;
        if (b.IsEmpty() && a.IsString())
            return a;
        [[fallthrough]];
    case EBinaryOp::Subtract:
    case EBinaryOp::Multiply:
        // Text that is no number fails here with a type mismatch.
        if (a.IsString())
            a = CVariant(ToDouble(a));
        if (b.IsString())
            b = CVariant(ToDouble(b));
        return Arithmetic(op, a, b);
    case EBinaryOp::Divide: {
        double x = ToDouble(a), y = ToDouble(b);
        // 0 / 0 is reported as an overflow, any other division by zero as such.
        if (y == 0)
            ThrowScriptError(x == 0 ? errOverflow : errDivisionByZero);
        // Singles divide into a Single, everything else into a Double.
        if (a.Type() == EVarType::Single && b.Type() == EVarType::Single &&
            std::fabs(x / y) <= std::numeric_limits<float>::max())
            return CVariant(static_cast<float>(x / y));
        return CheckedDouble(x / y);
    }
    case EBinaryOp::IntDivide:
    case EBinaryOp::Modulo: {
        // Byte with Byte stays Byte; up to Integer gives Integer, else Long.
        ERank ra = RankOf(a), rb = RankOf(b);
        ERank rank = ra == rByte && rb == rByte ? rByte : ra > rInteger || rb > rInteger ? rLong : rInteger;
        int64_t x = ToLong(a), y = ToLong(b);
        if (y == 0)
            ThrowScriptError(errDivisionByZero);
        int64_t r = op == EBinaryOp::IntDivide ? x / y : x % y;
        if (r > INT32_MAX)
            ThrowScriptError(errOverflow);
        if (rank == rLong)
            return CVariant(static_cast<int32_t>(r));
        return FromInt64(r, rank);
    }
    case EBinaryOp::Power: {
        double x = ToDouble(a), y = ToDouble(b);
        double r = std::pow(x, y);
        // pow gives NaN for a negative base with a fractional exponent, and zero to a negative
        // power would be infinite. Both are reported as bad arguments before CheckedDouble could
        // call them an overflow.
        if (std::isnan(r) || (x == 0 && y < 0))
            ThrowScriptError(errInvalidProcedureCallOrArg);
        return CheckedDouble(r);
    }
    default:
        ThrowScriptError(errTypeMismatch);
    }
}

CVariant Negate(const CVariant& value) {
    CVariant v = Operand(value);
    switch (v.Type()) {
    case EVarType::Null: return v;
    case EVarType::Empty: return CVariant(int16_t(0));
    case EVarType::Boolean:
    case EVarType::Byte:
    case EVarType::Integer:
    // The rank is at least Integer, so a Byte 5 becomes the Integer -5. Negating in 64 bits lets
    // -32768 widen to a Long and the lowest Long to a Double.
    case EVarType::Long: return FromInt64(-IntegerValue(v), rInteger > RankOf(v) ? rInteger : RankOf(v));
    case EVarType::Single: return CVariant(-v.Single());
    case EVarType::Currency:
        // The lowest 64-bit count has no positive counterpart.
        if (v.CurrencyValue() == std::numeric_limits<int64_t>::min())
            ThrowScriptError(errOverflow);
        return CVariant::Currency(-v.CurrencyValue());
    case EVarType::Date: return CVariant::Date(-v.DateValue());
    default: return CVariant(-ToDouble(v));
    }
}

// Inverts bits for numbers, so Not 5 is -6, and the truth value for Booleans. Empty arrives from
// LogicalOperand as a Long 0 and gives -1.
CVariant LogicalNot(const CVariant& value) {
    CVariant v = LogicalOperand(Operand(value));
    if (v.Type() == EVarType::Byte)
        return CVariant::Byte(static_cast<uint8_t>(~v.ByteValue()));
    switch (v.Type()) {
    case EVarType::Null: return v;
    case EVarType::Boolean: return CVariant(!v.Boolean());
    case EVarType::Integer: return CVariant(static_cast<int16_t>(~v.Integer()));
    default: return CVariant(~ToLong(v));
    }
}

} // namespace Automation
