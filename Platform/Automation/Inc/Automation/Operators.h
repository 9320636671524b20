#pragma once
// Script operators over variants, with their subtype rules and the
// propagation of Null and Empty.

#include "Automation/Variant.h"

namespace Automation {

enum class EBinaryOp {
    Add, Subtract, Multiply, Divide, IntDivide, Modulo, Power, Concat,
    And, Or, Xor, Eqv, Imp,
    Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
};

CVariant BinaryOperation(EBinaryOp op, const CVariant& left, const CVariant& right);
CVariant Negate(const CVariant& value);
CVariant LogicalNot(const CVariant& value);

// Which operands of a comparison are literals: a literal's type wins over a
// string on the other side, which is converted to it (type mismatch when it
// does not convert). Between variables a number is less than any string.
enum ELiteralSide : uint8_t { litNone = 0, litLeft = 1, litRight = 2 };

// -1, 0 or 1; strings compare by code unit (binary) unless textual is asked.
// Null on either side gives no order: the result is 2.
int CompareValues(const CVariant& left, const CVariant& right, bool textual = false, uint8_t literals = litNone);
constexpr int kCompareNull = 2;
// A comparison operator's result: Boolean, or Null.
CVariant Comparison(EBinaryOp op, const CVariant& left, const CVariant& right, uint8_t literals = litNone);

} // namespace Automation
