/*
 * Manages what a variant holds besides plain numbers, and the arrays it can own. Text is shared
 * between copies under an atomic count and duplicated before a write, objects are counted through
 * AddRef and Release, and an array belongs to one variant and is copied whole. Array elements lie
 * in one flat vector with the first dimension varying fastest, and both At and a preserving Redim
 * depend on that layout.
 */
#include "Automation/Variant.h"

#include "Automation/Dispatch.h"
#include "Automation/Errors.h"

#include <utility>

namespace Automation {

namespace {
// Gives String() something to refer to when the variant holds no text.
const std::u16string kEmptyText;
}

CVariant::CVariant(std::u16string_view text) : m_type(EVarType::String) {
    m_str = new SStringData{{1}, std::u16string(text)};
}

CVariant::CVariant(std::u16string&& text) : m_type(EVarType::String) {
    m_str = new SStringData{{1}, std::move(text)};
}

CVariant::CVariant(IDispatch* object) noexcept : m_type(EVarType::Object) {
    m_cy = 0;
    m_obj = object;
    // A null object is allowed; the variant is still of type Object.
    if (object)
        object->AddRef();
}

CVariant::CVariant(CVariantArray array) : m_type(EVarType::Array) {
    m_arr = new CVariantArray(std::move(array));
}

// Expects the type and payload to be copied from other already, and adds what a plain copy lacks:
// a reference or an array of its own.
void CVariant::CopySlow(const CVariant& other) {
    switch (other.m_type) {
    case EVarType::String:
        other.m_str->refs.fetch_add(1, std::memory_order_relaxed);
        break;
    case EVarType::Object:
        if (m_obj)
            m_obj->AddRef();
        break;
    case EVarType::Array:
        // While the allocation can throw, this variant counts as Empty. Otherwise it would still
        // claim the source's array, and ClearSlow would delete that.
        m_type = EVarType::Empty;
        m_arr = new CVariantArray(*other.m_arr);
        m_type = EVarType::Array;

        break;
    default:
        break;
    }
}

// Releases the payload but leaves m_type and the pointer as they were, so the caller must
// overwrite them before the variant is used again.
void CVariant::ClearSlow() noexcept {
    switch (m_type) {
    case EVarType::String:
        if (m_str->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_str;
        break;
    case EVarType::Object:
        if (m_obj)
            m_obj->Release();
        break;
    case EVarType::Array:
        delete m_arr;
        break;
    default:
        break;
    }
}

const std::u16string& CVariant::String() const noexcept {
    return m_type == EVarType::String ? m_str->text : kEmptyText;
}

// The variant must hold text; this is not checked. Shared text is duplicated first, so a write
// stays invisible to other copies.
std::u16string& CVariant::MutableString() {
    if (m_str->refs.load(std::memory_order_acquire) != 1) {
        auto* own = new SStringData{{1}, m_str->text};
        // The other holders may have let go since the load above, which makes this the last
        // reference and the delete necessary.
        if (m_str->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_str;
        m_str = own;
    }
    return m_str->text;
}

// Tells by subtype alone: Date and Boolean count as numeric, Empty and text such as "12" do not.
bool CVariant::IsNumeric() const noexcept {
    switch (m_type) {
    case EVarType::Integer:
    case EVarType::Long:
    case EVarType::Single:
    case EVarType::Double:
    case EVarType::Currency:
    case EVarType::Date:
    case EVarType::Boolean:
    case EVarType::Byte:
        return true;
    default:
        return false;
    }
}

CVariantArray::CVariantArray(std::vector<SBound> bounds) : m_bounds(std::move(bounds)) {
    size_t total = 1;
    for (const auto& b : m_bounds) {
        if (b.count < 0)
            ThrowScriptError(errSubscriptOutOfRange);
        total *= static_cast<size_t>(b.count);
        // Tested after each factor, so the product stays small enough not to wrap in a 64-bit
        // size_t. A count of 0 is allowed.
        if (total > (size_t(1) << 24))
            ThrowScriptError(errOutOfMemory);
    }
    // Without dimensions total is still 1, yet the array must hold nothing.
    m_data.resize(m_bounds.empty() ? 0 : total);
    Shaped();
}

CVariantArray CVariantArray::FromValues(std::vector<CVariant> values) {
    CVariantArray array;
    array.m_bounds = {{0, static_cast<int32_t>(values.size())}};
    array.m_data = std::move(values);
    array.Shaped();
    return array;
}

CVariant& CVariantArray::At(std::span<const int32_t> indexes) {
    if (indexes.size() != m_bounds.size())
        ThrowScriptError(errSubscriptOutOfRange);
    size_t offset = 0;
    size_t stride = 1;
    for (size_t d = 0; d < indexes.size(); ++d) {
        // Widened first, because an index minus a negative lower bound can exceed 32 bits.
        int64_t i = int64_t(indexes[d]) - m_bounds[d].lower;
        if (i < 0 || i >= m_bounds[d].count)
            ThrowScriptError(errSubscriptOutOfRange);
        // In an array of 3 by 2, {2, 1} lands at 2 + 1 * 3 = 5.
        offset += static_cast<size_t>(i) * stride;
        stride *= static_cast<size_t>(m_bounds[d].count);
    }
    return m_data[offset];
}

void CVariantArray::Redim(std::vector<SBound> bounds, bool preserve) {
    if (m_locks > 0 || m_fixed)
        ThrowScriptError(errArrayLocked);
    if (preserve && !m_bounds.empty()) {
        if (bounds.size() != m_bounds.size())
            ThrowScriptError(errSubscriptOutOfRange);
        // Only the last dimension may differ. It has the largest stride, so growing 3 by 2 to 3 by
        // 4 leaves elements 0 to 5 at their offsets and a flat move is enough.
        for (size_t d = 0; d + 1 < bounds.size(); ++d)
            if (bounds[d].lower != m_bounds[d].lower || bounds[d].count != m_bounds[d].count)
                ThrowScriptError(errSubscriptOutOfRange);
        // Built before any element moves, so bounds that are refused leave the array as it was.
        CVariantArray grown(bounds);
        size_t keep = std::min(grown.m_data.size(), m_data.size());
        for (size_t i = 0; i < keep; ++i)
            grown.m_data[i] = std::move(m_data[i]);
        m_bounds = std::move(grown.m_bounds);
        m_data = std::move(grown.m_data);
        Shaped();
        return;
    }
    CVariantArray fresh(std::move(bounds));
    m_bounds = std::move(fresh.m_bounds);
    m_data = std::move(fresh.m_data);
    Shaped();
}

} // namespace Automation
