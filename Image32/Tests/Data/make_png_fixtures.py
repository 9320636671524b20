#!/usr/bin/python3
# Writes the PNG fixtures of the PNG tests and, for each, NAME.rgb: the pixels
# as Debian's python3-pil decodes them (R, G, B, top line first; 16-bit
# samples by their high byte). Files python3-pil cannot write (grey of 2 and
# 4 bits, 16-bit colour, interlaced files, a damaged ancillary chunk) come
# from the small writer below. Run once from this folder:
#   /usr/bin/python3 make_png_fixtures.py
import struct
import warnings
import zlib
from PIL import Image

W, H = 13, 12
# Transparency given per palette entry is what the fixture is about.
warnings.simplefilter("ignore")

# x0, y0, dx, dy of the seven interlace passes.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def pack(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per = 8 // depth
    for i in range(0, len(samples), per):
        byte = 0
        for k, s in enumerate(samples[i:i + per]):
            byte |= s << (8 - depth * (k + 1))
        out.append(byte)
    return bytes(out)


def own_png(name, depth, ctype, pixel, interlace=False, plte=None, trns=None, extra=b""):
    def row(y, xs):
        return b"\0" + pack([s for x in xs for s in pixel(x, y)], depth)

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            xs = list(range(x0, W, dx))
            if xs:
                raw += b"".join(row(y, xs) for y in range(y0, H, dy))
    else:
        raw = b"".join(row(y, range(W)) for y in range(H))
    body = chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, ctype, 0, 0, 1 if interlace else 0))
    if plte:
        body += chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns:
        body += chunk(b"tRNS", trns)
    body += extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    with open(name + ".png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + body)


def decoded(name):
    with Image.open(name + ".png") as im:
        if im.mode.startswith("I"):
            grey = bytes(v >> 8 for v in im.getdata())
            rgb = bytes(v for g in grey for v in (g, g, g))
        else:
            rgb = im.convert("RGB").tobytes()
    with open(name + ".rgb", "wb") as f:
        f.write(rgb)


def grey(levels):
    return lambda x, y: ((x * 7 + y * 5) % levels,)


def colour(x, y):
    return ((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * 91 + y * 3) % 256)


def wide(value, x, y):
    return value * 257 ^ ((x * 29 + y) % 256)


PALETTE16 = [((i * 53) % 256, (i * 97) % 256, (i * 11) % 256) for i in range(16)]
GREY_PALETTE = [(v, v, v) for v in (0, 60, 130, 255)]


def pil(name, mode, data, palette=None, **options):
    im = Image.new(mode, (W, H))
    im.putdata(data)
    if palette:
        im.putpalette([c for entry in palette for c in entry])
    im.save(name + ".png", **options)


points = [(x, y) for y in range(H) for x in range(W)]
pil("grey1", "1", [255 * ((x + y) % 3 == 0) for x, y in points])
pil("grey8", "L", [(x * 19 + y * 7) % 256 for x, y in points], dpi=(300, 300))
pil("grey16", "I;16", [wide((x * 19 + y * 7) % 256, x, y) for x, y in points])
pil("palette1", "P", [(x + y) % 2 for x, y in points], [(200, 10, 30), (5, 250, 90)], bits=1)
pil("palette2_grey", "P", [(x + 2 * y) % 4 for x, y in points], GREY_PALETTE, bits=2)
pil("palette4", "P", [(x * 3 + y) % 16 for x, y in points], PALETTE16, bits=4)
pil("palette8", "P", [(x * 17 + y * 3) % 256 for x, y in points],
    [((i * 7) % 256, (i * 13) % 256, 255 - i) for i in range(256)])
pil("palette4_trns", "P", [(x * 3 + y) % 16 for x, y in points], PALETTE16, bits=4,
    transparency=bytes(range(0, 256, 16)))
pil("grey_alpha", "LA", [((x * 19 + y) % 256, (x * y) % 256) for x, y in points])
pil("rgb8", "RGB", [colour(x, y) for x, y in points], dpi=(96, 96))
pil("rgba8", "RGBA", [colour(x, y) + ((x + y) * 9 % 256,) for x, y in points])

own_png("grey2", 2, 0, grey(4))
own_png("grey4", 4, 0, grey(16))
own_png("rgb16", 16, 2, lambda x, y: tuple(wide(c, x, y) for c in colour(x, y)))
own_png("rgba16", 16, 6, lambda x, y: tuple(wide(c, x, y) for c in colour(x, y) + (77,)))
own_png("grey_alpha16", 16, 4, lambda x, y: (wide((x * 19 + y) % 256, x, y), 1000))
own_png("grey8_adam7", 8, 0, lambda x, y: ((x * 19 + y * 7) % 256,), interlace=True)
own_png("grey1_adam7", 1, 0, grey(2), interlace=True)
own_png("rgb8_adam7", 8, 2, colour, interlace=True)
own_png("palette4_trns_adam7", 4, 3, lambda x, y: ((x * 3 + y) % 16,), interlace=True, plte=PALETTE16,
        trns=bytes(range(0, 256, 16)))
# Two pixel-density chunks: libpng warns about the second and goes on.
DENSITY = chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1))
own_png("rgb8_duplicate_phys", 8, 2, colour, extra=DENSITY + DENSITY)


# Headers of 30000 by 30000 RGBA pages, plain and interlaced, without their
# pixels: only the opening is tried.
for name, interlace in [("huge", 0), ("huge_adam7", 1)]:
    with open(name + ".png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 6, 0, 0, interlace))
                + chunk(b"IDAT", zlib.compress(b"\0" * 16)) + chunk(b"IEND", b""))

for name in ["grey1", "grey2", "grey4", "grey8", "grey16", "palette1", "palette2_grey", "palette4", "palette8",
             "palette4_trns", "grey_alpha", "grey_alpha16", "rgb8", "rgb16", "rgba8", "rgba16", "grey8_adam7",
             "grey1_adam7", "rgb8_adam7", "palette4_trns_adam7", "rgb8_duplicate_phys"]:
    decoded(name)
