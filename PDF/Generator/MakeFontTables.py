#!/usr/bin/python3
"""Writes the PDF library's built-in font tables as one C++ source.

  MakeFontTables.py <glyph list> <ghostscript Resource folder> <pdfbox jar> <output.cpp>

Sources:
- glyph names: the glyph list kept with the library (Data/GlyphList.txt),
  every entry in its order;
- StandardEncoding, MacExpertEncoding, PDFDocEncoding (Init/gs_std_e.ps,
  gs_mex_e.ps, gs_pdf_e.ps, the last built on gs_il1_e.ps) and the compact
  font format's Expert encoding (Encoding/ExpertEncoding), each turned into
  256 UTF-16 values through the glyph names;
- the compact font format's 391 standard strings and three predefined
  charsets: fontTools' cffLib;
- the metrics of the twelve standard Latin fonts: the AFM files in the
  pdfbox jar.
"""

import re
import sys
import zipfile

from fontTools import cffLib

GLYPH_LIST_SIZE = 1051
# Names of the list given twice resolve to their second value, except these:
# they keep the first, so that page text shows plain spaces, hyphens and
# S-cedillas rather than no-break spaces, soft hyphens and private-use values.
FIRST_VALUE_KEPT = {"space", "hyphen", "Scedilla", "scedilla"}

STANDARD_FONTS = [
    "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
    "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Bold", "Times-BoldItalic", "Times-Italic", "Times-Roman",
]


def fail(message):
    sys.exit("MakeFontTables: " + message)


def read_glyph_list(path):
    """The list's entries in order, and each name's value."""
    entries = []
    for number, line in enumerate(open(path, encoding="ascii"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.fullmatch(r"([0-9A-F]{4});([A-Za-z0-9_.]+)", line)
        if not m:
            fail("%s:%d: not an entry: %r" % (path, number, line))
        entries.append((m.group(2), int(m.group(1), 16)))
    if len(entries) != GLYPH_LIST_SIZE:
        fail("%s holds %d entries, not %d" % (path, len(entries), GLYPH_LIST_SIZE))
    names = [n for n, _ in entries]
    if names != sorted(names, key=str.encode):
        fail(path + " is not in the byte order of its names")
    glyphs = {}
    for name, value in entries:
        if name not in glyphs or name not in FIRST_VALUE_KEPT:
            glyphs[name] = value
    return entries, glyphs


def tokens(path):
    text = open(path, encoding="latin-1").read()
    text = re.sub(r"%[^\n]*", " ", text)
    return text.split()


def read_encoding(path, name, known):
    """The 256 glyph names of the encoding that the file defines as /name,
    with runs copied from encodings read before (`known`)."""
    words = tokens(path)
    try:
        i = words.index("/" + name) + 1
    except ValueError:
        fail("%s does not define %s" % (path, name))
    if words[i] == "[":
        i += 1
    names = []
    while len(names) < 256:
        word = words[i]
        if word.startswith("/"):
            names.append(word[1:])
            i += 1
        elif word in known and words[i + 3:i + 6] == ["getinterval", "aload", "pop"]:
            start, count = int(words[i + 1]), int(words[i + 2])
            names.extend(known[word][start:start + count])
            i += 6
        else:
            fail("%s: unexpected %r in %s" % (path, word, name))
    if len(names) != 256:
        fail("%s: %s has %d codes" % (path, name, len(names)))
    return names


def read_metrics(jar):
    fonts = {}
    with zipfile.ZipFile(jar) as z:
        for font in STANDARD_FONTS:
            afm = z.read("org/apache/pdfbox/resources/afm/%s.afm" % font).decode("latin-1")
            pairs = []
            for line in afm.splitlines():
                if line.startswith("C "):
                    fields = dict(f.strip().split(" ", 1) for f in line.split(";") if f.strip())
                    pairs.append((fields["N"], int(fields["WX"])))
            if len(pairs) != 315 or pairs[-1][0] != "Euro":
                fail("%s: %d metrics, not the 315 of the 1997 edition" % (font, len(pairs)))
            fonts[font] = pairs
    names = [n for n, _ in fonts[STANDARD_FONTS[0]]]
    for font in STANDARD_FONTS:
        if [n for n, _ in fonts[font]] != names:
            fail(font + " lists other glyphs than " + STANDARD_FONTS[0])
    return names, [[w for _, w in fonts[f]] for f in STANDARD_FONTS]


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    glyph_list, resources, jar, output = sys.argv[1:]
    entries, glyphs = read_glyph_list(glyph_list)

    known = {}
    known["StandardEncoding"] = read_encoding(resources + "/Init/gs_std_e.ps", "StandardEncoding", known)
    known["ISOLatin1Encoding"] = read_encoding(resources + "/Init/gs_il1_e.ps", "ISOLatin1Encoding", known)
    encodings = [
        ("kStandardEncoding", known["StandardEncoding"]),
        ("kMacExpertEncoding", read_encoding(resources + "/Init/gs_mex_e.ps", "MacExpertEncoding", known)),
        ("kPDFDocEncoding", read_encoding(resources + "/Init/gs_pdf_e.ps", "PDFDocEncoding", known)),
        ("kExpertEncoding", read_encoding(resources + "/Encoding/ExpertEncoding", "ExpertEncoding", known)),
    ]

    strings = cffLib.cffStandardStrings
    if len(strings) != 391:
        fail("fontTools lists %d standard strings" % len(strings))
    sid = {name: i for i, name in enumerate(strings)}
    charsets = [
        ("kISOAdobeCharset", cffLib.cffISOAdobeStrings, 228),
        ("kExpertCharset", cffLib.cffIExpertStrings, 165),
        ("kExpertSubsetCharset", cffLib.cffExpertSubsetStrings, 86),
    ]

    glyph_names, widths = read_metrics(jar)

    out = ["// Generated by PDF/Generator/MakeFontTables.py; do not edit.", '#include "PDFFontTables.h"', ""]
    out.append("const CGlyphNameEntry kGlyphNames[] = {")
    out += ["    {%s, 0x%04X, %s}," % (c_string(n), v, "true" if glyphs[n] == v else "false") for n, v in entries]
    out.append("};")
    out.append("const int kGlyphNameCount = %d;" % len(entries))
    out.append("")
    for name, codes in encodings:
        values = [0 if n == ".notdef" else glyphs.get(n, 0) for n in codes]
        out.append("const char16_t %s[256] = {" % name)
        for row in range(0, 256, 8):
            out.append("    " + " ".join("0x%04X," % v for v in values[row:row + 8]))
        out.append("};")
    out.append("")
    out.append("const char* const kCompactStandardStrings[391] = {")
    out += ["    %s," % c_string(s) for s in strings]
    out.append("};")
    for name, names, count in charsets:
        if len(names) != count + 1 or names[0] != ".notdef":
            fail("fontTools' %s has %d glyphs" % (name, len(names)))
        out.append("const uint16_t %s[%d] = {" % (name, count))
        ids = [sid[n] for n in names[1:]]
        for row in range(0, count, 12):
            out.append("    " + " ".join("%d," % i for i in ids[row:row + 12]))
        out.append("};")
    out.append("")
    out.append("const char* const kStandardFontNames[12] = {")
    out += ["    %s," % c_string(f) for f in STANDARD_FONTS]
    out.append("};")
    out.append("const char* const kStandardFontGlyphs[315] = {")
    out += ["    %s," % c_string(n) for n in glyph_names]
    out.append("};")
    out.append("const int16_t kStandardFontWidths[12][315] = {")
    for font_widths in widths:
        out.append("    {")
        for row in range(0, 315, 15):
            out.append("        " + " ".join("%d," % w for w in font_widths[row:row + 15]))
        out.append("    },")
    out.append("};")
    with open(output + ".tmp", "w") as f:
        f.write("\n".join(out) + "\n")
    import os
    os.replace(output + ".tmp", output)


main()
