#pragma once
// ICC profiles of JPEG 2000 pages, applied as OpenJPEG's tools apply them:
// through Little CMS, from the profile to sRGB with the profile's rendering
// intent, eight bits a sample.

#include <cstdint>
#include <memory>
#include <vector>

// Colour spaces a profile's header may name.
constexpr uint32_t kIccGrey = 0x47524159; // 'GRAY'
constexpr uint32_t kIccRgb = 0x52474220;  // 'RGB '
constexpr uint32_t kIccCmyk = 0x434D594B; // 'CMYK'
constexpr uint32_t kIccLab = 0x4C616220;  // 'Lab '

// The colour space of the profile's header; 0 when the profile does not open.
uint32_t IccColourSpace(const std::vector<uint8_t>& profile);

// Turns rows of grey or R, G, B samples into sRGB R, G, B. A profile whose
// transform cannot be made leaves R, G, B as they are and repeats grey.
class CIccToSrgb {
public:
    CIccToSrgb(const std::vector<uint8_t>& profile, bool grey);
    ~CIccToSrgb();
    CIccToSrgb(const CIccToSrgb&) = delete;
    CIccToSrgb& operator=(const CIccToSrgb&) = delete;

    // pixels samples of in (one or three each) to three each in out.
    void Apply(const uint8_t* in, uint8_t* out, int pixels) const;

private:
    void* m_transform = nullptr;
    bool m_grey;
};
