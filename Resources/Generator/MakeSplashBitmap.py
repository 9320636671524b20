#!/usr/bin/python3
"""Writes the splash picture, bitmap 162: 400 x 316 pixels, 8 bits per pixel,
a 40-byte header whose used-colours value is 0 and a 256-entry colour table.

    /usr/bin/python3 MakeSplashBitmap.py <output.bmp>
"""
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 400, 316


def picture():
    image = Image.new("RGB", (WIDTH, HEIGHT))
    draw = ImageDraw.Draw(image)
    for y in range(HEIGHT):
        shade = 40 + (150 * y) // HEIGHT
        draw.line([(0, y), (WIDTH, y)], fill=(20, shade // 2 + 30, shade + 60))
    # A sheet of paper with field boxes.
    draw.rectangle([40, 60, 150, 240], fill=(250, 250, 245), outline=(30, 30, 60))
    for top in range(80, 230, 28):
        draw.rectangle([52, top, 138, top + 14], outline=(80, 110, 180), width=2)
    draw.line([(60, 210), (80, 225), (120, 190)], fill=(200, 40, 40), width=4)
    font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    big = ImageFont.truetype(font, 30)
    small = ImageFont.truetype(font.replace("-Bold", ""), 15)
    draw.text((172, 110), "Quorvel", font=big, fill=(255, 255, 255))
    draw.text((172, 146), "ePaperly 2.5", font=big, fill=(255, 220, 120))
    draw.text((174, 192), "Electronic forms", font=small, fill=(220, 230, 255))
    draw.rectangle([0, 0, WIDTH - 1, HEIGHT - 1], outline=(10, 10, 30))
    return image.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)


def write_bmp(image, path):
    palette = image.getpalette()[: 256 * 3]
    palette += [0] * (256 * 3 - len(palette))
    table = b"".join(bytes((palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)) for i in range(256))
    pixels = image.tobytes()
    rows = b"".join(pixels[y * WIDTH : (y + 1) * WIDTH] for y in reversed(range(HEIGHT)))
    offset = 14 + 40 + len(table)
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset))
        out.write(header + table + rows)


if __name__ == "__main__":
    write_bmp(picture(), sys.argv[1])
