"""The letter table: names, UTF-16 values, case, bidirectional category and
mirror of the 7700 letter numbers, the letter-name index and the table from
UTF-16 to letters."""

import os
import re

import datafile
import emit
import twolevel

LETTER_COUNT = 7700
NAMES_CODE_PAGE = "cp1251"

# Bidirectional classes in the library's numbering; 19 is its own class of
# the ideographs.
BIDI_CLASSES = ["L", "LRE", "LRO", "R", "AL", "RLE", "RLO", "PDF", "EN", "ES", "ET",
                "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON"]
IDEOGRAPH_CLASS = 19

# Exceptions to the case and bidirectional class that the UCD gives.
NO_CASE = {0x00AA, 0x00B5, 0x00BA, 0x2113, 0x2126, 0x04C0}
CAPITAL = {0xE012, 0xE014}
SMALL = {0xE013, 0xE015}
OWN_BIDI = {0x2212: BIDI_CLASSES.index("ET")}
OWN_BIDI.update({u: IDEOGRAPH_CLASS for u in range(0xF8F9, 0xF8FE)})

# The ideographs the letter rows leave open. Only the given rows bind; these
# stretches follow one rule of ours: Joyo kanji that JIS X 0208 holds, then
# the other JIS X 0208 kanji, each stretch in JIS order.
JOYO_FIRST, JOYO_LAST = 1222, 3077
JIS_FIRST, JIS_LAST = 3200, 7674
PINNED = {3200: 0x5516, 3201: 0x5A03, 3202: 0x963F, 7600: 0x9DD3}

INPUTS = ["Letters.txt", "LetterNameAliases.txt", "MirrorPairs.txt"]
UCD_INPUTS = ["UnicodeData.txt", "BidiMirroring.txt", "Unihan_OtherMappings.txt.bz2",
              "Unihan_Readings.txt.bz2"]
CHARMAP_INPUTS = ["EUC-JP"]
OUTPUTS = ["LetterTableData.cpp"]


class Letter:
    __slots__ = ("number", "unicode", "name")

    def __init__(self, number, unicode, name):
        self.number = number
        self.unicode = unicode
        self.name = name


def _range(text, prefix=""):
    parts = text.split("-" + prefix) if prefix else text.split("-")
    first = int(parts[0][len(prefix):], 16 if prefix else 10)
    last = int(parts[-1], 16 if prefix else 10) if len(parts) > 1 else first
    return first, last


def read_rows(path):
    """The letters of the rows, and the numbers of the empty slots."""
    letters, empty = [], set()
    for line in datafile.lines(path):
        fields = line.split()
        if fields[0] == "empty":
            for item in fields[1:]:
                first, last = _range(item)
                empty.update(range(first, last + 1))
            continue
        first, last = _range(fields[0])
        ufirst, ulast = _range(fields[1], "U+")
        names = fields[2:]
        if last - first != ulast - ufirst or len(names) != last - first + 1:
            raise ValueError("row does not add up: " + line)
        for i, name in enumerate(names):
            letters.append(Letter(first + i, ufirst + i, name))
    return letters, empty


def ascii_letters():
    """Letters 2 to 91: U+0020 to U+007A without the backquote, each named by
    itself, the blank "SPACE"."""
    codes = [u for u in range(0x20, 0x7B) if u != 0x60]
    return [Letter(2 + i, u, "SPACE" if u == 0x20 else chr(u)) for i, u in enumerate(codes)]


def jis_kanji(charmaps):
    """The kanji of JIS X 0208 (rows 16 to 84) in JIS order, from EUC-JP."""
    import ucd
    kanji = []
    for data, code in ucd.charmap(charmaps, "EUC-JP"):
        if len(data) == 2 and 0xB0 <= data[0] <= 0xF4 and 0xA1 <= data[1] <= 0xFE:
            kanji.append((data, code))
    kanji.sort()
    return [code for _, code in kanji]


def reading_name(reading):
    """"j_" + a Japanese reading in lower case, a long vowel as "-"."""
    r = reading.lower()
    r = r.replace("ou", "o-")
    r = re.sub(r"([aeiou])\1", r"\1-", r)
    return "j_" + r


def unique(base, taken):
    """base, or base with the smallest number from 1 on that is free."""
    if base not in taken:
        return base
    n = 1
    while base + str(n) in taken:
        n += 1
    return base + str(n)


def ideographs(database, charmaps, given):
    """Letters 1222 to 3077 and 3200 to 7674."""
    joyo = database.unihan("Unihan_OtherMappings.txt.bz2", "kJoyoKanji")
    on = database.unihan("Unihan_Readings.txt.bz2", "kJapaneseOn")
    kun = database.unihan("Unihan_Readings.txt.bz2", "kJapaneseKun")
    used = {l.unicode for l in given}
    taken = {l.name for l in given}
    kanji = jis_kanji(charmaps)

    letters = []
    candidates = [u for u in kanji if u in joyo and u not in used]
    count = JOYO_LAST - JOYO_FIRST + 1
    if len(candidates) < count:
        raise ValueError("too few Joyo kanji in JIS X 0208")
    for i, u in enumerate(candidates[:count]):
        # A kanji without an on reading is named by its first kun reading.
        reading = (on.get(u) or kun.get(u) or "").split()
        name = unique(reading_name(reading[0]), taken) if reading else "0x%x" % u
        taken.add(name)
        used.add(u)
        letters.append(Letter(JOYO_FIRST + i, u, name))

    pinned = set(PINNED.values())
    rest = iter(u for u in kanji if u not in used and u not in pinned)
    for number in range(JIS_FIRST, JIS_LAST + 1):
        u = PINNED.get(number)
        if u is None:
            u = next(rest)
        elif u in used:
            raise ValueError("pinned value already used: U+%04X" % u)
        used.add(u)
        letters.append(Letter(number, u, "0x%x" % u))
    return letters


def read_aliases(path):
    return [tuple(line.split()) for line in datafile.lines(path)]


def read_mirror_signs(path):
    return [int(line.split()[0][2:], 16) for line in datafile.lines(path)]


def letter_case(u, category):
    if u in NO_CASE:
        return 0
    if u in CAPITAL:
        return 2
    if u in SMALL:
        return 1
    return {"Lu": 2, "Ll": 1}.get(category, 0)


def bidi_category(u, bidi):
    if u in OWN_BIDI:
        return OWN_BIDI[u]
    if 0x4E01 <= u <= 0x9FFF:
        return IDEOGRAPH_CLASS
    return BIDI_CLASSES.index(bidi)


class LetterTable:
    def __init__(self, data, database, charmaps):
        rows, empty = read_rows(os.path.join(data, "Letters.txt"))
        given = ascii_letters() + rows
        letters = given + ideographs(database, charmaps, given)
        self.letters = [None] * LETTER_COUNT
        for l in letters:
            if self.letters[l.number] is not None or l.number in empty:
                raise ValueError("letter %d given twice" % l.number)
            self.letters[l.number] = l
        missing = [n for n in range(LETTER_COUNT) if self.letters[n] is None and n not in empty]
        if missing:
            raise ValueError("letters without a row: %s" % missing[:10])
        self.by_unicode = {}
        self.by_name = {}
        for l in letters:
            if l.unicode in self.by_unicode:
                raise ValueError("U+%04X given to two letters" % l.unicode)
            if l.name in self.by_name:
                raise ValueError("name %s given to two letters" % l.name)
            self.by_unicode[l.unicode] = l.number
            self.by_name[l.name] = l.number
        self.aliases = {}
        for alias, target in read_aliases(os.path.join(data, "LetterNameAliases.txt")):
            if alias in self.by_name or target not in self.by_name:
                raise ValueError("bad alias " + alias)
            self.aliases[alias] = self.by_name[target]

        chars = database.characters()
        mirrors = database.mirrors()
        self.mirror = {}
        for u in read_mirror_signs(os.path.join(data, "MirrorPairs.txt")):
            partner = mirrors[u]
            if mirrors.get(partner) != u:
                raise ValueError("U+%04X does not mirror back" % partner)
            a, b = self.by_unicode[u], self.by_unicode[partner]
            self.mirror[a], self.mirror[b] = b, a
        self.records = []
        for n, l in enumerate(self.letters):
            if l is None:
                self.records.append(None)
                continue
            c = chars.get(l.unicode)
            if c is None:
                raise ValueError("U+%04X is not in the UCD" % l.unicode)
            self.records.append((l.name.encode(NAMES_CODE_PAGE), l.unicode, letter_case(l.unicode, c.category),
                                 bidi_category(l.unicode, c.bidi), self.mirror.get(n, n)))

    def unicode_to_letter(self):
        values = [0] * 0x10000
        for u, n in self.by_unicode.items():
            values[u] = n
        return values

    def source(self):
        pool = emit.StringPool()
        lines = []
        for record in self.records:
            if record is None:
                lines.append("    {0, 0, 0, 0, 0},")
            else:
                name, u, case, bidi, mirror = record
                lines.append("    {%d, 0x%04X, %d, %d, %d}," % (pool.add(name), u, case, bidi, mirror))
        index = sorted([(name.encode(NAMES_CODE_PAGE), n) for name, n in self.by_name.items()] +
                       [(alias.encode(NAMES_CODE_PAGE), n) for alias, n in self.aliases.items()])
        entries = ["    {%d, %d}," % (pool.add(name), n) for name, n in index]
        table = twolevel.build(self.unicode_to_letter(), 5)
        return (emit.HEADER + '#include "LetterTables.h"\n\nnamespace GlyphbaseTables {\n\n' +
                pool.definition("LetterNames") + "\n" +
                "const CLetterInfo LetterInfo[%d] = {\n%s\n};\n\n" % (LETTER_COUNT, "\n".join(lines)) +
                "const int LetterNameIndexSize = %d;\n" % len(entries) +
                "const CLetterNameEntry LetterNameIndex[%d] = {\n%s\n};\n\n" % (len(entries), "\n".join(entries)) +
                table.definition("LetterFromUnicode") +
                "\n} // namespace GlyphbaseTables\n")


def generate(context):
    table = context.letter_table()
    return {"LetterTableData.cpp": table.source()}
