#!/usr/bin/python3
"""Makes JPEG 2000 files whose colours the JP2 header gives, for the reader
tests: code streams of Debian's opj_compress (lossless) in boxes written
here, each beside the R, G, B pixels that opj_decompress decodes from it
(read back with python3-pil) and, where the file is lossless, the pixels it
was made from.

usage: make_jp2_colour_fixtures.py FOLDER   (writes FOLDER/manifest.txt:
name, width, height, and "exact" or the largest difference allowed)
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


def jp2(codestream, components, header_boxes):
    ihdr = box(b"ihdr", struct.pack(">IIHBBBB", H, W, components, 7, 7, 0, 0))
    return (box(b"jP  ", b"\r\n\x87\n") + box(b"ftyp", b"jp2 \0\0\0\0jp2 ") +
            box(b"jp2h", ihdr + b"".join(header_boxes)) + box(b"jp2c", codestream))


def compress(folder, name, planes, sizes, origin=(0, 0), mct=False):
    """A lossless code stream of 8-bit planes, each of its own subsampling."""
    raw = folder / (name + ".raw")
    raw.write_bytes(b"".join(planes))
    out = folder / (name + ".j2k")
    steps = ":".join("%dx%d" % s for s in sizes)
    subprocess.run(["opj_compress", "-i", str(raw), "-o", str(out), "-n", "3", "-mct", "1" if mct else "0",
                    "-F", "%d,%d,%d,8,u@%s" % (W, H, len(planes), steps), "-d", "%d,%d" % origin],
                   check=True, stdout=subprocess.DEVNULL)
    raw.unlink()
    return out.read_bytes()


def opj_pixels(folder, path, upsample=False):
    png = folder / (path.stem + "_opj.png")
    subprocess.run(["opj_decompress", "-quiet", "-i", str(path), "-o", str(png)] + (["-upsample"] if upsample else []),
                   check=True, stdout=subprocess.DEVNULL)
    return Image.open(png).convert("RGB").tobytes()


def plane(f, w=W, h=H):
    return bytes(f(x, y) & 0xFF for y in range(h) for x in range(w))


def picture():
    return [((x * 6 + y) & 0xFF, (y * 8 + x // 3) & 0xFF, ((x ^ y) * 5) & 0xFF) for y in range(H) for x in range(W)]


def main(folder):
    folder.mkdir(parents=True, exist_ok=True)
    manifest = []

    def write(name, data, exact_pixels=None, tolerance="exact", upsample=False):
        path = folder / name
        path.write_bytes(data)
        expected = opj_pixels(folder, path, upsample)
        if exact_pixels is not None and expected != exact_pixels:
            raise SystemExit(name + ": opj_decompress does not give the picture back")
        (folder / (path.stem + ".rgb")).write_bytes(expected)
        manifest.append("%s %d %d %s" % (name, W, H, tolerance))
        return expected

    rgb = picture()
    source = bytes(v for p in rgb for v in p)

    # sYCC with chroma subsampled 2 x 2, in a JP2 file and as a bare code
    # stream; opj_decompress converts with its own rounding.
    ycc = Image.frombytes("RGB", (W, H), source).convert("YCbCr").tobytes()
    cw, ch = (W + 1) // 2, (H + 1) // 2
    chroma = [bytes(ycc[3 * (min(2 * y, H - 1) * W + min(2 * x, W - 1)) + c] for y in range(ch) for x in range(cw))
              for c in (1, 2)]
    y_plane = bytes(ycc[0::3])
    stream = compress(folder, "ycc420", [y_plane] + chroma, [(1, 1), (2, 2), (2, 2)])
    write("ycc420.jp2", jp2(stream, 3, [colour_spec(18)]), tolerance="2")
    write("ycc420_bare.j2k", stream, tolerance="2")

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
    # its first sample at (4, 6). opj_decompress -upsample leaves the row and
    # column in front of that sample 0: they take the first sample's value.
    x0, y0 = 3, 5
    bw, bh = (x0 + W + 1) // 2 - (x0 + 1) // 2, (y0 + H + 1) // 2 - (y0 + 1) // 2
    small_blue = plane(lambda x, y: 255 - x * 9 - y * 40, bw, bh)
    padded = small_blue + bytes(W * H // 4 - len(small_blue))
    stream = compress(folder, "offset", [reds, greens, padded], [(1, 1), (1, 1), (2, 2)], (x0, y0))
    path = folder / "offset.j2k"
    path.write_bytes(stream)
    up = bytearray(opj_pixels(folder, path, True))
    for y in range(H):
        for x in range(W):
            if x == 0 or y == 0:
                up[3 * (y * W + x) + 2] = up[3 * (max(y, 1) * W + max(x, 1)) + 2]
    (folder / "offset.rgb").write_bytes(bytes(up))
    manifest.append("offset.j2k %d %d exact" % (W, H))

    (folder / "manifest.txt").write_text("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main(Path(sys.argv[1]))
