#!/bin/sh
# Writes the JPEG fixtures of the JPEG tests with Debian's cjpeg
# (libjpeg-turbo-progs) and python3-pil from pictures made here.
# Run once from this folder: sh make_jpeg_fixtures.sh
set -e
/usr/bin/python3 - <<'PY'
from PIL import Image
W, H = 37, 29
rgb = Image.new("RGB", (W, H))
rgb.putdata([((x * 7 + y * 3) % 256, (x * y * 5) % 256, (255 - x * 6) % 256)
             for y in range(H) for x in range(W)])
rgb.save("jpeg_source.ppm")
rgb.convert("L").save("jpeg_source.pgm")
Image.new("CMYK", (8, 8), (10, 20, 30, 40)).save("cmyk.jpg")
PY
cjpeg -quality 80 -outfile grey_baseline.jpg jpeg_source.pgm
cjpeg -quality 80 -progressive -outfile grey_progressive.jpg jpeg_source.pgm
cjpeg -quality 80 -outfile ycc_baseline.jpg jpeg_source.ppm
cjpeg -quality 80 -progressive -outfile ycc_progressive.jpg jpeg_source.ppm
cjpeg -quality 90 -rgb -outfile rgb_coded.jpg jpeg_source.ppm
rm jpeg_source.ppm jpeg_source.pgm
