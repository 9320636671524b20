#!/usr/bin/python3
"""Makes JPEG 2000 files whose colours the JP2 header gives, for the reader
tests: code streams of Debian's opj_compress (lossless) in boxes written
here, each beside the R, G, B pixels that opj_decompress decodes from it
(read back with python3-pil; subsampled components upsampled, ICC profiles
applied as it applies them when it writes PPM) and, where the file is
lossless, the pixels it was made from.

usage: make_jp2_colour_fixtures.py FOLDER   (writes FOLDER/manifest.txt:
name, width, height, and "exact", the largest difference allowed, or
"refused" for a file the reader refuses as unsupported)
"""
import struct
import subprocess
import sys
from pathlib import Path

from PIL import Image

W, H = 37, 29


def box(kind, content):
    return struct.pack(">I", 8 + len(content)) + kind + content


def colour_spec(space):
    return box(b"colr", struct.pack(">BBBI", 1, 0, 0, space))


def icc_spec(profile):
    return box(b"colr", struct.pack(">BBB", 2, 0, 0) + profile)


def ghostscript_profile(name):
    found = sorted(Path("/usr/share/ghostscript").glob("*/iccprofiles/" + name))
    if not found:
        raise SystemExit("ghostscript's ICC profile " + name + " is missing")
    return found[-1].read_bytes()


def jp2(codestream, components, header_boxes, h=H, w=W):
    ihdr = box(b"ihdr", struct.pack(">IIHBBBB", h, w, components, 7, 7, 0, 0))
    return (box(b"jP  ", b"\r\n\x87\n") + box(b"ftyp", b"jp2 \0\0\0\0jp2 ") +
            box(b"jp2h", ihdr + b"".join(header_boxes)) + box(b"jp2c", codestream))


def compress(folder, name, planes, sizes, origin=(0, 0), mct=False, w=W, h=H):
    """A lossless code stream of 8-bit planes, each of its own subsampling."""
    raw = folder / (name + ".raw")
    raw.write_bytes(b"".join(planes))
    out = folder / (name + ".j2k")
    steps = ":".join("%dx%d" % s for s in sizes)
    subprocess.run(["opj_compress", "-i", str(raw), "-o", str(out), "-n", "3", "-mct", "1" if mct else "0",
                    "-F", "%d,%d,%d,8,u@%s" % (w, h, len(planes), steps), "-d", "%d,%d" % origin],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    raw.unlink()
    return out.read_bytes()


def opj_pixels(folder, path, upsample=True, pnm=False):
    """PNG keeps a profile beside the pixels, PPM has it applied."""
    out = folder / (path.stem + ("_opj.ppm" if pnm else "_opj.png"))
    subprocess.run(["opj_decompress", "-quiet", "-i", str(path), "-o", str(out)] + (["-upsample"] if upsample else []),
                   check=True, stdout=subprocess.DEVNULL)
    return Image.open(out).convert("RGB").tobytes()


def plane(f, w=W, h=H):
    return bytes(f(x, y) & 0xFF for y in range(h) for x in range(w))


def picture():
    return [((x * 6 + y) & 0xFF, (y * 8 + x // 3) & 0xFF, ((x ^ y) * 5) & 0xFF) for y in range(H) for x in range(W)]


def main(folder):
    folder.mkdir(parents=True, exist_ok=True)
    manifest = []

    def write(name, data, exact_pixels=None, tolerance="exact", pnm=False, w=W, h=H):
        path = folder / name
        path.write_bytes(data)
        if tolerance != "refused":
            expected = opj_pixels(folder, path, pnm=pnm)
            if exact_pixels is not None and expected != exact_pixels:
                raise SystemExit(name + ": opj_decompress does not give the picture back")
            (folder / (path.stem + ".rgb")).write_bytes(expected)
        manifest.append("%s %d %d %s" % (name, w, h, tolerance))

    rgb = picture()
    source = bytes(v for p in rgb for v in p)

    # sYCC with chroma subsampled 2 x 2 and 2 x 1, in a JP2 file, as a bare
    # code stream, with an odd origin, and under a colour specification of
    # sRGB: opj_decompress turns it into R, G, B with its own arithmetic.
    ycc = Image.frombytes("RGB", (W, H), source).convert("YCbCr").tobytes()

    def chroma(c, dx, dy, w, h):
        return bytes(ycc[3 * (min(dy * y, H - 1) * W + min(dx * x, W - 1)) + c]
                     for y in range((h + dy - 1) // dy) for x in range((w + dx - 1) // dx))

    def ycc_stream(name, dx, dy, origin=(0, 0), h=H):
        """h may be one row more than the picture: its last row again."""
        luma = bytes(ycc[0::3]) + bytes(ycc[0::3])[W * (H - 1):] * (h - H)
        planes = [luma] + [chroma(c, dx, dy, W, h) for c in (1, 2)]
        return compress(folder, name, planes, [(1, 1), (dx, dy), (dx, dy)], origin, h=h)

    stream = ycc_stream("ycc420", 2, 2)
    write("ycc420.jp2", jp2(stream, 3, [colour_spec(18)]))
    write("ycc420_bare.j2k", stream)
    write("ycc420_srgb.jp2", jp2(stream, 3, [colour_spec(16)]))
    write("ycc422.jp2", jp2(ycc_stream("ycc422", 2, 1), 3, [colour_spec(18)]))
    write("ycc420_odd.j2k", ycc_stream("ycc420_odd", 2, 2, (1, 1)))
    write("ycc420_odd_even.j2k", ycc_stream("ycc420_odd_even", 2, 2, (1, 1), H + 1), h=H + 1)
    write("ycc422_odd.j2k", ycc_stream("ycc422_odd", 2, 1, (3, 0)))
    # Chroma subsampled down only is R, G, B to opj_decompress.
    write("rgb12_bare.j2k", ycc_stream("rgb12", 1, 2))

    # The same code stream marked as of profile 1 (Rsiz 2).
    profile1 = bytearray(stream)
    profile1[6:8] = struct.pack(">H", 2)
    write("ycc420_profile1.j2k", bytes(profile1))

    # A page of 5 x 12,416 pixels, tall beyond the code stream's default tiles.
    write("tall.j2k", compress(folder, "tall", [plane(lambda x, y: x * 40 + y, 5, 12416)] * 3, [(1, 1)] * 3,
                               w=5, h=12416), w=5, h=12416)

    # Grey subsampled 3 x 2 from an origin of (2, 1): the row and column in
    # front of the first sample are 0.
    small = plane(lambda x, y: x * 17 + y * 9, 13, 15)
    write("grey32_offset.j2k", compress(folder, "grey32", [small + bytes(W * H - len(small))], [(3, 2)], (2, 1)))

    # ICC profiles: Adobe RGB (1998) and grey, applied towards sRGB; CMYK
    # refused.
    write("icc_rgb.jp2", jp2(compress(folder, "icc_rgb", [bytes(p[c] for p in rgb) for c in range(3)], [(1, 1)] * 3),
                             3, [icc_spec(ghostscript_profile("a98.icc"))]), pnm=True)
    grey = plane(lambda x, y: x * 7 + y * 3)
    write("icc_grey.jp2", jp2(compress(folder, "icc_grey", [grey], [(1, 1)]), 1,
                              [icc_spec(ghostscript_profile("sgray.icc"))]), pnm=True)
    write("icc_cmyk.jp2", jp2(compress(folder, "icc_cmyk", [grey] * 4, [(1, 1)] * 4), 4,
                              [icc_spec(ghostscript_profile("default_cmyk.icc"))]), tolerance="refused")

    # Palette indices through a palette box and its mapping to R, G, B.
    entries = [((i * 25) & 0xFF, (255 - i * 20) & 0xFF, (i * i * 3) & 0xFF) for i in range(10)]
    indices = plane(lambda x, y: (x // 4 + y // 3) % 10)
    pclr = box(b"pclr", struct.pack(">HB", len(entries), 3) + bytes([7, 7, 7]) + b"".join(bytes(e) for e in entries))
    cmap = box(b"cmap", b"".join(struct.pack(">HBB", 0, 1, c) for c in range(3)))
    write("palette.jp2", jp2(compress(folder, "palette", [indices], [(1, 1)]), 1, [colour_spec(16), pclr, cmap]),
          bytes(v for i in indices for v in entries[i]))

    # Components stored B, G, R, and alpha first, put in order by their
    # channel definitions.
    reds, greens, blues = (bytes(p[c] for p in rgb) for c in range(3))
    bgr = box(b"cdef", struct.pack(">H", 3) + b"".join(struct.pack(">HHH", i, 0, 3 - i) for i in range(3)))
    write("cdef_bgr.jp2", jp2(compress(folder, "cdef_bgr", [blues, greens, reds], [(1, 1)] * 3), 3,
                              [colour_spec(16), bgr]), source)
    alpha = box(b"cdef", struct.pack(">H", 4) + struct.pack(">HHH", 0, 1, 0) +
                b"".join(struct.pack(">HHH", i, 0, i) for i in range(1, 4)))
    opacity = plane(lambda x, y: 255 - x * 3)
    write("cdef_alpha.jp2", jp2(compress(folder, "cdef_alpha", [opacity, reds, greens, blues], [(1, 1)] * 4), 4,
                                [colour_spec(16), alpha]), source)

    # The image area starts at (3, 5); the blue component is subsampled 2 x 2,
    # its first sample at (4, 6): the row and column in front of it are 0.
    x0, y0 = 3, 5
    bw, bh = (x0 + W + 1) // 2 - (x0 + 1) // 2, (y0 + H + 1) // 2 - (y0 + 1) // 2
    small_blue = plane(lambda x, y: 255 - x * 9 - y * 40, bw, bh)
    padded = small_blue + bytes(W * H // 4 - len(small_blue))
    write("offset.j2k", compress(folder, "offset", [reds, greens, padded], [(1, 1), (1, 1), (2, 2)], (x0, y0)))

    (folder / "manifest.txt").write_text("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main(Path(sys.argv[1]))
