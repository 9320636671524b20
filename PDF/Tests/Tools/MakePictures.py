#!/usr/bin/python3
"""Writes the picture data of the PDF library's single-picture tests.

    MakePictures.py FOLDER

Every picture is 400 x 300 samples of the same drawing (a frame, diagonal
strokes and blocks of grey or colour), coded as

    rgb.jpg, grey.jpg, cmyk.jpg   JPEG from Pillow
    g4.bin        CCITT Group 4: a one-strip TIFF written by Pillow and
                  recoded by libtiff's tiffcp, its strip taken out
    g3.bin        one-dimensional CCITT (K 0) from Ghostscript's
                  CCITTFaxEncode
    bits1.bin     one bit a sample, 0 black, rows on byte boundaries
    grey8.bin     eight bits a sample, 0 black
    rgb8.bin      eight bits a sample, three samples a pixel
    grey8-png.bin grey8.bin with a PNG predictor byte (None) before each row

The bilevel drawing codes black as black runs in both CCITT forms.
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 400, 300


def drawing(mode, fill):
    image = Image.new(mode, (WIDTH, HEIGHT), fill["paper"])
    draw = ImageDraw.Draw(image)
    draw.rectangle([4, 4, WIDTH - 5, HEIGHT - 5], outline=fill["ink"], width=3)
    for k in range(0, WIDTH, 37):
        draw.line([k, 10, k + 120, HEIGHT - 10], fill=fill["ink"], width=2)
    draw.rectangle([40, 40, 140, 120], fill=fill["block"])
    draw.rectangle([220, 160, 360, 260], fill=fill["second"])
    draw.text((160, 20), "Paperly 102", fill=fill["ink"])
    return image


def bilevel():
    # Pillow's "1": 0 black.
    return drawing("1", {"paper": 1, "ink": 0, "block": 0, "second": 0})


def g4(folder, image):
    with tempfile.TemporaryDirectory() as work:
        plain = os.path.join(work, "plain.tif")
        coded = os.path.join(work, "g4.tif")
        # Black as ones, so that libtiff codes it as black runs.
        Image.eval(image.convert("L"), lambda v: 255 - v).convert("1").save(plain)
        subprocess.run(["tiffcp", "-c", "g4", "-r", str(HEIGHT), plain, coded], check=True)
        tiff = Image.open(coded)
        offset = tiff.tag_v2[273][0] if isinstance(tiff.tag_v2[273], tuple) else tiff.tag_v2[273]
        count = tiff.tag_v2[279][0] if isinstance(tiff.tag_v2[279], tuple) else tiff.tag_v2[279]
        with open(coded, "rb") as f:
            f.seek(offset)
            data = f.read(count)
    with open(os.path.join(folder, "g4.bin"), "wb") as f:
        f.write(data)


def g3(folder, packed):
    target = os.path.join(folder, "g3.bin")
    program = ("/out (%s) (w) file << /K 0 /Columns %d /Rows %d >> /CCITTFaxEncode filter def\n"
               "out <%s> writestring out closefile\n" % (target, WIDTH, HEIGHT, packed.hex()))
    with tempfile.NamedTemporaryFile("w", suffix=".ps", delete=False) as ps:
        ps.write(program)
    try:
        subprocess.run(["gs", "-q", "-dNODISPLAY", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                        "--permit-file-write=" + target, ps.name], check=True)
    finally:
        os.unlink(ps.name)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rgb = drawing("RGB", {"paper": (250, 248, 240), "ink": (20, 30, 90), "block": (200, 40, 40),
                          "second": (40, 160, 70)})
    grey = rgb.convert("L")
    rgb.save(os.path.join(folder, "rgb.jpg"), quality=92)
    grey.save(os.path.join(folder, "grey.jpg"), quality=92)
    rgb.convert("CMYK").save(os.path.join(folder, "cmyk.jpg"), quality=92)
    bits = bilevel()
    # Pillow packs "1" rows with 1 white: as PDF's DeviceGray, 0 black.
    packed = bits.tobytes()
    with open(os.path.join(folder, "bits1.bin"), "wb") as f:
        f.write(packed)
    g4(folder, bits)
    g3(folder, packed)
    with open(os.path.join(folder, "grey8.bin"), "wb") as f:
        f.write(grey.tobytes())
    with open(os.path.join(folder, "rgb8.bin"), "wb") as f:
        f.write(rgb.tobytes())
    rows = grey.tobytes()
    with open(os.path.join(folder, "grey8-png.bin"), "wb") as f:
        f.write(b"".join(b"\0" + rows[i:i + WIDTH] for i in range(0, len(rows), WIDTH)))


if __name__ == "__main__":
    main()
