#!/usr/bin/python3
"""Makes foreign TIFF files for the reader tests: small pages of each sample
layout, turned by libtiff's tiffcp into every compression, byte order, fill
order and strip height the reader takes, each beside the pixels that libtiff
itself decodes from it, in the library's pixel format.

usage: make_tiff_variants.py FOLDER   (writes FOLDER/manifest.txt)
"""
import struct
import subprocess
import sys
from pathlib import Path

# name, bits, samples, photometric, width, height, pixel format read as
KINDS = [
    ("bw1", 1, 1, 0, 21, 13, 2),
    ("grey2", 2, 1, 1, 24, 13, 3),
    ("grey4", 4, 1, 1, 16, 13, 5),
    ("grey8", 8, 1, 1, 19, 13, 9),
    ("white8", 8, 1, 0, 19, 13, 9),
    ("grey16", 16, 1, 1, 11, 13, 10),
    ("rgb8", 8, 3, 2, 17, 13, 11),
    ("rgb16", 16, 3, 2, 9, 13, 11),
    ("palette4", 4, 1, 3, 18, 13, 11),
    ("palette8", 8, 1, 3, 15, 13, 11),
]


def samples(bits, count, seed):
    # Runs and noise, so that PackBits makes both packet kinds.
    top = (1 << bits) - 1
    out = []
    for i in range(count):
        v = (i // 5) * 37 + seed if (i // 9) % 2 else (i * 2654435761 + seed) >> 7
        out.append(v % (top + 1))
    return out


def pack(values, bits, per_row):
    data = bytearray()
    for r in range(0, len(values), per_row):
        acc, n = 0, 0
        for v in values[r:r + per_row]:
            if bits == 16:
                data += struct.pack("<H", v)
                continue
            acc = (acc << bits) | v
            n += bits
            if n == 8:
                data.append(acc)
                acc, n = 0, 0
        if n:
            data.append(acc << (8 - n))
    return bytes(data)


def write_tiff(path, bits, spp, photometric, width, height, pixels, colormap):
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * spp), (259, 3, [1]),
               (262, 3, [photometric]), (273, 4, [0]), (277, 3, [spp]), (278, 4, [height]),
               (279, 4, [len(pixels)])]
    if colormap:
        entries.append((320, 3, colormap))
    out = bytearray(b"II*\0" + struct.pack("<I", 8))
    extra = bytearray()
    count = len(entries)
    extra_start = 8 + 2 + 12 * count + 4
    body = bytearray(struct.pack("<H", count))
    for tag, typ, vals in entries:
        fmt = "<H" if typ == 3 else "<I"
        raw = b"".join(struct.pack(fmt, v) for v in vals)
        if len(raw) <= 4:
            body += struct.pack("<HHI", tag, typ, len(vals)) + raw.ljust(4, b"\0")
        else:
            body += struct.pack("<HHII", tag, typ, len(vals), extra_start + len(extra))
            extra += raw
    body += struct.pack("<I", 0)
    pixel_offset = extra_start + len(extra)
    out += body + extra + pixels
    # Patch the strip offset (entry 6, tag 273).
    at = 8 + 2 + 12 * 5 + 8
    out[at:at + 4] = struct.pack("<I", pixel_offset)
    Path(path).write_bytes(bytes(out))


def read_canonical(path):
    """The one strip of an uncompressed little-endian file from tiffcp."""
    b = Path(path).read_bytes()
    assert b[:2] == b"II"
    ifd = struct.unpack_from("<I", b, 4)[0]
    n = struct.unpack_from("<H", b, ifd)[0]
    tags = {}
    for i in range(n):
        tag, typ, cnt, val = struct.unpack_from("<HHII", b, ifd + 2 + 12 * i)
        size = {3: 2, 4: 4}.get(typ, 1) * cnt
        if size <= 4:
            raw = b[ifd + 2 + 12 * i + 8:ifd + 2 + 12 * i + 8 + size]
        else:
            raw = b[val:val + size]
        if typ == 3:
            tags[tag] = list(struct.unpack("<%dH" % cnt, raw))
        elif typ == 4:
            tags[tag] = list(struct.unpack("<%dI" % cnt, raw))
    offsets, counts = tags[273], tags[279]
    return b"".join(b[o:o + c] for o, c in zip(offsets, counts))


def expected(kind, raw, colormap):
    name, bits, spp, photometric, width, height, fmt = kind
    if photometric == 3:
        entries = 1 << bits
        out = bytearray()
        row = (width * bits + 7) // 8
        for y in range(height):
            for x in range(width):
                bit = x * bits
                idx = (raw[y * row + bit // 8] >> (8 - bits - bit % 8)) & (entries - 1)
                out += bytes([colormap[idx] >> 8, colormap[entries + idx] >> 8, colormap[2 * entries + idx] >> 8])
        return bytes(out)
    if bits == 16:
        vals = struct.unpack("<%dH" % (len(raw) // 2), raw)
        if spp == 3:
            return bytes(v >> 8 for v in vals)
        return b"".join(struct.pack("<H", 65535 - v) for v in vals)
    if photometric == 1:
        # Black is zero in the file, white is zero in the library.
        return bytes(v ^ 0xFF for v in raw)
    return raw


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    manifest = []
    for seed, kind in enumerate(KINDS):
        name, bits, spp, photometric, width, height, fmt = kind
        values = samples(bits, width * height * spp, seed)
        colormap = []
        if photometric == 3:
            entries = 1 << bits
            colormap = [(i * 4099 + c * 20000) % 65536 for c in range(3) for i in range(entries)]
        source = folder / (name + ".tif")
        write_tiff(source, bits, spp, photometric, width, height, pack(values, bits, width * spp), colormap)
        # Every compression with every byte order; fill orders and strip
        # heights taken in turn, so each kind meets each of them.
        for turn, (compression, order) in enumerate(
                (c, o) for c in ("none", "packbits") for o in ("-L", "-B")):
            for step in range(3):
                fill = ("msb2lsb", "lsb2msb")[(turn + step) % 2]
                rows = (1, 7, height)[(turn + step) % 3]
                variant = "%s-%s%s-%s-r%d" % (name, compression, order, fill, rows)
                tif = folder / (variant + ".tif")
                subprocess.run(["tiffcp", "-c", compression, order, "-f", fill, "-r", str(rows),
                                str(source), str(tif)], check=True)
                canonical = folder / (variant + ".canon")
                subprocess.run(["tiffcp", "-c", "none", "-L", "-f", "msb2lsb", "-r", str(height),
                                str(tif), str(canonical)], check=True)
                raw = read_canonical(canonical)
                (folder / (variant + ".pixels")).write_bytes(expected(kind, raw, colormap))
                canonical.unlink()
                manifest.append("%s %d %d %d" % (variant, width, height, fmt))
    (folder / "manifest.txt").write_text("\n".join(manifest) + "\n")


main()
