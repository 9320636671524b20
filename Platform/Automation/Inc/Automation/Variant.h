#pragma once
// The automation variant: every subtype scripts and hosts exchange.

#include <atomic>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Automation {

class IDispatch;
class CVariantArray;

// Subtype numbers as the scripting VarType function reports them.
enum class EVarType : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,   // 16-bit
    Long = 3,      // 32-bit
    Single = 4,
    Double = 5,
    Currency = 6,  // 64-bit count of ten-thousandths
    Date = 7,      // OLE day number (0 = 1899-12-30)
    String = 8,    // UTF-16
    Object = 9,    // dispatch reference, null = Nothing
    Error = 10,    // an error code; "missing argument" is one
    Boolean = 11,
    Variant = 12,
    Byte = 17,
    Array = 0x2000 | 12,       // array of variants
    Reference = 0x4000 | 12,   // refers to another variant (a by-reference argument)
};

// Error code of an omitted argument.
constexpr int32_t kMissingArgument = static_cast<int32_t>(0x80020004u);

static_assert(std::endian::native == std::endian::little, "variants keep small values in the low bytes");

class CVariant {
public:
    CVariant() noexcept : m_type(EVarType::Empty) { m_cy = 0; }
    CVariant(const CVariant& other) : m_type(other.m_type) {
        m_cy = other.m_cy;
        if (Owns(m_type))
            CopySlow(other);
    }
    CVariant(CVariant&& other) noexcept : m_type(other.m_type) {
        m_cy = other.m_cy;
        other.m_type = EVarType::Empty;
    }
    CVariant& operator=(const CVariant& other) {
        if (!((static_cast<uint16_t>(m_type) | static_cast<uint16_t>(other.m_type)) & 8) ||
            (!Owns(m_type) && !Owns(other.m_type))) {
            m_type = other.m_type;
            m_cy = other.m_cy;
            return *this;
        }
        if (this != &other) {
            CVariant copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    CVariant& operator=(CVariant&& other) noexcept {
        if (this != &other) {
            Clear();
            m_type = other.m_type;
            m_cy = other.m_cy;
            other.m_type = EVarType::Empty;
        }
        return *this;
    }
    ~CVariant() { Clear(); }

    // Small values are stored with one store of the whole word: a narrow
    // store followed by a copy of the word would stall the processor.
    CVariant(bool value) noexcept : m_type(EVarType::Boolean) { m_cy = value ? 1 : 0; }
    CVariant(int16_t value) noexcept : m_type(EVarType::Integer) { m_cy = static_cast<uint16_t>(value); }
    CVariant(int32_t value) noexcept : m_type(EVarType::Long) { m_cy = static_cast<uint32_t>(value); }
    CVariant(double value) noexcept : m_type(EVarType::Double) { m_r8 = value; }
    CVariant(float value) noexcept : m_type(EVarType::Single) { m_cy = std::bit_cast<uint32_t>(value); }
    CVariant(std::u16string_view text);
    CVariant(const char16_t* text) : CVariant(std::u16string_view(text)) {}
    CVariant(const std::u16string& text) : CVariant(std::u16string_view(text)) {}
    CVariant(std::u16string&& text);
    // Takes a reference of the object (null gives Nothing).
    CVariant(IDispatch* object) noexcept;
    CVariant(CVariantArray array);

    static CVariant Null() { CVariant v; v.m_type = EVarType::Null; return v; }
    static CVariant Byte(uint8_t value) { CVariant v; v.m_type = EVarType::Byte; v.m_cy = value; return v; }
    static CVariant Currency(int64_t tenThousandths) { CVariant v; v.m_type = EVarType::Currency; v.m_cy = tenThousandths; return v; }
    static CVariant Date(double dayNumber) { CVariant v; v.m_type = EVarType::Date; v.m_r8 = dayNumber; return v; }
    static CVariant Error(int32_t code) { CVariant v; v.m_type = EVarType::Error; v.m_cy = static_cast<uint32_t>(code); return v; }
    static CVariant Missing() { return Error(kMissingArgument); }
    static CVariant Nothing() { return CVariant(static_cast<IDispatch*>(nullptr)); }
    // A reference to another variant, which must outlive this one.
    static CVariant RefTo(CVariant* target) { CVariant v; v.m_type = EVarType::Reference; v.m_ref = target; return v; }

    EVarType Type() const noexcept { return m_type; }
    bool IsEmpty() const noexcept { return m_type == EVarType::Empty; }
    bool IsNull() const noexcept { return m_type == EVarType::Null; }
    bool IsObject() const noexcept { return m_type == EVarType::Object; }
    bool IsArray() const noexcept { return m_type == EVarType::Array; }
    bool IsString() const noexcept { return m_type == EVarType::String; }
    bool IsMissing() const noexcept { return m_type == EVarType::Error && m_i4 == kMissingArgument; }
    bool IsReference() const noexcept { return m_type == EVarType::Reference; }
    // True for the subtypes that take part in arithmetic as numbers.
    bool IsNumeric() const noexcept;

    int16_t Integer() const noexcept { return m_i2; }
    int32_t Long() const noexcept { return m_i4; }
    float Single() const noexcept { return m_r4; }
    double Double() const noexcept { return m_r8; }
    int64_t CurrencyValue() const noexcept { return m_cy; }
    double DateValue() const noexcept { return m_r8; }
    bool Boolean() const noexcept { return m_bool; }
    uint8_t ByteValue() const noexcept { return m_ui1; }
    int32_t ErrorCode() const noexcept { return m_i4; }
    const std::u16string& String() const noexcept;
    // Whether two String variants share one text, and how many hold it.
    bool SharesText(const CVariant& other) const noexcept {
        return m_type == EVarType::String && other.m_type == EVarType::String && m_str == other.m_str;
    }
    int32_t TextRefs() const noexcept {
        return m_type == EVarType::String ? m_str->refs.load(std::memory_order_relaxed) : 0;
    }
    // The text of a String variant to change in place, made its own first
    // when others share it.
    std::u16string& MutableString();
    IDispatch* Object() const noexcept { return m_obj; }
    CVariantArray& Array() const noexcept { return *m_arr; }
    CVariant* Ref() const noexcept { return m_ref; }
    // This variant, or the one a reference leads to.
    const CVariant& Deref() const noexcept { return m_type == EVarType::Reference ? *m_ref : *this; }
    CVariant& Deref() noexcept { return m_type == EVarType::Reference ? *m_ref : *this; }

    // Copies other when neither holds a string, object or array (a copy
    // of bits); false, and nothing done, otherwise.
    bool AssignPlain(const CVariant& other) noexcept {
        if (Owns(m_type) || Owns(other.m_type))
            return false;
        m_type = other.m_type;
        m_cy = other.m_cy;
        return true;
    }

    void Clear() noexcept {
        if (Owns(m_type))
            ClearSlow();
        m_type = EVarType::Empty;
    }

private:
    struct SStringData {
        std::atomic<int32_t> refs;
        std::u16string text;
    };
    // Whether the subtype holds a string, object or array to share or free.
    // All three have bit 3 set, which the numbers lack: one test for them.
    static bool Owns(EVarType t) noexcept {
        return (static_cast<uint16_t>(t) & 8) &&
               (t == EVarType::String || t == EVarType::Object || t == EVarType::Array);
    }
    void ClearSlow() noexcept;
    // Shares or copies what other holds beyond its bits (already copied).
    void CopySlow(const CVariant& other);

    EVarType m_type;
    union {
        int16_t m_i2;
        int32_t m_i4;
        float m_r4;
        double m_r8;
        int64_t m_cy;
        bool m_bool;
        uint8_t m_ui1;
        SStringData* m_str;
        IDispatch* m_obj;
        CVariantArray* m_arr;
        CVariant* m_ref;
    };
};

// A variant array with one or more dimensions, each with its lower bound.
// Elements are stored with the first index varying fastest, so that growing
// the last dimension keeps every element in place.
class CVariantArray {
public:
    struct SBound {
        int32_t lower;
        int32_t count;
    };

    CVariantArray() = default;
    explicit CVariantArray(std::vector<SBound> bounds);
    // A copy is a dynamic, unlocked array of its own.
    CVariantArray(const CVariantArray& other)
        : m_bounds(other.m_bounds), m_data(other.m_data), m_single(other.m_single) {}
    CVariantArray& operator=(const CVariantArray& other) {
        CVariantArray copy(other);
        return *this = std::move(copy);
    }
    // What is moved from is left without elements.
    CVariantArray(CVariantArray&& other) noexcept
        : m_bounds(std::move(other.m_bounds)), m_data(std::move(other.m_data)), m_locks(other.m_locks),
          m_fixed(other.m_fixed), m_single(other.m_single) {
        other.Reset();
    }
    CVariantArray& operator=(CVariantArray&& other) noexcept {
        if (this != &other) {
            m_bounds = std::move(other.m_bounds);
            m_data = std::move(other.m_data);
            m_locks = other.m_locks;
            m_fixed = other.m_fixed;
            m_single = other.m_single;
            other.Reset();
        }
        return *this;
    }
    // A one-dimensional array with lower bound 0 holding the given values.
    static CVariantArray FromValues(std::vector<CVariant> values);

    size_t Dimensions() const { return m_bounds.size(); }
    const std::vector<SBound>& Bounds() const { return m_bounds; }
    int32_t LowerBound(size_t dimension) const { return m_bounds[dimension].lower; }
    int32_t UpperBound(size_t dimension) const { return m_bounds[dimension].lower + m_bounds[dimension].count - 1; }
    size_t Size() const { return m_data.size(); }
    std::vector<CVariant>& Elements() { return m_data; }
    const std::vector<CVariant>& Elements() const { return m_data; }

    // The element at the given indexes; raises "subscript out of range".
    CVariant& At(std::span<const int32_t> indexes);
    [[gnu::always_inline]] CVariant& At1(int32_t index) {
        if (CVariant* element = Find1(index))
            return *element;
        return At(std::span<const int32_t>(&index, 1));
    }
    // The element of a one-dimensional array at index, or null (out of
    // range, or another number of dimensions).
    [[gnu::always_inline]] CVariant* Find1(int64_t index) {
        uint64_t offset = static_cast<uint64_t>(index - m_single.lower);
        return offset < static_cast<uint64_t>(m_single.count) ? m_data.data() + offset : nullptr;
    }
    // New bounds; with preserve only the last dimension may change and the
    // elements are kept.
    void Redim(std::vector<SBound> bounds, bool preserve);

    // A fixed array (declared with its bounds) keeps its shape for good.
    void SetFixed() { m_fixed = true; }
    bool IsFixed() const { return m_fixed; }

    // While locked (an element is passed by reference) the shape is fixed.
    void Lock() { ++m_locks; }
    void Unlock() { --m_locks; }
    bool IsLocked() const { return m_locks > 0; }

private:
    void Reset() noexcept {
        m_bounds.clear();
        m_data.clear();
        m_locks = 0;
        m_fixed = false;
        m_single = {0, 0};
    }
    // Sets m_single from m_bounds.
    void Shaped() noexcept { m_single = m_bounds.size() == 1 ? m_bounds[0] : SBound{0, 0}; }

    std::vector<SBound> m_bounds;
    std::vector<CVariant> m_data;
    int32_t m_locks = 0;
    bool m_fixed = false;
    // The bounds of a one-dimensional array, for Find1; none (count 0) for
    // other shapes.
    SBound m_single{0, 0};
};

} // namespace Automation
