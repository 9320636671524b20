"""Readers of Debian's data: the Unicode Character Database of unicode-data
and glibc's character maps of locales. Only the Basic Multilingual Plane is
kept: every table of the library is over 16-bit values."""

import bz2
import gzip
import os
import re


class Character:
    __slots__ = ("name", "category", "bidi", "decomposition", "upper", "lower")

    def __init__(self, name, category, bidi, decomposition, upper=None, lower=None):
        self.name = name
        self.category = category
        self.bidi = bidi
        self.decomposition = decomposition
        # The simple case mappings, None where the character has none.
        self.upper = upper
        self.lower = lower


class UnicodeDatabase:
    def __init__(self, folder):
        self.folder = folder
        self._characters = None
        self._mirrors = None
        self._blocks = None
        self._unihan = {}

    def path(self, name):
        return os.path.join(self.folder, name)

    def characters(self):
        """Code point -> Character, from UnicodeData.txt (ranges expanded)."""
        if self._characters is None:
            chars = {}
            first = None
            with open(self.path("UnicodeData.txt"), encoding="utf-8") as f:
                for line in f:
                    fields = line.rstrip("\n").split(";")
                    code = int(fields[0], 16)
                    if code > 0xFFFF:
                        break
                    c = Character(fields[1], fields[2], fields[4], fields[5],
                                  int(fields[12], 16) if fields[12] else None,
                                  int(fields[13], 16) if fields[13] else None)
                    if fields[1].endswith(", First>"):
                        first = code
                        continue
                    if fields[1].endswith(", Last>"):
                        for u in range(first, code + 1):
                            chars[u] = c
                        continue
                    chars[code] = c
            self._characters = chars
        return self._characters

    def mirrors(self):
        """Code point -> its Bidi_Mirroring_Glyph, from BidiMirroring.txt."""
        if self._mirrors is None:
            self._mirrors = {}
            for fields in _fields(self.path("BidiMirroring.txt")):
                self._mirrors[int(fields[0], 16)] = int(fields[1], 16)
        return self._mirrors

    def blocks(self):
        """(first, last, name) of every block of Blocks.txt."""
        if self._blocks is None:
            self._blocks = []
            for fields in _fields(self.path("Blocks.txt")):
                first, last = fields[0].split("..")
                self._blocks.append((int(first, 16), int(last, 16), fields[1]))
        return self._blocks

    def unihan(self, file_name, field):
        """Code point -> value text of one Unihan field; each file is read once."""
        if file_name not in self._unihan:
            fields = {}
            with bz2.open(self.path(file_name), "rt", encoding="utf-8") as f:
                for line in f:
                    if line.startswith("U+"):
                        code, name, value = line.rstrip("\n").split("\t", 2)
                        fields.setdefault(name, {})[int(code[2:], 16)] = value
            self._unihan[file_name] = fields
        return self._unihan[file_name].get(field, {})

def _fields(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [part.strip() for part in line.split(";")]


_CHARMAP_LINE = re.compile(r"^<U([0-9A-F]{4,8})>(?:\.\.<U([0-9A-F]{4,8})>)?\s+((?:/x[0-9a-fA-F]{2})+)")


def charmap(folder, name):
    """(bytes, code point) pairs of a glibc character map, in file order."""
    path = os.path.join(folder, name + ".gz")
    pairs = []
    with gzip.open(path, "rt", encoding="latin-1") as f:
        # Some maps have no "CHARMAP" line; their header lines match nothing.
        for line in f:
            if line.startswith("END CHARMAP"):
                break
            m = _CHARMAP_LINE.match(line)
            if not m:
                continue
            data = bytes(int(x, 16) for x in m.group(3).split("/x")[1:])
            first = int(m.group(1), 16)
            last = int(m.group(2), 16) if m.group(2) else first
            for offset, code in enumerate(range(first, last + 1)):
                if offset:
                    data = data[:-1] + bytes([data[-1] + 1])
                pairs.append((data, code))
    return pairs
