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
