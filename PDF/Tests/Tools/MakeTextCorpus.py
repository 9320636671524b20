#!/usr/bin/python3
"""Writes the text corpus of the PDF library's tests and benchmark.

    MakeTextCorpus.py FOLDER

Pages of several lines, one string a line with its spaces written in the
text, contents Flate-compressed, classic cross-reference tables, in each
font kind the reader decodes:

    standard.pdf   Helvetica, a standard font without Widths, WinAnsiEncoding
    truetype.pdf   DejaVu Sans embedded as a simple TrueType font (subset),
                   WinAnsiEncoding, Widths and a ToUnicode map
    type0.pdf      DejaVu Sans embedded as a CID font under Identity-H:
                   two-byte glyph codes, W widths, a ToUnicode map (one
                   glyph the "fi" ligature, mapped to U+FB01)
    type3.pdf      a Type 3 font of box glyphs, its codes named by
                   Differences
    mixed.pdf      200 pages, the four kinds in turn, fonts shared

Three pages each but the last. The same seed gives the same files.
"""

import functools
import io
import logging
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import MakeTestPdf  # noqa: E402

from fontTools import subset  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

LATIN = ("paper form field value date page number text line word reader check letter "
         "café naïve Zürich Größe déjà œuvre façade 50€ (note) a\\b x-ray O'Neil "
         "Value: 12,50 total; Æsir").split()
UNICODE = ("paper form ąžuolas šilkas ėglė Łódź λόγος слово Žemė ﬁnish ﬁeld "
           "value date ñandú Ωmega").split()
ASCII = "paper form field value date page number text line word reader check Box 2026 Alpha".split()

FONT_NAMES = {"standard": "F1", "truetype": "F2", "type0": "F3", "type3": "F4"}
FONT_OBJECTS = {"standard": 10, "truetype": 20, "type0": 30, "type3": 40}


def lines_for(kind, rng, count):
    words = {"standard": LATIN, "truetype": LATIN, "type0": UNICODE, "type3": ASCII}[kind]
    return [" ".join(rng.choice(words) for _ in range(rng.randint(2, 7))) for _ in range(count)]


def literal(data):
    out = bytearray(b"(")
    for byte in data:
        if byte in b"()\\":
            out += b"\\" + bytes([byte])
        elif byte < 0x20 or byte >= 0x7F:
            out += b"\\%03o" % byte
        else:
            out.append(byte)
    return bytes(out + b")")


class Fonts:
    """The font objects of every kind and how each encodes a line."""

    def __init__(self):
        self.dejavu = TTFont(DEJAVU)
        self.cmap = self.dejavu.getBestCmap()
        self.scale = 1000.0 / self.dejavu["head"].unitsPerEm
        self.type3_codes = {}
        for ch in sorted(set("".join(ASCII)) | {" "}):
            self.type3_codes[ch] = len(self.type3_codes) + 1

    def width(self, ch):
        return round(self.dejavu["hmtx"][self.cmap[ord(ch)]][0] * self.scale)

    def encode(self, kind, text):
        if kind in ("standard", "truetype"):
            return literal(text.encode("cp1252"))
        if kind == "type0":
            return b"<" + "".join("%04X" % self.gid(ch) for ch in text).encode() + b">"
        return literal(bytes(self.type3_codes[ch] for ch in text))

    def gid(self, ch):
        return self.dejavu.getGlyphID(self.cmap[ord(ch)])

    @functools.lru_cache(maxsize=None)
    def program(self, characters, retain_gids):
        options = subset.Options()
        options.retain_gids = retain_gids
        options.notdef_outline = True
        options.name_IDs = ["*"]
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=[ord(ch) for ch in characters])
        font = TTFont(DEJAVU)
        subsetter.subset(font)
        out = io.BytesIO()
        font.save(out)
        return out.getvalue()

    def objects(self):
        latin = sorted(set("".join(LATIN)) | {" "})
        unicode = sorted(set("".join(UNICODE)) | {" "})
        objects = [{"num": 10, "body": "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                       "/Encoding /WinAnsiEncoding >>"}]
        # Simple TrueType: WinAnsi codes, widths from the program.
        widths = []
        for code in range(32, 256):
            try:
                ch = bytes([code]).decode("cp1252")
            except UnicodeDecodeError:
                ch = None
            widths.append(str(self.width(ch)) if ch and ord(ch) in self.cmap else "0")
        descriptor = ("/Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                      "/CapHeight 729 /StemV 80")
        objects += [
            {"num": 20, "body": "<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAA+DejaVuSans /FirstChar 32 "
                                "/LastChar 255 /Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 21 0 R "
                                "/ToUnicode 23 0 R >>" % " ".join(widths)},
            {"num": 21, "body": "<< /Type /FontDescriptor /FontName /AAAAAA+DejaVuSans %s /FontFile2 22 0 R >>"
                                % descriptor},
            self.program_stream(22, self.program("".join(latin), False)),
            {"num": 23, "dict": "", "filters": ["FlateDecode"],
             "data": self.cmap_text({c: ord(bytes([c]).decode("cp1252", "replace"))
                                     for c in range(32, 256) if self.decodable(c)}, 1)},
        ]
        # CID font: glyph ids as codes; the ligature glyph stands for "ﬁ".
        w = " ".join("%d [%d]" % (self.gid(ch), self.width(ch)) for ch in unicode)
        objects += [
            {"num": 30, "body": "<< /Type /Font /Subtype /Type0 /BaseFont /BBBBBB+DejaVuSans /Encoding /Identity-H "
                                "/DescendantFonts [31 0 R] /ToUnicode 34 0 R >>"},
            {"num": 31, "body": "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /BBBBBB+DejaVuSans /CIDSystemInfo "
                                "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 32 0 R "
                                "/CIDToGIDMap /Identity /DW 600 /W [%s] >>" % w},
            {"num": 32, "body": "<< /Type /FontDescriptor /FontName /BBBBBB+DejaVuSans %s /FontFile2 33 0 R >>"
                                % descriptor.replace("/Flags 32", "/Flags 4")},
            self.program_stream(33, self.program("".join(unicode), True)),
            {"num": 34, "dict": "", "filters": ["FlateDecode"],
             "data": self.cmap_text({self.gid(ch): ord(ch) for ch in unicode}, 2)},
        ]
        # Type 3: boxes of 500 units, the space 250 and empty.
        names = {ch: ("space" if ch == " " else ch if ch.isalpha() else
                      ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"][int(ch)])
                 for ch in self.type3_codes}
        differences = " ".join("%d /%s" % (code, names[ch]) for ch, code in self.type3_codes.items())
        procs = " ".join("/%s %d 0 R" % (names[ch], 50 + code) for ch, code in self.type3_codes.items())
        last = max(self.type3_codes.values())
        widths = " ".join("250" if ch == " " else "500" for ch in self.type3_codes)
        objects.append({"num": 40, "body": "<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 500 800] "
                                           "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << %s >> "
                                           "/Encoding << /Type /Encoding /Differences [%s] >> /FirstChar 1 "
                                           "/LastChar %d /Widths [%s] /Resources << >> >>"
                                           % (procs, differences, last, widths)})
        for ch, code in self.type3_codes.items():
            proc = "250 0 d0" if ch == " " else "500 0 40 0 460 700 d1 40 0 420 700 re f"
            objects.append({"num": 50 + code, "dict": "", "data": proc})
        return objects

    @staticmethod
    def decodable(code):
        try:
            bytes([code]).decode("cp1252")
            return True
        except UnicodeDecodeError:
            return False

    @staticmethod
    def program_stream(num, data):
        return {"num": num, "dict": "/Length1 %d" % len(data), "filters": ["FlateDecode"],
                "hex": data.hex()}

    @staticmethod
    def cmap_text(mapping, width):
        digits = "%0" + str(width * 2) + "X"
        items = sorted(mapping.items())
        out = ["/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
               "/CMapName /Adobe-Identity-UCS def", "/CMapType 2 def", "1 begincodespacerange",
               "<%s> <%s>" % (digits % 0, digits % (256 ** width - 1)), "endcodespacerange"]
        for start in range(0, len(items), 100):
            section = items[start:start + 100]
            out.append("%d beginbfchar" % len(section))
            out += ["<%s> <%04X>" % (digits % code, value) for code, value in section]
            out.append("endbfchar")
        out += ["endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"]
        return "\n".join(out)


def page_content(fonts, kind, rng):
    size = rng.choice([10, 11, 12, 14])
    lead = size + 6
    out = ["BT", "/%s %d Tf" % (FONT_NAMES[kind], size), "%d TL" % lead]
    y = 740
    x = 72
    for index, text in enumerate(lines_for(kind, rng, rng.randint(24, 32))):
        shown = fonts.encode(kind, text)
        if index == 0:
            out.append("%d %d Td" % (x, y))
        elif index % 5 == 1:
            out.append("T*")
        elif index % 5 == 2:
            out.append("%s '" % shown.decode("latin-1"))
            continue
        else:
            dx = rng.choice([-18, 0, 0, 18])
            if x + dx < 60:
                dx = 0
            x += dx
            out.append("%d %d Td" % (dx, -lead))
        out.append("%s Tj" % shown.decode("latin-1"))
    out.append("ET")
    return "\n".join(out)


def document(fonts, kinds, seed):
    rng = random.Random(seed)
    resources = " ".join("/%s %d 0 R" % (FONT_NAMES[k], FONT_OBJECTS[k]) for k in FONT_NAMES)
    objects = [{"num": 1, "body": "<< /Type /Catalog /Pages 2 0 R >>"},
               {"num": 3, "body": "<< /Font << %s >> >>" % resources}]
    kids = []
    for index, kind in enumerate(kinds):
        page, content = 1000 + 2 * index, 1001 + 2 * index
        kids.append("%d 0 R" % page)
        objects.append({"num": page, "body": "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                             "/Resources 3 0 R /Contents %d 0 R >>" % content})
        objects.append({"num": content, "dict": "", "filters": ["FlateDecode"],
                        "data": page_content(fonts, kind, rng)})
    objects.append({"num": 2, "body": "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(kids))})
    return {"objects": fonts.objects() + objects}


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    # The subsetter's notes on tables it drops.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    fonts = Fonts()
    files = {kind + ".pdf": [kind] * 3 for kind in FONT_NAMES}
    files["mixed.pdf"] = [list(FONT_NAMES)[i % 4] for i in range(200)]
    for seed, (name, kinds) in enumerate(sorted(files.items())):
        data = MakeTestPdf.Writer(document(fonts, kinds, seed)).write()
        path = os.path.join(folder, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
