// Built-in numeric functions, one table row each.

#include "Builtins.h"
#include "Runtime.h"

#include <Automation/Conversion.h>
#include <Automation/Errors.h>
#include <Automation/Operators.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace VBScript {

using namespace Automation;

namespace {

// Strings and Empty take part as numbers; Null passes.
CVariant Number(const CVariant& v) {
    if (v.IsString())
        return CVariant(ToDouble(v));
    if (v.IsEmpty())
        return CVariant(int16_t(0));
    if (v.Type() == EVarType::Boolean)
        return CVariant(static_cast<int16_t>(v.Boolean() ? -1 : 0));
    if (!v.IsNull() && !v.IsNumeric())
        ThrowScriptError(errTypeMismatch);
    return v;
}

CVariant AbsFn(CRuntime&, TArgs a) {
    CVariant v = Number(a[0]);
    if (v.IsNull())
        return v;
    if (v.Type() == EVarType::Date)
        v = CVariant(v.DateValue());
    return CompareValues(v, CVariant(int16_t(0))) < 0 ? Negate(v) : v;
}

// Int rounds down, Fix toward zero; whole-number subtypes stay as they are.
template <bool Floor>
CVariant WholeFn(CRuntime&, TArgs a) {
    CVariant v = Number(a[0]);
    switch (v.Type()) {
    case EVarType::Null:
    case EVarType::Integer:
    case EVarType::Long:
    case EVarType::Byte: return v;
    case EVarType::Currency: {
        int64_t cy = v.CurrencyValue(), whole = cy / 10000 * 10000;
        if (Floor && cy < whole)
            whole -= 10000;
        return CVariant::Currency(whole);
    }
    case EVarType::Single: return CVariant(static_cast<float>(Floor ? std::floor(v.Single()) : std::trunc(v.Single())));
    case EVarType::Date: return CVariant::Date(Floor ? std::floor(v.DateValue()) : std::trunc(v.DateValue()));
    default: return CVariant(Floor ? std::floor(v.Double()) : std::trunc(v.Double()));
    }
}

// Round: halves go to the even neighbour (Round(2.5) = 2, Round(3.5) = 4).
CVariant RoundFn(CRuntime&, TArgs a) {
    int32_t digits = Given(a, 1) ? ToLong(a[1]) : 0;
    if (digits < 0 || digits > 22)
        BadArgument();
    if (a[0].Type() == EVarType::Boolean)
        return a[0];  // a Boolean stays one
    CVariant v = Number(a[0]);
    if (v.IsNull() || v.Type() == EVarType::Integer || v.Type() == EVarType::Long || v.Type() == EVarType::Byte)
        return v;
    if (v.Type() == EVarType::Currency) {
        if (digits >= 4)
            return v;
        int64_t unit = 1;
        for (int i = digits; i < 4; ++i)
            unit *= 10;
        int64_t cy = v.CurrencyValue(), q = cy / unit, r = cy % unit;
        if (2 * r > unit || (2 * r == unit && (q & 1)))
            ++q;
        else if (2 * r < -unit || (2 * r == -unit && (q & 1)))
            --q;
        return CVariant::Currency(q * unit);
    }
    double x = ToDouble(v), scale = std::pow(10.0, digits);
    double scaled = x * scale;
    // A product a hair off a half (2.675 * 100) counts as the half it shows.
    double nearest = std::nearbyint(scaled);
    double half = std::trunc(scaled) + (scaled < 0 ? -0.5 : 0.5);
    if (std::fabs(scaled - half) < 1e-9 * std::max(1.0, std::fabs(scaled)))
        nearest = std::nearbyint(half);
    double r = nearest / scale;
    if (v.Type() == EVarType::Single)
        return CVariant(static_cast<float>(r));
    if (v.Type() == EVarType::Date)
        return CVariant::Date(r);
    return CVariant(r);
}

CVariant SgnFn(CRuntime&, TArgs a) {
    CVariant v = Number(a[0]);
    if (v.IsNull())
        return v;
    return CVariant(static_cast<int16_t>(CompareValues(v, CVariant(int16_t(0)))));
}

template <double (*F)(double), int Domain>
CVariant RealFn(CRuntime&, TArgs a) {
    CVariant v = Number(a[0]);
    if (v.IsNull())
        return v;
    double x = ToDouble(v);
    if ((Domain == 1 && x < 0) || (Domain == 2 && x <= 0))
        BadArgument();
    double r = F(x);
    if (!std::isfinite(r))
        ThrowScriptError(errOverflow);
    return CVariant(r);
}

double Sqrt(double x) { return std::sqrt(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Atan(double x) { return std::atan(x); }

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Rnd: the platform's 24-bit linear generator; a negative argument seeds
// it, 0 repeats the last number.
CVariant RndFn(CRuntime& rt, TArgs a) {
    if (Given(a, 0)) {
        float n = static_cast<float>(ToDouble(a[0]));
        if (n == 0)
            return CVariant(static_cast<float>(rt.randomSeed / 16777216.0));
        if (n < 0) {
            uint32_t bits = FloatBits(n);
            rt.randomSeed = (bits + (bits >> 24)) & 0xFFFFFF;
        }
    }
    rt.randomSeed = (rt.randomSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF;
    return CVariant(static_cast<float>(rt.randomSeed / 16777216.0));
}

CVariant RandomizeFn(CRuntime& rt, TArgs a) {
    double seed;
    if (Given(a, 0)) {
        seed = ToDouble(a[0]);
    } else {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        seed = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 86400000000LL) / 1e6;
    }
    uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    uint32_t mixed = static_cast<uint32_t>(bits >> 32) ^ static_cast<uint32_t>(bits);
    rt.randomSeed = (rt.randomSeed & 0xFF) | (((mixed ^ (mixed >> 16)) & 0xFFFF) << 8);
    return CVariant();
}

constexpr SBuiltin kMath[] = {
    {u"Abs", 1, 1, AbsFn},
    {u"Int", 1, 1, WholeFn<true>},
    {u"Fix", 1, 1, WholeFn<false>},
    {u"Round", 1, 2, RoundFn},
    {u"Sgn", 1, 1, SgnFn},
    {u"Sqr", 1, 1, RealFn<Sqrt, 1>},
    {u"Exp", 1, 1, RealFn<Exp, 0>},
    {u"Log", 1, 1, RealFn<Log, 2>},
    {u"Sin", 1, 1, RealFn<Sin, 0>},
    {u"Cos", 1, 1, RealFn<Cos, 0>},
    {u"Tan", 1, 1, RealFn<Tan, 0>},
    {u"Atn", 1, 1, RealFn<Atan, 0>},
    {u"Rnd", 0, 1, RndFn},
    {u"Randomize", 0, 1, RandomizeFn},
};

} // namespace

std::span<const SBuiltin> MathBuiltins() { return kMath; }

} // namespace VBScript
