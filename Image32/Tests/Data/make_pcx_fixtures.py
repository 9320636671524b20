#!/usr/bin/python3
# Writes the PCX and DCX fixtures of the PCX tests with Debian's python3-pil
# and, for each image, NAME.rgb: its pixels as python3-pil decodes them (R, G,
# B, top line first). The DCX file is three palette pages, each with its own
# end palette, behind a page table. Run once from this folder:
#   /usr/bin/python3 make_pcx_fixtures.py
import io
import struct
from PIL import Image


def image(mode, width, height, pixel, palette=None):
    im = Image.new(mode, (width, height))
    im.putdata([pixel(x, y) for y in range(height) for x in range(width)])
    if palette:
        im.putpalette([c for entry in palette for c in entry])
    return im


def pcx_bytes(im):
    out = io.BytesIO()
    im.save(out, "PCX")
    return out.getvalue()


def save(name, data, im):
    with open(name, "wb") as f:
        f.write(data)
    with open(name.rsplit(".", 1)[0] + ".rgb", "wb") as f:
        f.write(im.convert("RGB").tobytes())


def palette(seed):
    return [((i * seed) % 256, (i * 3 + seed) % 256, (255 - i * seed) % 256) for i in range(256)]


# Width 17: three used bytes of four in every line of the 1-bit file.
bw = image("1", 17, 5, lambda x, y: 255 * ((x * y + x) % 3 == 0))
save("pcx1.pcx", pcx_bytes(bw), bw)
pal = image("P", 13, 7, lambda x, y: (x * 17 + y * 3) % 256, palette(7))
save("pcx8_palette.pcx", pcx_bytes(pal), pal)
grey = image("L", 13, 7, lambda x, y: (x * 19 + y * 5) % 256)
save("pcx8_grey.pcx", pcx_bytes(grey), grey)
rgb = image("RGB", 13, 7, lambda x, y: ((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * 91 + y * 3) % 256))
save("pcx24.pcx", pcx_bytes(rgb), rgb)

pages = [image("P", 9 + 2 * n, 4 + n, lambda x, y, n=n: (x * 11 + y * 5 + n) % 256, palette(5 + 4 * n))
         for n in range(3)]
table_size = 4 + 4 * (len(pages) + 1)
offsets, body = [], b""
for page in pages:
    offsets.append(table_size + len(body))
    body += pcx_bytes(page)
with open("dcx3.dcx", "wb") as f:
    f.write(struct.pack("<I", 987654321) + b"".join(struct.pack("<I", o) for o in offsets + [0]) + body)
for n, page in enumerate(pages):
    with open("dcx3_page%d.rgb" % n, "wb") as f:
        f.write(page.convert("RGB").tobytes())
