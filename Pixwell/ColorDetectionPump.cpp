#include "ColorDetectionPump.h"

#include "ImageLog.h"

#include "RLELines.h"

#include "ERRORS.h"
#include "alloc.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kMaxWidth = 32766;
constexpr int kBlocksPerPage = 16;

// One block allocator per histogram size, alive while a pump of that kind
// is: a grey and a colour pump alive together each get blocks that fit.
struct CHistogramBlocks {
    std::unique_ptr<NObj::CBlockManager> manager;
    int users = 0;
};

CHistogramBlocks& BlocksOf(int kind)
{
    static CHistogramBlocks grey, colour;
    return kind == 1 ? grey : colour;
}

void UseBlocks(int kind, int blockBytes)
{
    CHistogramBlocks& blocks = BlocksOf(kind);
    if (blocks.users++ == 0)
        blocks.manager = std::make_unique<NObj::CBlockManager>(blockBytes, kBlocksPerPage * blockBytes);
}

void LeaveBlocks(int kind)
{
    CHistogramBlocks& blocks = BlocksOf(kind);
    if (--blocks.users == 0)
        blocks.manager.reset();
}

int LargestBin(const int32_t* counts, int bins)
{
    int best = -1;
    for (int i = 0; i < bins; ++i)
        if (counts[i] > 0 && (best < 0 || counts[i] > counts[best]))
            best = i;
    return best;
}

NObj::CUnicodeString HistogramText(const char16_t* heading, const int32_t* counts, int bins)
{
    NObj::CUnicodeString text(heading);
    for (int i = 0; i < bins; ++i) {
        text += NObj::CUnicodeString::Sprintf(u"%d\t", counts[i]);
        if (i % 8 == 7)
            text.Append(u"\r\n");
    }
    text.Append(u"\r\n");
    return text;
}

} // namespace

CTextBackgroundColorPump::CTextBackgroundColorPump(const std::vector<Rgn::CRegion>& regions,
                                                   const std::vector<int>& keys, int width, int kind)
    : m_width(width), m_kind(kind)
{
    if (!NOBJ_ASSERT(kind == 1 || kind == 3) || !NOBJ_ASSERT(!regions.empty()) ||
        !NOBJ_ASSERT(keys.size() == regions.size()) || !NOBJ_ASSERT(width > 0 && width <= kMaxWidth))
        return;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!NOBJ_ASSERT(!regions[i].IsEmpty()))
            return;
        CBox box;
        box.region = regions[i];
        box.bounds = regions[i].GetBoundingRect();
        box.key = keys[i];
        m_boxes.push_back(std::move(box));
    }
    std::vector<int> order(m_boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_boxes[a].bounds.top < m_boxes[b].bounds.top; });
    std::vector<CBox> sorted;
    for (int i : order)
        sorted.push_back(m_boxes[static_cast<std::size_t>(i)]);
    m_boxes = std::move(sorted);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        int box = 0;
        while (!(m_boxes[box].key == keys[i] && m_boxes[box].region == regions[i]))
            ++box;
        m_boxOfInput.push_back(box);
    }
    inputSize[0] = width * kind;
    inputAlignment[0] = width * kind;
    inputSize[1] = RLELineBytes(width);
    inputAlignment[1] = 4;
    UseBlocks(m_kind, bins() * 4);
}

CTextBackgroundColorPump::~CTextBackgroundColorPump()
{
    if (m_boxOfInput.empty())
        return;
    for (CBox& box : m_boxes) {
        BlocksOf(m_kind).manager->Free(box.text);
        BlocksOf(m_kind).manager->Free(box.background);
        box.text = box.background = nullptr;
    }
    LeaveBlocks(m_kind);
}

int CTextBackgroundColorPump::PixelBin(const uint8_t* pixel, int kind)
{
    if (kind == 1)
        return pixel[0];
    return (pixel[0] >> 4) << 8 | (pixel[2] >> 4) << 4 | pixel[1] >> 4;
}

TColor CTextBackgroundColorPump::DecodeBin(int bin, int kind)
{
    if (bin < 0)
        return kNoColor;
    if (kind == 1)
        return static_cast<TColor>(255 - bin) * 0x010101u;
    const TColor first = 17u * ((bin >> 8) & 15), second = 17u * (bin & 15), third = 17u * ((bin >> 4) & 15);
    return first | second << 8 | third << 16;
}

void CTextBackgroundColorPump::activate(int index)
{
    CBox& box = m_boxes[static_cast<std::size_t>(index)];
    NObj::CBlockManager& blocks = *BlocksOf(m_kind).manager;
    box.text = static_cast<int32_t*>(blocks.Alloc(static_cast<std::size_t>(bins()) * 4));
    box.background = static_cast<int32_t*>(blocks.Alloc(static_cast<std::size_t>(bins()) * 4));
    std::memset(box.text, 0, static_cast<std::size_t>(bins()) * 4);
    std::memset(box.background, 0, static_cast<std::size_t>(bins()) * 4);
    auto at = std::upper_bound(m_active.begin(), m_active.end(), box.bounds.bottom,
                               [this](int bottom, int other) { return bottom < m_boxes[other].bounds.bottom; });
    m_active.insert(at, index);
}

void CTextBackgroundColorPump::finish(int index)
{
    CBox& box = m_boxes[static_cast<std::size_t>(index)];
    if (!box.text)
        return;
    box.textBin = LargestBin(box.text, bins());
    box.backgroundBin = LargestBin(box.background, bins());
    if (DetectColorHistogramLog.IsOpen() && DetectColorHistogramLog.IsEnabled()) {
        DetectColorHistogramLog.Write(HistogramText(u"TextHistogram: \r\n", box.text, bins()));
        DetectColorHistogramLog.Write(HistogramText(u"BackgroundHistogram: \r\n", box.background, bins()));
    }
    BlocksOf(m_kind).manager->Free(box.text);
    BlocksOf(m_kind).manager->Free(box.background);
    box.text = box.background = nullptr;
}

void CTextBackgroundColorPump::Start()
{
    for (int box : m_active)
        finish(box);
    m_active.clear();
    for (CBox& box : m_boxes)
        box.textBin = box.backgroundBin = -1;
    m_row = 0;
    m_next = 0;
    for (; m_next < static_cast<int>(m_boxes.size()) && m_boxes[m_next].bounds.top <= 0; ++m_next)
        if (m_boxes[m_next].bounds.bottom > 0)
            activate(m_next);
    m_binCache.assign(static_cast<std::size_t>(m_width), -1);
    m_black.assign(static_cast<std::size_t>(m_width), 0);
}

void CTextBackgroundColorPump::countRow(const uint8_t* pixels, const TRLEWord* blackWhite)
{
    std::fill(m_binCache.begin(), m_binCache.end(), -1);
    std::fill(m_black.begin(), m_black.end(), 0);
    for (const TRLEWord* w = blackWhite; *w != kRLETerminator; ++w)
        for (int x = std::max(0, StrokeStart(*w)); x < std::min(m_width, StrokeEnd(*w)); ++x)
            m_black[static_cast<std::size_t>(x)] = 1;
    for (int index : m_active) {
        CBox& box = m_boxes[static_cast<std::size_t>(index)];
        const bool inverse = (box.key & 1) != 0;
        for (const TRLEWord* w = box.region.GetRowRLE(m_row); *w != kRLETerminator; ++w)
            for (int x = std::max(0, StrokeStart(*w)); x < std::min(m_width, StrokeEnd(*w)); ++x) {
                int& bin = m_binCache[static_cast<std::size_t>(x)];
                if (bin < 0)
                    bin = PixelBin(pixels + static_cast<std::size_t>(x) * m_kind, m_kind);
                const bool text = (m_black[static_cast<std::size_t>(x)] != 0) != inverse;
                ++(text ? box.text : box.background)[bin];
            }
    }
}

TPumpStepResult CTextBackgroundColorPump::Step()
{
    const int lineBytes = m_width * m_kind;
    bool progress = false;
    for (;;) {
        if (GetInputSize(0) < lineBytes)
            break;
        const int words = GetInputSize(1) / 4;
        const auto* mask = reinterpret_cast<const TRLEWord*>(GetInputBuffer(1));
        const TRLEWord* next = words > 0 ? SkipRLELines(mask, mask + words, 1) : nullptr;
        if (!next)
            break;
        countRow(GetInputBuffer(0), mask);
        ConsumeInput(0, lineBytes);
        ConsumeInput(1, static_cast<int>(next - mask) * 4);
        ++m_row;
        for (; m_next < static_cast<int>(m_boxes.size()) && m_boxes[m_next].bounds.top <= m_row; ++m_next)
            if (m_boxes[m_next].bounds.bottom > m_row)
                activate(m_next);
        while (!m_active.empty() && m_boxes[m_active.front()].bounds.bottom <= m_row) {
            finish(m_active.front());
            m_active.erase(m_active.begin());
        }
        progress = true;
    }
    if (progress)
        return PSR_Continue;
    const CPump* image = GetInputSourcePump(0);
    const CPump* mask = GetInputSourcePump(1);
    if (image && image->IsComplete() && GetInputSize(0) < lineBytes && mask && mask->IsComplete())
        return PSR_Complete;
    return PSR_Wait;
}

void CTextBackgroundColorPump::Close()
{
    for (int box : m_active)
        finish(box);
    m_active.clear();
}

void CTextBackgroundColorPump::GetColors(int input, TColor& text, TColor& background) const
{
    if (!NOBJ_ASSERT(input >= 0 && input < static_cast<int>(m_boxOfInput.size())))
        return;
    const CBox& box = m_boxes[static_cast<std::size_t>(m_boxOfInput[static_cast<std::size_t>(input)])];
    text = DecodeBin(box.textBin, m_kind);
    background = DecodeBin(box.backgroundBin, m_kind);
}
