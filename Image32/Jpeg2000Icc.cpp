#include "Jpeg2000Icc.h"

#include "Exceptions.h"

#include <lcms2.h>

#include <algorithm>

namespace {

struct CProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using TProfile = std::unique_ptr<void, CProfileCloser>;

TProfile OpenProfile(const std::vector<uint8_t>& profile)
{
    if (profile.empty())
        return nullptr;
    return TProfile(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())));
}

} // namespace

uint32_t IccColourSpace(const std::vector<uint8_t>& profile)
{
    const TProfile opened = OpenProfile(profile);
    return opened ? uint32_t(cmsGetColorSpace(opened.get())) : 0;
}

CIccToSrgb::CIccToSrgb(const std::vector<uint8_t>& profile, bool grey) : m_grey(grey)
{
    const TProfile in = OpenProfile(profile);
    const TProfile out(cmsCreate_sRGBProfile());
    if (!in || !out)
        return;
    m_transform = cmsCreateTransform(in.get(), grey ? TYPE_GRAY_8 : TYPE_RGB_8, out.get(), TYPE_RGB_8,
                                     cmsGetHeaderRenderingIntent(in.get()), 0);
}

CIccToSrgb::~CIccToSrgb()
{
    if (m_transform)
        cmsDeleteTransform(m_transform);
}

void CIccToSrgb::Apply(const uint8_t* in, uint8_t* out, int pixels) const
{
    NOBJ_ASSERT(pixels >= 0);
    if (m_transform) {
        cmsDoTransform(m_transform, in, out, cmsUInt32Number(pixels));
    } else if (m_grey) {
        for (int i = 0; i < pixels; ++i)
            std::fill_n(out + 3 * i, 3, in[i]);
    } else if (in != out) {
        std::copy_n(in, 3 * size_t(pixels), out);
    }
}
