#!/usr/bin/python3
"""Writes the PDF files of the PDF library's tests from small descriptions.

    MakeTestPdf.py DESCRIPTIONS.json FOLDER

DESCRIPTIONS.json holds a list of descriptions; each is written to
FOLDER/<out>. A description (every key but "out" may be left out):

    "out":      the file's name
    "version":  the header's version, "1.4"
    "objects":  the objects of the original file, in file order
    "updates":  incremental updates in order, each {"objects": [...],
                "free": [object numbers]}: the objects are appended, the
                numbers marked free, and a section and trailer follow
    "root":     the catalog's object number, 1
    "info":     the document information dictionary's object number, none
    "break":    a breakage, {"name": ..., parameters} (see BREAKAGES)
    "trailer_comment": a comment written in every trailer before its
                first key, on a line of its own

    "gap":      bytes left unwritten after the header (a sparse file), so
                that offsets beyond 32 bits can be tried

An object is {"num": n, "body": text} for "n 0 obj text endobj", {"num": n,
"raw": text} for exactly the text given, or a stream {"num": n, "dict":
entries, "filters": [filter names], "level": zlib level, "length":
"direct" | "none" | {"ref": m}} with its data from one of

    "data": text, "hex": digits, "repeat": [text, count], "file": path,
    "random": [seed, length],
    "zlib_zeros": n       a zlib stream that inflates to n zero bytes
    "show": text          a page content showing the text's lines with
                          two-byte codes (see TEXT CODES)
    "cmap_for": text      the ToUnicode CMap of those codes, its entries
                          written as "style" says: "lines" (one a line),
                          "packed" (four a line) or "ranges" (runs as
                          bfrange entries)

The data are encoded through the filters (the first named is undone first,
as a reader applies them), except the last "pre_encoded" ones, which the
data already carry; "truncate": f then keeps the first fraction f of them.
"/Length" and "/Filter" go before the entries.

{"num": n, "type0_font": m} writes a Type0 font with Identity-H encoding as
objects n, n + 1 (its CID font) and n + 2 (its descriptor), with the
ToUnicode CMap m and no font program.

TEXT CODES: the text is cut into units, each a string of "ligatures" where
one begins and otherwise one character; line breaks only end lines. The
distinct units get the codes 1, 2, 3, ... in the order they first appear.

Classic cross-reference sections only; qpdf turns a file into its
cross-reference-stream form.
"""

import json
import os
import random
import sys
import zlib

BREAKAGES = {
    "no-startxref": "the file ends without its startxref line",
    "startxref-beyond-end": "startxref points beyond the end of the file",
    "huge-count": "the first subsection has the given count",
    "garbage": "random bytes follow the header",
    "cut-in-xref": "the file ends in the middle of its last section",
    "prev-self-loop": "the last trailer's Prev is its own section",
    "prev-loop": "the first trailer's Prev is the last section",
    "wrong-number": "the entry of object 'entry' holds the offset of object 'points_to'",
    "startxref-straddle": "startxref lies across the second 4096-byte step from the end",
}


PREV_PLACEHOLDER = b"??????????"


def ascii85(data):
    out = bytearray()
    for i in range(0, len(data), 4):
        group = data[i:i + 4]
        value = int.from_bytes(group.ljust(4, b"\0"), "big")
        if value == 0 and len(group) == 4:
            out += b"z"
            continue
        digits = bytearray()
        for _ in range(5):
            digits.insert(0, 33 + value % 85)
            value //= 85
        out += digits[:len(group) + 1]
    return bytes(out) + b"~>"


def lzw(data):
    """LZW as PDF readers expect by default: codes MSB first, 9 to 12 bits,
    the width growing one code early, a clear code when the table is full."""
    out = bytearray()
    bits = 0
    bitcount = 0

    def put(code, width):
        nonlocal bits, bitcount
        bits = (bits << width) | code
        bitcount += width
        while bitcount >= 8:
            bitcount -= 8
            out.append((bits >> bitcount) & 0xFF)
        bits &= (1 << bitcount) - 1

    def reset():
        return {bytes([i]): i for i in range(256)}, 258

    table, next_code = reset()
    width = 9
    put(256, width)
    current = b""
    for byte in data:
        candidate = current + bytes([byte])
        if candidate in table:
            current = candidate
            continue
        put(table[current], width)
        table[candidate] = next_code
        next_code += 1
        current = bytes([byte])
        if next_code + 1 > (1 << width) and width < 12:
            width += 1
        if next_code == 4096 - 1:
            put(256, width)
            table, next_code = reset()
            width = 9
    if current:
        put(table[current], width)
        if next_code + 2 > (1 << width) and width < 12:
            width += 1
    put(257, width)
    if bitcount:
        out.append((bits << (8 - bitcount)) & 0xFF)
    return bytes(out)


ENCODERS = {
    "ASCII85Decode": lambda data, level: ascii85(data),
    "FlateDecode": lambda data, level: zlib.compress(data, level),
    "LZWDecode": lambda data, level: lzw(data),
}


def zlib_zeros(count):
    """A zlib stream of count zero bytes, made of one compressed block
    repeated: each block starts afresh after a full flush."""
    block = 1 << 20
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = compressor.compress(bytes(block)) + compressor.flush(zlib.Z_FULL_FLUSH)
    tail_compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    rest = count % block
    tail = tail_compressor.compress(bytes(rest)) + tail_compressor.flush(zlib.Z_FINISH)
    # Adler-32 of zeros: the low sum stays 1, the high sum counts the bytes.
    adler = (count % 65521) << 16 | 1
    return b"\x78\xda" + chunk * (count // block) + tail + adler.to_bytes(4, "big")


def text_units(text, ligatures):
    units = []
    i = 0
    while i < len(text):
        if text[i] == "\n":
            units.append("\n")
            i += 1
            continue
        for ligature in ligatures:
            if text.startswith(ligature, i):
                units.append(ligature)
                i += len(ligature)
                break
        else:
            units.append(text[i])
            i += 1
    return units


def text_codes(text, ligatures):
    codes = {}
    for unit in text_units(text, ligatures):
        if unit != "\n" and unit not in codes:
            codes[unit] = len(codes) + 1
    return codes


def show_content(text, ligatures):
    codes = text_codes(text, ligatures)
    lines = [[]]
    for unit in text_units(text, ligatures):
        if unit == "\n":
            lines.append([])
        else:
            lines[-1].append(codes[unit])
    out = ["BT", "/F1 12 Tf"]
    for index, line in enumerate(lines):
        out.append("72 %d Td" % (720 if index == 0 else -16))
        out.append("<" + "".join("%04X" % code for code in line) + "> Tj")
    out.append("ET")
    return "\n".join(out).encode("latin-1")


def utf16(text):
    return text.encode("utf-16-be").hex().upper()


def utf16_units(text):
    data = text.encode("utf-16-be")
    return [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]


def cmap_entries(codes, style):
    """bfchar entries (code, text) and bfrange entries (low, high, text)."""
    items = sorted((code, unit) for unit, code in codes.items())
    chars, ranges = [], []
    i = 0
    while i < len(items):
        j = i
        if style == "ranges":
            # A run: consecutive codes whose UTF-16 texts differ only in a
            # last unit that counts up with them.
            while j + 1 < len(items) and items[j + 1][0] == items[j][0] + 1:
                here, there = utf16_units(items[j][1]), utf16_units(items[j + 1][1])
                if len(here) != len(there) or here[:-1] != there[:-1] or there[-1] != here[-1] + 1:
                    break
                j += 1
        if j > i:
            ranges.append((items[i][0], items[j][0], items[i][1]))
        else:
            chars.append(items[i])
        i = j + 1
    return chars, ranges


def tounicode(text, ligatures, style):
    chars, ranges = cmap_entries(text_codes(text, ligatures), style)
    per_line = 4 if style == "packed" else 1
    out = ["/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
           "/CMapName /Adobe-Identity-UCS def", "/CMapType 2 def",
           "1 begincodespacerange", "<0000> <FFFF>", "endcodespacerange"]
    for kind, entries, write in (
            ("bfchar", chars, lambda e: "<%04X> <%s>" % (e[0], utf16(e[1]))),
            ("bfrange", ranges, lambda e: "<%04X> <%04X> <%s>" % (e[0], e[1], utf16(e[2])))):
        for start in range(0, len(entries), 100):
            section = entries[start:start + 100]
            out.append("%d begin%s" % (len(section), kind))
            for k in range(0, len(section), per_line):
                out.append(" ".join(write(e) for e in section[k:k + per_line]))
            out.append("end" + kind)
    out += ["endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"]
    return "\n".join(out).encode("latin-1")


def stream_data(obj):
    ligatures = obj.get("ligatures", [])
    if "hex" in obj:
        return bytes.fromhex(obj["hex"])
    if "repeat" in obj:
        text, count = obj["repeat"]
        return text.encode("latin-1") * count
    if "file" in obj:
        with open(obj["file"], "rb") as f:
            return f.read()
    if "random" in obj:
        seed, length = obj["random"]
        return random.Random(seed).randbytes(length)
    if "zlib_zeros" in obj:
        return zlib_zeros(obj["zlib_zeros"])
    if "show" in obj:
        return show_content(obj["show"], ligatures)
    if "cmap_for" in obj:
        return tounicode(obj["cmap_for"], ligatures, obj.get("style", "lines"))
    return obj.get("data", "").encode("latin-1")


def type0_font(num, cmap):
    name = "/PaperlyTestFont"
    return [
        {"num": num, "body": "<< /Type /Font /Subtype /Type0 /BaseFont %s /Encoding /Identity-H "
                             "/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (name, num + 1, cmap)},
        {"num": num + 1, "body": "<< /Type /Font /Subtype /CIDFontType2 /BaseFont %s /CIDSystemInfo "
                                 "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                                 "/FontDescriptor %d 0 R /CIDToGIDMap /Identity /DW 600 >>" % (name, num + 2)},
        {"num": num + 2, "body": "<< /Type /FontDescriptor /FontName %s /Flags 4 /FontBBox [0 -200 1000 800] "
                                 "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>" % name},
    ]


def object_bytes(obj):
    if "raw" in obj:
        return obj["raw"].encode("latin-1")
    num = obj["num"]
    head = b"%d 0 obj\n" % num
    if "body" in obj:
        return head + obj["body"].encode("latin-1") + b"\nendobj\n"
    data = stream_data(obj)
    filters = obj.get("filters", [])
    for name in reversed(filters[:len(filters) - obj.get("pre_encoded", 0)]):
        if name in ENCODERS:
            data = ENCODERS[name](data, obj.get("level", 6))
    if "truncate" in obj:
        data = data[:int(len(data) * obj["truncate"])]
    entries = []
    length = obj.get("length", "direct")
    if length == "direct":
        entries.append("/Length %d" % len(data))
    elif isinstance(length, dict):
        entries.append("/Length %d 0 R" % length["ref"])
    if len(filters) == 1:
        entries.append("/Filter /" + filters[0])
    elif filters:
        entries.append("/Filter [" + " ".join("/" + f for f in filters) + "]")
    if obj.get("dict"):
        entries.append(obj["dict"])
    return (head + b"<< " + " ".join(entries).encode("latin-1") + b" >>\nstream\r\n" + data +
            b"\r\nendstream\nendobj\n")


def subsections(entries):
    """Consecutive object numbers form one subsection."""
    numbers = sorted(entries)
    groups = []
    for n in numbers:
        if groups and groups[-1][-1] == n - 1:
            groups[-1].append(n)
        else:
            groups.append([n])
    return groups


class Writer:
    def __init__(self, description):
        self.d = description
        self.brk = description.get("break", {})
        if isinstance(self.brk, str):
            self.brk = {"name": self.brk}
        self.name = self.brk.get("name")
        if self.name and self.name not in BREAKAGES:
            raise SystemExit("unknown breakage " + self.name)
        self.out = bytearray()
        # Bytes between the header and the body that are not written.
        self.gap = description.get("gap", 0)
        self.gap_at = 0
        self.offsets = {}
        self.xrefs = []

    def write_objects(self, objects):
        self.written = []
        expanded = []
        for obj in objects:
            expanded += type0_font(obj["num"], obj["type0_font"]) if "type0_font" in obj else [obj]
        for obj in expanded:
            self.offsets[obj["num"]] = self.position()
            self.written.append(obj["num"])
            self.out += object_bytes(obj)

    def position(self):
        return len(self.out) + self.gap

    def write_section(self, entries, size, first_count=None):
        start = self.position()
        self.xrefs.append(start)
        self.out += b"xref\n"
        for group in subsections(entries):
            count = first_count if first_count is not None else len(group)
            first_count = None
            self.out += b"%d %d\n" % (group[0], count)
            for n in group:
                offset, generation, kind = entries[n]
                self.out += b"%010d %05d %s\r\n" % (offset, generation, kind)
        prev = b""
        if len(self.xrefs) > 1:
            prev = b" /Prev %010d" % self.xrefs[-2]
        elif self.name == "prev-loop":
            # Filled in once the last section's offset is known.
            prev = b" /Prev " + PREV_PLACEHOLDER
        if self.name == "prev-self-loop" and self.is_last_section:
            prev = b" /Prev %010d" % start
        info = b" /Info %d 0 R" % self.d["info"] if "info" in self.d else b""
        comment = b""
        if "trailer_comment" in self.d:
            comment = b" %" + self.d["trailer_comment"].encode("latin-1") + b"\n"
        self.out += b"trailer\n<<%s /Size %d /Root %d 0 R%s%s >>\n" % (comment, size, self.d.get("root", 1), info,
                                                                      prev)
        return start

    def entry_offset(self, n):
        if self.name == "wrong-number" and n == self.brk["entry"]:
            return self.offsets[self.brk["points_to"]]
        return self.offsets[n]

    def write(self):
        self.out += b"%%PDF-%s\n%%\xe2\xe3\xcf\xd3\n" % self.d.get("version", "1.4").encode()
        if self.name == "garbage":
            rng = random.Random(self.brk.get("seed", 1))
            self.out += bytes(rng.randrange(256) for _ in range(self.brk.get("length", 3000)))
            return bytes(self.out)
        self.gap_at = len(self.out)
        updates = self.d.get("updates", [])
        self.write_objects(self.d.get("objects", []))
        size = max(self.offsets, default=0) + 1
        entries = {0: (0, 65535, b"f")}
        for n in range(1, size):
            entries[n] = (self.entry_offset(n), 0, b"n") if n in self.offsets else (0, 1, b"f")
        self.is_last_section = not updates
        first_count = self.brk.get("count") if self.name == "huge-count" else None
        xref = self.write_section(entries, size, first_count)
        for index, update in enumerate(updates):
            self.write_objects(update.get("objects", []))
            entries = {n: (self.entry_offset(n), 0, b"n") for n in self.written}
            for n in update.get("free", []):
                entries[n] = (0, 1, b"f")
            size = max([size] + [n + 1 for n in entries])
            self.is_last_section = index == len(updates) - 1
            xref = self.write_section(entries, size)
        if self.name == "prev-loop":
            self.out = self.out.replace(PREV_PLACEHOLDER, b"%010d" % self.xrefs[-1])
        if self.name == "cut-in-xref":
            return bytes(self.out[:xref - self.gap + (self.position() - xref) // 3])
        if self.name == "no-startxref":
            self.out += b"%%EOF\n"
        elif self.name == "startxref-beyond-end":
            self.out += b"startxref\n%d\n%%%%EOF\n" % (self.position() + 100000)
        elif self.name == "startxref-straddle":
            # The keyword starts 4100 bytes before the end, across the
            # boundary 4096 bytes from the end.
            tail = b"\n%d\n%%%%EOF\n" % xref
            self.out += b"startxref" + tail + b"%" + b" " * (4100 - 9 - len(tail) - 2) + b"\n"
        else:
            self.out += b"startxref\n%d\n%%%%EOF\n" % xref
        return bytes(self.out)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        descriptions = json.load(f)
    for description in descriptions:
        writer = Writer(description)
        data = writer.write()
        path = os.path.join(sys.argv[2], description["out"])
        with open(path + ".tmp", "wb") as f:
            f.write(data[:writer.gap_at])
            f.seek(writer.gap, os.SEEK_CUR)
            f.write(data[writer.gap_at:])
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
