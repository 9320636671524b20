#!/usr/bin/python3
# Writes the LZW and Deflate TIFF fixtures with libtiff's tiffcp from images
# made here, and for each image NAME.raw: its pixel bytes in file order (rows
# top first, 16-bit samples little-endian), checked against what python3-pil
# (through libtiff) decodes from every compressed copy.
# Run once from this folder: /usr/bin/python3 make_lzw_deflate_fixtures.py
import os
import random
import subprocess
from PIL import Image

random.seed(26)


def grey8(w, h):
    return Image.frombytes("L", (w, h), bytes((x * 5 + y * 3 + random.randrange(4)) & 0xFF
                                              for y in range(h) for x in range(w)))


def noise(w, h):
    return Image.frombytes("L", (w, h), bytes(random.randrange(256) for _ in range(w * h)))


def rgb8(w, h):
    return Image.frombytes("RGB", (w, h), bytes(v & 0xFF for y in range(h) for x in range(w)
                                                for v in (x * 7, y * 9, x + y + random.randrange(3))))


def grey16(w, h):
    data = bytearray()
    for y in range(h):
        for x in range(w):
            v = (x * 2741 + y * 977 + random.randrange(64)) & 0xFFFF
            data += v.to_bytes(2, "little")
    return Image.frombytes("I;16", (w, h), bytes(data))


# name, image, [(suffix, tiffcp compression, rows per strip)]
IMAGES = [
    ("grey8", grey8(45, 30), [("lzw", "lzw", 8), ("lzw2", "lzw:2", 8), ("zip", "zip", 8), ("zip2", "zip:2", 8)]),
    ("rgb8", rgb8(33, 21), [("lzw", "lzw", 5), ("lzw2", "lzw:2", 5), ("zip", "zip", 5), ("zip2", "zip:2", 5)]),
    ("grey16", grey16(29, 17), [("zip", "zip", 6)]),
    # One strip long enough to fill the LZW table, so the encoder clears it.
    ("noise", noise(96, 64), [("lzw", "lzw", 64)]),
]

for name, image, copies in IMAGES:
    plain = name + "_plain.tif"
    image.save(plain)
    raw = image.tobytes()
    with open(name + ".raw", "wb") as f:
        f.write(raw)
    for suffix, compression, rows in copies:
        out = "%s_%s.tif" % (name, suffix)
        subprocess.run(["tiffcp", "-c", compression, "-r", str(rows), plain, out], check=True)
        assert Image.open(out).tobytes() == raw, out
    os.remove(plain)
