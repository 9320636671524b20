#!/usr/bin/python3
"""Writes the first embedded compact font program (a stream whose /Subtype
is /Type1C) of a PDF file, its Flate filter undone.

    ExtractFontProgram.py FILE.pdf OUT

Only what Ghostscript's pdfwrite writes is understood: classic objects, a
direct /Length.
"""

import re
import sys
import zlib

data = open(sys.argv[1], "rb").read()
for m in re.finditer(rb"\d+\s+0\s+obj\s*<<(.*?)>>\s*stream\r?\n", data, re.S):
    entries = m.group(1)
    if not re.search(rb"/Subtype\s*/Type1C", entries):
        continue
    length = int(re.search(rb"/Length\s+(\d+)", entries).group(1))
    stream = data[m.end():m.end() + length]
    if b"FlateDecode" in entries:
        stream = zlib.decompress(stream)
    open(sys.argv[2], "wb").write(stream)
    sys.exit(0)
sys.exit("no compact font program in " + sys.argv[1])
