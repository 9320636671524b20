#!/usr/bin/python3
"""Makes the fax-coded TIFF fixtures of the CCITT tests with libtiff's tiffcp.

Each page is drawn here (seeded, so the files come out the same every time),
written as an uncompressed 1-bit TIFF (0 = white) and recoded by tiffcp; the
page itself is kept as a PBM (1 = black), which is also what libtiff decodes
every recoded file to (checked below). Run from this folder."""

import os
import random
import struct
import subprocess
import tempfile


def scan_page(width, height, seed):
    """Text-like lines of glyph blocks, rules, a solid bar and specks."""
    rnd = random.Random(seed)
    rows = [bytearray(width) for _ in range(height)]

    def fill(x0, y0, x1, y1):
        for y in range(max(0, y0), min(height, y1)):
            row = rows[y]
            for x in range(max(0, x0), min(width, x1)):
                row[x] = 1

    y = 2
    while y < height - 10:
        x = rnd.randrange(0, 40)
        while x < width - 8:
            w = rnd.randrange(2, 9)
            h = rnd.randrange(5, 10)
            fill(x, y + 9 - h, x + w, y + 9)
            if rnd.random() < 0.3:
                fill(x + 1, y + 2, x + w - 1, y + 4)  # a glyph with a hole
                for yy in range(y + 2, y + 4):
                    for xx in range(x + 1, x + w - 1):
                        if 0 <= yy < height and xx < width:
                            rows[yy][xx] = 0
            x += w + rnd.randrange(1, 4) + (rnd.randrange(8, 20) if rnd.random() < 0.15 else 0)
        y += 12
    fill(0, height // 2, width, height // 2 + 1)             # a rule across the page
    fill(width // 3, 0, width // 3 + 2, height)              # a vertical rule
    fill(width - 30, height - 6, width, height)              # black to the right edge
    for _ in range(width * height // 400):                   # specks
        rows[rnd.randrange(height)][rnd.randrange(width)] ^= 1
    return rows


def ladder(width):
    """Row i: white run i then black to the edge: every run of both colours."""
    return [bytearray([0] * i + [1] * (width - i)) for i in range(width + 1)]


def pack(rows, width):
    out = bytearray()
    for row in rows:
        for x in range(0, width, 8):
            byte = 0
            for k in range(8):
                byte = byte << 1 | (row[x + k] if x + k < width else 0)
            out.append(byte)
    return bytes(out)


def write_tiff(path, width, height, data):
    """An uncompressed 1-bit page, one strip, photometric 0 (0 = white)."""
    tags = [(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 1), (262, 3, 0),
            (273, 4, 0), (277, 3, 1), (278, 4, height), (279, 4, len(data))]
    ifd_size = 2 + 12 * len(tags) + 4
    data_offset = 8 + ifd_size
    out = bytearray(b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", len(tags)))
    for tag, typ, value in tags:
        if tag == 273:
            value = data_offset
        out += struct.pack("<HHI", tag, typ, 1)
        out += struct.pack("<HH", value, 0) if typ == 3 else struct.pack("<I", value)
    out += struct.pack("<I", 0) + data
    with open(path, "wb") as f:
        f.write(out)


def libtiff_decode(path):
    """The pixel bytes libtiff decodes the page to (0 = white)."""
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.tif")
        subprocess.run(["tiffcp", "-c", "none", "-r", "100000", "-f", "msb2lsb", path, plain], check=True)
        with open(plain, "rb") as f:
            raw = f.read()
    # tiffcp writes the single strip right after the header.
    count = None
    (ifd,) = struct.unpack_from("<I", raw, 4)
    (n,) = struct.unpack_from("<H", raw, ifd)
    for k in range(n):
        tag, typ, cnt, value = struct.unpack_from("<HHII", raw, ifd + 2 + 12 * k)
        if tag == 273:
            offset = value
        if tag == 279:
            count = value
    return raw[offset:offset + count]


# name: (page, width, [(fixture, tiffcp compression, rows per strip, fill order)])
PAGES = {
    "scan1728": (lambda: scan_page(1728, 64, 1), 1728, [
        ("scan1728_g4.tif", "g4", 64, "msb2lsb"),
        ("scan1728_g4_r5_lsb.tif", "g4", 5, "lsb2msb"),
        ("scan1728_g3_1d_r16.tif", "g3:1d", 16, "msb2lsb"),
        ("scan1728_g3_2d_r7.tif", "g3:2d", 7, "msb2lsb"),
        ("scan1728_g3_1d_fill_r1_lsb.tif", "g3:1d:fill", 1, "lsb2msb"),
    ]),
    "scan2480": (lambda: scan_page(2480, 48, 2), 2480, [
        ("scan2480_g4_r13_lsb.tif", "g4", 13, "lsb2msb"),
        ("scan2480_g3_2d_fill_r48.tif", "g3:2d:fill", 48, "msb2lsb"),
        ("scan2480_g3_1d_r9_lsb.tif", "g3:1d", 9, "lsb2msb"),
    ]),
    "scan1001": (lambda: scan_page(1001, 40, 3), 1001, [
        ("scan1001_g4_r3.tif", "g4", 3, "msb2lsb"),
        ("scan1001_g3_2d_r5_lsb.tif", "g3:2d", 5, "lsb2msb"),
        ("scan1001_g3_1d_fill_r40.tif", "g3:1d:fill", 40, "msb2lsb"),
    ]),
    "scan13": (lambda: scan_page(13, 30, 4), 13, [
        ("scan13_g4_r4.tif", "g4", 4, "msb2lsb"),
        ("scan13_g3_2d_fill_r30.tif", "g3:2d:fill", 30, "msb2lsb"),
    ]),
    "ladder2600": (lambda: ladder(2600), 2600, [
        ("ladder2600_g3_1d.tif", "g3:1d", 2601, "msb2lsb"),
        ("ladder2600_g4_r1000.tif", "g4", 1000, "msb2lsb"),
    ]),
}


def main():
    for name, (draw, width, fixtures) in PAGES.items():
        rows = draw()
        data = pack(rows, width)
        if not name.startswith("ladder"):  # the ladder is computed by the tests
            with open(name + ".pbm", "wb") as f:
                f.write(b"P4\n%d %d\n" % (width, len(rows)) + data)
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, "source.tif")
            write_tiff(source, width, len(rows), data)
            for fixture, compression, rows_per_strip, fill in fixtures:
                subprocess.run(["tiffcp", "-c", compression, "-r", str(rows_per_strip), "-f", fill, source, fixture],
                               check=True)
                assert libtiff_decode(fixture) == data, fixture
    # Modified Huffman (compression 2), which tiffcp cannot write: libtiff through PIL.
    from PIL import Image
    rows = ladder(2600)
    image = Image.frombytes("1", (2600, len(rows)), pack(rows, 2600))
    image = Image.eval(image, lambda v: 255 - v)  # PIL's "1" is 1 = white
    image.save("ladder2600_mh.tif", compression="tiff_ccitt")
    assert libtiff_decode("ladder2600_mh.tif") == bytes(b ^ 0xFF for b in pack(rows, 2600))


if __name__ == "__main__":
    main()
