#pragma once
// Pumps between the colour layouts: R, G, B (pixel format 11), Y, Cb, Cr
// (format 12, Cb and Cr signed), 8-bit grey, palettes, mask pixels and planar
// lines. The arithmetic is integer and fixed to the bit.

#include "Pump.h"

#include <cstdint>

// The base of the pumps that convert pixel by pixel: in place when a pixel
// does not grow, else into room asked for the whole pixels at hand.
class CPixelPump : public CPump {
public:
    TPumpStepResult Step() override;

protected:
    CPixelPump(int inBytes, int outBytes);
    virtual void Convert(const uint8_t* in, uint8_t* out, int pixels) = 0;

private:
    int m_inBytes;
    int m_outBytes;
};

class CRGBToYCCPump : public CPixelPump {
public:
    CRGBToYCCPump() : CPixelPump(3, 3) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

// The same from B, G, R, as bottom-up BMP files store their pixels.
class CReverseRGBToYCCPump : public CPixelPump {
public:
    CReverseRGBToYCCPump() : CPixelPump(3, 3) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

class CYCCToRGBPump : public CPixelPump {
public:
    CYCCToRGBPump() : CPixelPump(3, 3) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

// Grey is darkness: 255 - Y.
class CYCCToGrayPump : public CPixelPump {
public:
    CYCCToGrayPump() : CPixelPump(3, 1) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

class CGrayToYCCPump : public CPixelPump {
public:
    CGrayToYCCPump();

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

// Palette indices to R, G, B. The palette holds entries of blue, green, red
// and an unused byte, is not owned and must outlive the run; an index beyond
// its entries gives black.
class CColorMapToRGBPump : public CPixelPump {
public:
    explicit CColorMapToRGBPump(const uint8_t* palette, int entries = 256);

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;

private:
    const uint8_t* m_palette;
    int m_entries;
};

// Little-endian 16-bit or 32-bit pixels to three bytes, one per mask in order.
class CFromMaskToRGBPump : public CPixelPump {
public:
    CFromMaskToRGBPump(int bitsPerPixel, uint32_t mask1, uint32_t mask2, uint32_t mask3);

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;

private:
    struct CField {
        uint32_t mask;
        int low;
        int width;
    };
    CField m_fields[3];
    int m_bytes;
};

// R, G, B to 16-bit pixels of five bits each, little-endian, bit 15 clear.
class CRGBToMask16Pump : public CPixelPump {
public:
    CRGBToMask16Pump() : CPixelPump(3, 2) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

// The colour negative on Y, Cb, Cr.
class CInverseBrightnessPump : public CPixelPump {
public:
    CInverseBrightnessPump() : CPixelPump(3, 3) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

// The colour negative on R, G, B.
class CInverseColorPump : public CPixelPump {
public:
    CInverseColorPump() : CPixelPump(3, 3) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

// Exchanges the first and third byte of every pixel.
class CReverseRGBPump : public CPixelPump {
public:
    CReverseRGBPump() : CPixelPump(3, 3) {}

protected:
    void Convert(const uint8_t* in, uint8_t* out, int pixels) override;
};

// Planar lines (width bytes of each of three planes) to pixel lines.
class CColorMixerPump : public CPump {
public:
    explicit CColorMixerPump(int width);
    TPumpStepResult Step() override;

private:
    int m_width;
};

// The luminance of format 12 from R, G, B: (77 R + 150 G + 29 B) >> 8.
int RGBToLuminance(int r, int g, int b);
// Y, Cb and Cr of format 12, the chroma clamped to -128..127.
void RGBToYCC(int r, int g, int b, int& y, int& cb, int& cr);
// R, G, B of a luminance and signed chroma, each clamped to 0..255.
void YCCToRGB(int y, int cb, int cr, uint8_t* rgb);

// R, G, B of Y, Cb, Cr pixels, as CYCCToRGBPump computes them. Chroma bytes
// are read as byte ^ chromaFlip - 128: a flip of 0x80 reads the library's
// signed chroma, 0 the unsigned chroma of JPEG samples. out may be in.
void YCCToRGB(const uint8_t* in, uint8_t* out, int pixels, uint8_t chromaFlip);
// The same from three planes of samples.
void YCCPlanesToRGB(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int pixels,
                    uint8_t chromaFlip);
