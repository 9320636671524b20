#!/bin/sh
# Writes the JPEG-in-TIFF fixtures of the JPEG tests with libtiff's tiffcp
# (libtiff-tools) from pictures made here with python3-pil: pages of 37 × 150
# pixels in strips of 64 rows, with shared JPEGTables.
# Run once from this folder: sh make_tiff_jpeg_fixtures.sh
set -e
/usr/bin/python3 - <<'PY'
from PIL import Image
W, H = 37, 150
rgb = Image.new("RGB", (W, H))
rgb.putdata([((x * 3 + y) % 256, (x * y) % 256, (200 - x * 2 + y // 3) % 256)
             for y in range(H) for x in range(W)])
rgb.save("tiff_source_rgb.tif")
rgb.convert("L").save("tiff_source_grey.tif")
PY
tiffcp -c jpeg -r 64 tiff_source_rgb.tif libtiff_jpeg_ycc.tif
tiffcp -c jpeg:r -r 64 tiff_source_rgb.tif libtiff_jpeg_rgb.tif
tiffcp -c jpeg -r 64 tiff_source_grey.tif libtiff_jpeg_grey.tif
rm tiff_source_rgb.tif tiff_source_grey.tif
# The RGB page again with its strips' components numbered 1, 2, 3 instead of
# 'R', 'G', 'B', as other writers number them: without an Adobe marker only
# the Photometric tag says that the strips are RGB.
/usr/bin/python3 - <<'PY'
import struct
d = bytearray(open("libtiff_jpeg_rgb.tif", "rb").read())
ifd = struct.unpack_from("<I", d, 4)[0]
tags = {}
for i in range(struct.unpack_from("<H", d, ifd)[0]):
    tag, typ, count, value = struct.unpack_from("<HHII", d, ifd + 2 + 12 * i)
    if typ not in (3, 4):
        continue
    size = 2 if typ == 3 else 4
    at = ifd + 2 + 12 * i + 8 if count * size <= 4 else value
    tags[tag] = [struct.unpack_from("<H" if size == 2 else "<I", d, at + size * k)[0] for k in range(count)]
ids = {ord("R"): 1, ord("G"): 2, ord("B"): 3}
for start in tags[273]:
    at = start + 2
    while d[at] == 0xFF and d[at + 1] != 0xDA:
        length = struct.unpack_from(">H", d, at + 2)[0]
        if d[at + 1] == 0xC0:
            for c in range(d[at + 9]):
                d[at + 10 + 3 * c] = ids[d[at + 10 + 3 * c]]
        at += 2 + length
    for c in range(d[at + 4]):
        d[at + 5 + 2 * c] = ids[d[at + 5 + 2 * c]]
open("libtiff_jpeg_rgb_numbered.tif", "wb").write(d)
PY
