"""The code pages: the table of 55 slots with its two indexes, and for every
page the decode, exact and nearest-character tables.

Decode tables come from Debian's data (glibc's character maps, its iconv
converter, Python's codecs) with the changes of CodePages.txt; the exact
table is their inverse; the nearest-character table holds substitutes for
the characters a page lacks."""

import codecs
import ctypes
import ctypes.util
import re

import datafile
import emit
import twolevel

SLOT_COUNT = 55
INPUTS = ["CodePages.txt"]
UCD_INPUTS = ["UnicodeData.txt"]
CHARMAP_INPUTS = ["CP1252", "CP1251", "CP1250", "CP1257", "CP1254", "IBM437", "IBM850", "IBM866", "CP775",
                  "IBM857", "IBM852", "CP1253", "CP737", "IBM869", "ISO-8859-1", "ISO-8859-2", "ISO-8859-3",
                  "ISO-8859-4", "ISO-8859-5", "ISO-8859-7", "KOI8-R", "MACINTOSH", "CP10007", "MAC-UK",
                  "MAC-CENTRALEUROPE", "MAC-IS", "CP1255", "IBM862", "ISO-8859-8", "ISO-8859-9", "IBM855",
                  "GBK", "GB2312", "BIG5", "WINDOWS-31J", "CP949", "JOHAB", "EUC-KR"]
SINGLE_BYTE_FILE = "CodePageTablesSingleByte.cpp"
DOUBLE_BYTE_FILES = ["CodePageTablesChinese.cpp", "CodePageTablesJapaneseKorean.cpp"]
OUTPUTS = ["CodePageData.cpp", "CodePageConstants.h", SINGLE_BYTE_FILE] + DOUBLE_BYTE_FILES
QUESTION = 0x3F


def _number(text):
    return int(text, 16) if text.lower().startswith(("0x", "u+")) else int(text)


def _code(text):
    return int(text[2:], 16)


def _items(text, parse):
    """Values and ranges ("a-b") of a blank-separated list."""
    out = []
    for item in text.replace(",", " ").split():
        if "-" in item[1:]:
            first, last = item.split("-", 1)
            out.extend(range(parse(first), parse(last) + 1))
        else:
            out.append(parse(item))
    return out


class Page:
    def __init__(self, fields):
        self.number = int(fields[0])
        self.name = fields[1]
        self.ansi = int(fields[2])
        self.charset = int(fields[3])
        self.types = sum(1 << int(t) for t in fields[4].split(","))
        self.bytes = int(fields[5])
        self.message = fields[6]
        self.source = fields[7]
        self.nearest_rules = fields[8]
        self.lead_bytes = []
        self.approximate = False
        for extra in fields[9:]:
            if extra.startswith("lead:"):
                self.lead_bytes = _items(extra[5:], _number)
            elif extra == "approximate":
                self.approximate = True
        self.decode = {}   # compact code -> UTF-16 value
        self.exact = {}    # UTF-16 value -> code value
        self.nearest = {}  # UTF-16 value -> code value

    @property
    def double(self):
        return self.bytes == 2

    def lead_index(self, lead):
        return self.lead_bytes.index(lead)

    def compact(self, data):
        """The compact code of one or two bytes; None for a lead byte the page lacks."""
        if len(data) == 1:
            return data[0]
        if data[0] not in self.lead_bytes:
            return None
        return 0x100 + self.lead_index(data[0]) + data[1] * len(self.lead_bytes)

    def code_value(self, code):
        """A compact code as the encoders write it: the byte, or lead | trail << 8."""
        if code < 0x100:
            return code
        n = len(self.lead_bytes)
        trail, index = divmod(code - 0x100, n)
        return self.lead_bytes[index] | trail << 8

    def code_count(self):
        return 0x100 + 256 * len(self.lead_bytes) if self.double else 0x100


def _sequences(page):
    """Every byte, and every lead byte with every trail byte but 0."""
    return [bytes([b]) for b in range(256)] + [
        bytes([lead, trail]) for lead in page.lead_bytes for trail in range(1, 0x100)]


def _python(codec, sequences):
    """(bytes, code point) of the sequences Python's codec decodes to one
    character."""
    pairs = []
    for data in sequences:
        try:
            text = data.decode(codec)
        except UnicodeDecodeError:
            continue
        if len(text) == 1:
            pairs.append((data, ord(text)))
    return pairs


def _iconv(encoding, sequences, to_unicode=True):
    """(bytes, code point) of the sequences glibc's converter decodes to one
    UTF-16 unit; or, the other way, (UTF-16LE unit, bytes) of the units it
    encodes."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                           ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
    libc.iconv_close.argtypes = [ctypes.c_void_p]
    handle = libc.iconv_open(*((b"UTF-16LE", encoding.encode()) if to_unicode else (encoding.encode(), b"UTF-16LE")))
    if handle == ctypes.c_void_p(-1).value:
        raise RuntimeError("iconv has no converter for " + encoding)
    out = ctypes.create_string_buffer(16)
    pairs = []
    try:
        for data in sequences:
            source = ctypes.create_string_buffer(data, len(data))
            inbuf = ctypes.c_char_p(ctypes.addressof(source))
            inleft = ctypes.c_size_t(len(data))
            outbuf = ctypes.c_char_p(ctypes.addressof(out))
            outleft = ctypes.c_size_t(16)
            libc.iconv(handle, None, None, None, None)
            result = libc.iconv(handle, ctypes.byref(inbuf), ctypes.byref(inleft),
                                ctypes.byref(outbuf), ctypes.byref(outleft))
            written = 16 - outleft.value
            if result == ctypes.c_size_t(-1).value or inleft.value or (to_unicode and written != 2):
                continue
            pairs.append((data, out.raw[0] | out.raw[1] << 8) if to_unicode else (data, out.raw[:written]))
    finally:
        libc.iconv_close(handle)
    return pairs


class CodePageTable:
    def __init__(self, context):
        parts = datafile.sections(datafile.path(context.data, "CodePages.txt"))
        self.pages = [Page(line.split()) for line in parts["Pages"]]
        self.by_name = {p.name: p for p in self.pages}
        messages = context.display_names()["CodePages"]
        if [p.message for p in self.pages] != messages:
            raise ValueError("the pages' messages are not the display names in their order")
        self.context = context
        self.characters = context.database.characters()
        self.names = {c.name: u for u, c in self.characters.items() if not c.name.startswith("<")}
        self.changes = self._rules(parts["Decode"], self._decode_change)
        self.exact_rows = self._rules(parts["Exact"], self._value_rows)
        self.nearest_rows = self._rules(parts["Nearest"], self._value_rows)
        self.end_user = {}
        for line in parts["EndUserAreas"]:
            name, rest = line.split(":", 1)
            trails, areas = rest.split("|")
            self.end_user[name.strip()] = (set(_items(trails, _number)), areas.split())
        self.warnings = []
        for page in self.pages:
            self._build(page)

    # Reading the data file

    def _rules(self, lines, parse):
        rules = {}
        for line in lines:
            names, rest = line.split(":", 1)
            for name in names.split():
                if name not in self.by_name:
                    raise ValueError("no code page " + name)
                rules.setdefault(name, []).extend(parse(part.strip()) for part in rest.split(";"))
        return rules

    def _decode_change(self, text):
        codes, values = (part.strip() for part in text.split(">"))
        codes = _items(codes, _number)
        if values == "same":
            return [(c, c) for c in codes]
        if values == "?":
            return [(c, QUESTION) for c in codes]
        if values.startswith("alternate "):
            first, second = (_items(v, _code) for v in values.split()[1:])
            values = [v for pair in zip(first, second) for v in pair]
        else:
            values = _items(values, _code)
        if len(values) == 1:
            values = values * len(codes)
        if len(values) != len(codes):
            raise ValueError("bytes and values differ in number: " + text)
        return list(zip(codes, values))

    @staticmethod
    def _value_rows(text):
        character, value = (part.strip() for part in text.split(">"))
        u = _code(character)
        if value.lower().startswith("0x"):
            return u, ("code", int(value, 16))
        if value.lower().startswith("u+"):
            return u, ("char", _code(value))
        if len(value) != 1:
            raise ValueError("bad substitute: " + text)
        return u, ("char", ord(value))

    # Decode tables

    def _source(self, page):
        kind, _, name = page.source.partition(":")
        if kind == "page":
            return dict(self.by_name[name].decode)
        decode = {}
        if kind == "none":
            return decode
        if kind == "charmap":
            import ucd
            pairs = ucd.charmap(self.context.charmaps, name)
        elif kind == "python":
            pairs = _python(name, _sequences(page))
        elif kind == "iconv":
            pairs = _iconv(name, _sequences(page))
        else:
            raise ValueError("unknown source " + page.source)
        for data, u in pairs:
            if len(data) > page.bytes or u > 0xFFFF:
                continue
            code = page.compact(data)
            if code is not None and code not in decode:
                decode[code] = u
        return decode

    def _build(self, page):
        decode = self._source(page)
        if not page.source.startswith("page:"):
            for b in range(0x80):
                decode[b] = b
        if page.name in self.end_user:
            self._end_user_areas(page, decode)
        # A byte that is no character, a lead byte alone among them, is the
        # page's "?".
        if page.double:
            for b in range(0x80, 0x100):
                if b in page.lead_bytes or not decode.get(b):
                    decode[b] = QUESTION
        for code, u in (c for rule in self.changes.get(page.name, []) for c in rule):
            decode[code] = u
        page.decode = {c: u for c, u in decode.items() if u or c == 0}
        if not page.double:
            missing = [b for b in range(1, 256) if not page.decode.get(b)]
            if missing:
                self.warnings.append("%s decodes no character from %s" % (page.name, " ".join("%02X" % b for b in missing)))
        self._exact(page)
        self._nearest(page)

    def _end_user_areas(self, page, decode):
        trails, areas = self.end_user[page.name]
        u = 0xE000
        for area in areas:
            leads, area_trails = (_items(part, _number) for part in area.split("/"))
            for lead in leads:
                for trail in area_trails:
                    if trail not in trails:
                        continue
                    code = page.compact(bytes([lead, trail]))
                    old = decode.get(code)
                    if old is not None and old != u:
                        raise ValueError("%s: %02X%02X is U+%04X in the source, not U+%04X" % (page.name, lead, trail, old, u))
                    decode[code] = u
                    u += 1

    def _encodings(self, page):
        """The codes a converter source writes for the characters of the
        page, where several decode to one: {character: code value}."""
        kind, _, name = page.source.partition(":")
        if kind not in ("python", "iconv"):
            return {}
        codes = {}
        for u in page.decode.values():
            codes[u] = codes.get(u, 0) + 1
        shared = sorted(u for u, n in codes.items() if n > 1 and not 0xD800 <= u <= 0xDFFF)
        if kind == "python":
            encoded = []
            for u in shared:
                try:
                    encoded.append((u, chr(u).encode(name)))
                except UnicodeEncodeError:
                    pass
        else:
            encoded = [(data[0] | data[1] << 8, out) for data, out in
                       _iconv(name, [bytes([u & 0xFF, u >> 8]) for u in shared], to_unicode=False)]
        chosen = {}
        for u, data in encoded:
            code = page.compact(data) if 1 <= len(data) <= 2 else None
            if code is not None and page.decode.get(code) == u:
                chosen[u] = page.code_value(code)
        return chosen

    def _exact(self, page):
        exact = {}
        for code in sorted(page.decode):
            u = page.decode[code]
            if u and u not in exact:
                exact[u] = page.code_value(code)
        # Where several codes decode to one character, the converter's own.
        exact.update(self._encodings(page))
        exact[QUESTION] = QUESTION
        for u, (kind, value) in self.exact_rows.get(page.name, []):
            if page.decode.get(page.compact(bytes([value]))) != u:
                raise ValueError("%s: 0x%02X does not decode to U+%04X" % (page.name, value, u))
            exact[u] = value
        page.exact = exact

    # Nearest characters

    def _candidates(self):
        """For each kind of substitutes, character -> the characters that may
        stand for it, in the order they are tried."""
        if hasattr(self, "_candidate_lists"):
            return self._candidate_lists
        wide = {}
        for u, c in self.characters.items():
            d = c.decomposition.split()
            if len(d) == 2 and d[0] == "<wide>":
                wide.setdefault(int(d[1], 16), []).append(u)
            elif len(d) == 2 and d[0] == "<narrow>":
                wide.setdefault(u, []).append(int(d[1], 16))
        single, double, descender = {}, {}, {}
        for u, c in self.characters.items():
            if 0xD800 <= u <= 0xDFFF or u == 0:
                continue
            chain = []
            seen = c
            while seen is not None and seen.decomposition and not seen.decomposition.startswith("<"):
                first = int(seen.decomposition.split()[0], 16)
                chain.append(first)
                seen = self.characters.get(first)
            plain = re.sub(r" WITH .*$", "", c.name).replace("DOTLESS ", "")
            named = [self.names[plain]] if plain != c.name and plain in self.names else []
            if chain or named:
                single[u] = chain + named
            if chain or named or u in wide:
                double[u] = chain + named + wide.get(u, [])
            if named and c.name.startswith("CYRILLIC") and re.search(r" WITH (DESCENDER|UPTURN)$", c.name):
                descender[u] = named
        self._candidate_lists = {"single": single, "double": double, "descender": descender}
        return self._candidate_lists

    def _nearest(self, page):
        nearest = {}
        for u, (kind, value) in self.nearest_rows.get(page.name, []):
            if u in page.exact:
                continue
            nearest[u] = value if kind == "code" else page.exact[value]
        kind = {"rules": "double" if page.double else "single", "descender": "descender"}.get(page.nearest_rules)
        if kind:
            for u, candidates in self._candidates()[kind].items():
                if u in page.exact or u in nearest:
                    continue
                for candidate in candidates:
                    if candidate in page.exact:
                        nearest[u] = page.exact[candidate]
                        break
        page.nearest = nearest

    # Output

    def tables(self, page):
        """The page's two-level tables, smallest block size each."""
        def values(mapping, count):
            out = [0] * count
            for key, value in mapping.items():
                out[key] = value
            return out
        result = {"exact": twolevel.smallest(values(page.exact, 0x10000)),
                  "nearest": twolevel.smallest(values(page.nearest, 0x10000))}
        if page.double:
            result["decode"] = twolevel.smallest(values(page.decode, page.code_count()))
        return result

    def sources(self):
        files = {name: [] for name in OUTPUTS}
        declarations = []
        records = []
        single_decode = [0] * (SLOT_COUNT * 256)
        single_pages = 0
        total = 0
        slots = {p.number: p for p in self.pages}
        for number in range(SLOT_COUNT):
            page = slots.get(number)
            if page is None:
                records.append("    {nullptr, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},")
                continue
            prefix = "CodePage%d" % number
            tables = self.tables(page)
            target = SINGLE_BYTE_FILE if not page.double else DOUBLE_BYTE_FILES[0 if number < 48 else 1]
            text = files[target]
            if page.approximate:
                text.append("// %s: an approximation, its base page cut to its own lead bytes.\n" % page.name)
            if page.double:
                lead_index = [0xFF] * 256
                for i, lead in enumerate(page.lead_bytes):
                    lead_index[lead] = i
                text.append(emit.array("uint8_t", prefix + "_LeadIndex", lead_index, width=2, extern=True))
                declarations.append("extern const uint8_t %s_LeadIndex[256];\n" % prefix)
                total += 256
            else:
                single_decode[number * 256:(number + 1) * 256] = [page.decode.get(b, 0) for b in range(256)]
                single_pages |= 1 << number
                total += 512
            for kind in ("decode", "exact", "nearest"):
                if kind in tables:
                    name = "%s_%s" % (prefix, kind.capitalize())
                    text.append(tables[kind].arrays(name))
                    declarations.append(tables[kind].declarations(name))
                    total += tables[kind].size_in_bytes()
            empty = "{nullptr, nullptr, 0, 0}"
            declarations.append(
                "constexpr CCodePageTables %s = {%s, %s, %s, %s, %s, %d};\n" % (
                    prefix,
                    "CodePageSingleByteDecode[%d]" % number if not page.double else "nullptr",
                    prefix + "_LeadIndex" if page.double else "nullptr",
                    tables["decode"].initializer(prefix + "_Decode") if page.double else empty,
                    tables["exact"].initializer(prefix + "_Exact"),
                    tables["nearest"].initializer(prefix + "_Nearest"),
                    len(page.lead_bytes)))
            records.append(
                "    {%s, %d, %d, 0x%02X, '?', &CodePageDisplayNames[%d], %d, &CCodePageRoutines<%s>::nextChar,"
                " &CCodePageRoutines<%s>::unicodeToChar, &CCodePageRoutines<%s>::unicodeToNearestChar,"
                " &CCodePageRoutines<%s>::charToUnicode, &%s}," % (
                    emit.c_string(page.name), page.ansi, page.charset, page.types,
                    self.pages.index(page), page.bytes, prefix, prefix, prefix, prefix, prefix))
        self.total = total
        names = sorted((p.name.encode("ascii"), p.number) for p in self.pages)
        ansi = sorted((p.ansi, p.number) for p in self.pages if p.ansi)
        files[SINGLE_BYTE_FILE].insert(0, "// Row n: the characters of the bytes of single-byte page n.\n" + emit.array(
            "uint16_t", "CodePageSingleByteDecode[%d]" % SLOT_COUNT, single_decode, width=4, extern=True).replace(
            "[%d] = {" % len(single_decode), "[256] = {"))
        out = {}
        for name in [SINGLE_BYTE_FILE] + DOUBLE_BYTE_FILES:
            out[name] = emit.HEADER + '#include "CodePageTables.h"\n\nnamespace GlyphbaseTables {\n\n' + \
                "\n".join(files[name]) + "\n} // namespace GlyphbaseTables\n"
        out["CodePageConstants.h"] = (emit.HEADER + "#pragma once\n\n#include <cstdint>\n\nnamespace GlyphbaseTables {\n\n"
                                      "// Bit n: slot n is a single-byte page.\n"
                                      "inline constexpr uint64_t kSingleBytePages = 0x%016XULL;\n\n"
                                      "} // namespace GlyphbaseTables\n" % single_pages)
        out["CodePageData.cpp"] = (
            emit.HEADER + '#include "CodePageRoutines.h"\n#include "DisplayNames.h"\n\n'
            "namespace GlyphbaseTables {\n\n" + "".join(declarations) + "\n"
            "const CCodePageInfo CodePageInfo[%d] = {\n%s\n};\n\n" % (SLOT_COUNT, "\n".join(records)) +
            "const int CodePageNameIndexSize = %d;\n" % len(names) +
            "const CCodePageNameEntry CodePageNameIndex[%d] = {\n%s\n};\n\n" % (
                len(names), "\n".join("    {%s, %d}," % (emit.c_string(n.decode()), p) for n, p in names)) +
            "const int CodePageAnsiIndexSize = %d;\n" % len(ansi) +
            "const CCodePageAnsiEntry CodePageAnsiIndex[%d] = {\n%s\n};\n\n" % (
                len(ansi), "\n".join("    {%d, %d}," % pair for pair in ansi)) +
            "} // namespace GlyphbaseTables\n")
        return out


def generate(context):
    table = CodePageTable(context)
    out = table.sources()
    context.code_page_report = ["glyphgen: the code-page tables take %d bytes" % table.total] + table.warnings
    return out


def report(context):
    return "\n".join(context.code_page_report)
