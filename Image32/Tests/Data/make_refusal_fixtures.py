#!/usr/bin/python3
"""Makes the files of the refusal tests: valid files of kinds the readers do
not read, written by python3-pil, libtiff's tiffcp, opj_compress or a few
lines of headers here (each one that its own library reads back), and
damaged copies of files the readers do read.

usage: make_refusal_fixtures.py FOLDER
"""
import struct
import subprocess
import sys
from pathlib import Path

from PIL import Image

W, H = 21, 13


def picture(mode):
    im = Image.new("RGB", (W, H))
    im.putdata([((x * 12) & 0xFF, (y * 19) & 0xFF, ((x ^ y) * 9) & 0xFF) for y in range(H) for x in range(W)])
    return im.convert(mode)


def tiffcp(folder, options, source, target):
    subprocess.run(["tiffcp"] + options + [str(folder / source), str(folder / target)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def box(kind, content):
    return struct.pack(">I", 8 + len(content)) + kind + content


def jp2(folder, name, components, colour_space):
    """A lossless JP2 file of 8-bit components whose colour specification
    names the enumerated colour space."""
    raw = folder / (name + ".raw")
    raw.write_bytes(bytes((x * 11 + y * 5 + c * 60) & 0xFF for c in range(components) for y in range(H)
                          for x in range(W)))
    stream = folder / (name + ".j2k")
    subprocess.run(["opj_compress", "-i", str(raw), "-o", str(stream), "-n", "2", "-mct", "0",
                    "-F", "%d,%d,%d,8,u" % (W, H, components)], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    ihdr = box(b"ihdr", struct.pack(">IIHBBBB", H, W, components, 7, 7, 0, 0))
    colr = box(b"colr", struct.pack(">BBBI", 1, 0, 0, colour_space))
    (folder / name).write_bytes(box(b"jP  ", b"\r\n\x87\n") + box(b"ftyp", b"jp2 \0\0\0\0jp2 ") +
                                box(b"jp2h", ihdr + colr) + box(b"jp2c", stream.read_bytes()))
    raw.unlink()
    stream.unlink()


def handmade_tiff(path, entries, pixels):
    """A little-endian TIFF of one uncompressed strip: ImageWidth, ImageLength,
    the strip's offset and byte count, and the given (tag, type, values)."""
    entries = sorted([(256, 3, [W]), (257, 3, [H]), (278, 3, [H]), (273, 4, [8]), (279, 4, [len(pixels)])] + entries)
    ifd = 8 + len(pixels) + len(pixels) % 2
    extra = ifd + 2 + 12 * len(entries) + 4
    directory, values = struct.pack("<H", len(entries)), b""
    for tag, kind, items in entries:
        data = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in items)
        if len(data) <= 4:
            field = data.ljust(4, b"\0")
        else:
            field = struct.pack("<I", extra + len(values))
            values += data
        directory += struct.pack("<HHI", tag, kind, len(items)) + field
    path.write_bytes(b"II*\0" + struct.pack("<I", ifd) + pixels.ljust(ifd - 8, b"\0") + directory +
                     struct.pack("<I", 0) + values)


def os2_bitmap(path):
    """OS/2 1.x: a 12-byte core header with 16-bit sizes, 3-byte palette entries."""
    stride = (W + 3) // 4 * 4
    palette = b"".join(bytes((i, 255 - i, i // 2)) for i in range(256))
    offset = 14 + 12 + len(palette)
    pixels = b"".join(bytes((x * 7 + y) & 0xFF for x in range(W)).ljust(stride, b"\0") for y in range(H))
    path.write_bytes(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) +
                     struct.pack("<IHHHH", 12, W, H, 1, 8) + palette + pixels)


def patched(data, at, value):
    data = bytearray(data)
    data[at:at + len(value)] = value
    return bytes(data)


def main(folder):
    folder.mkdir(parents=True, exist_ok=True)
    # Sources the tools work from.
    picture("L").save(folder / "grey.tif")
    picture("RGB").save(folder / "rgb.tif")
    picture("P").save(folder / "palette.tif")
    Image.frombytes("I;16", (W, H), bytes((v * 37) & 0xFF for v in range(2 * W * H))).save(folder / "grey16.tif")

    # Valid files of kinds not read.
    tiffcp(folder, ["-t", "-w", "16", "-l", "16"], "grey.tif", "tiled.tif")
    tiffcp(folder, ["-p", "separate"], "rgb.tif", "planar.tif")
    tiffcp(folder, ["-c", "lzw:2"], "grey16.tif", "predictor16.tif")
    tiffcp(folder, ["-c", "zip"], "palette.tif", "palette_zip.tif")
    picture("RGBA").save(folder / "rgba.tif")
    picture("CMYK").save(folder / "cmyk.tif")
    picture("LAB").save(folder / "lab.tif")
    picture("F").save(folder / "float.tif")
    picture("I").save(folder / "signed.tif")
    # Half floats, which PIL does not write: a ramp from 0 to 1.
    halves = b"".join(struct.pack("<e", (x + y) / (W + H)) for y in range(H) for x in range(W))
    handmade_tiff(folder / "half_float.tif", [(258, 3, [16]), (262, 3, [1]), (339, 3, [3])], halves)
    # Palettes of 1 and 2 bits, beyond TIFF's 4 and 8.
    for bits in (1, 2):
        colours = 1 << bits
        ramp = [i * 0xFFFF // (colours - 1) for i in range(colours)]
        row = (W * bits + 7) // 8
        indices = bytes((x * 37 + y * 11) & 0xFF for y in range(H) for x in range(row))
        handmade_tiff(folder / ("palette%d.tif" % bits), [(258, 3, [bits]), (262, 3, [3]),
                                                          (320, 3, ramp + ramp[::-1] + ramp)], indices)
    os2_bitmap(folder / "os2.bmp")
    jp2(folder, "cmyk.jp2", 4, 12)
    jp2(folder, "lab.jp2", 3, 14)
    jp2(folder, "esrgb.jp2", 3, 20)

    # Damaged copies of files that are read.
    tiffcp(folder, ["-c", "lzw"], "grey.tif", "lzw.tif")
    lzw = (folder / "lzw.tif").read_bytes()
    ifd = struct.unpack_from("<I", lzw, 4)[0]
    for i in range(struct.unpack_from("<H", lzw, ifd)[0]):
        entry = ifd + 2 + 12 * i
        if struct.unpack_from("<H", lzw, entry)[0] == 273:  # the strip offset, past the end
            (folder / "strip_past_the_end.tif").write_bytes(patched(lzw, entry + 8, struct.pack("<I", 1 << 24)))
    picture("RGB").save(folder / "rgb.png")
    png = (folder / "rgb.png").read_bytes()
    idat = png.index(b"IDAT")
    (folder / "crc.png").write_bytes(patched(png, idat + 10, bytes([png[idat + 10] ^ 0x55])))
    picture("RGB").save(folder / "rgb.bmp")
    bmp = (folder / "rgb.bmp").read_bytes()
    (folder / "cut.bmp").write_bytes(bmp[:len(bmp) // 2])
    jp2(folder, "srgb.jp2", 3, 16)
    good = (folder / "srgb.jp2").read_bytes()
    # The image header says 21 x 13; the code stream's size marker, 30000 x 30000.
    siz = good.index(b"\xff\x51")
    huge = struct.pack(">IIIIII", 30000, 30000, 0, 0, 30000, 30000)
    (folder / "outgrown.jp2").write_bytes(patched(good, siz + 6, huge))
    for name in ("grey.tif", "rgb.tif", "palette.tif", "grey16.tif", "lzw.tif", "rgb.png", "rgb.bmp"):
        (folder / name).unlink()


if __name__ == "__main__":
    main(Path(sys.argv[1]))
