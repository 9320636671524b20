"""The built-in letter sets as the letter-name texts the library builds them
from while it loads: the exported sets (the case classes made from the UCD)
and the nine sets of every language, one object per distinct content."""

import re

import cldr
import datafile
import emit
import letters

# The roles in the order of the language record's fields.
ROLES = ["Alphabets", "Prefixes", "Suffixes", "InterwordPunctuators", "IgnorableLetters", "Digits",
         "DigitsPrefixes", "DigitsSuffixes", "DigitsSeparators"]
INPUTS = ["LetterSets.txt", "Languages.txt"]
UCD_INPUTS = ["UnicodeData.txt"]
OUTPUTS = ["LetterSetTexts.h", "LanguageLetterSets.inc"]

LETTER_CATEGORIES = {"Lu", "Ll", "Lt", "Lm", "Lo"}
# Word letters by exception: left out although of a letter category, taken
# in although of another.
NOT_WORD_LETTERS = {0x00AA, 0x00B5, 0x00BA, 0x02C6, 0x02C7, 0x02C9, 0x093D, 0x0950, 0x2113, 0x2126}
WORD_LETTERS = {0x3007, 0x309B, 0x309C, 0xE012, 0xE013, 0xE014, 0xE015}
# What an alphabet taken from CLDR holds besides its letters.
INSIDE_WORD_SIGNS = [".", "-"]


def _cldr_lines(data):
    return datafile.sections(datafile.path(data, "LetterSets.txt")).get("AlphabetsFromCldr", [])


def _split(line):
    key, text = line.split("=", 1)
    return key.strip(), text.strip()


def _is_language(value):
    return value[:1].isupper()


def cldr_inputs(data):
    """The CLDR files the alphabets come from."""
    locales = {_split(line)[1] for line in _cldr_lines(data)}
    return sorted("main/%s.xml" % l for l in locales if l != "-" and not _is_language(l))


class LetterSets:
    ROLES = ROLES

    def __init__(self, context):
        self.table = context.letter_table()
        self.languages = context.language_table()
        self.characters = context.database.characters()
        self.cldr = context.cldr
        parts = datafile.sections(datafile.path(context.data, "LetterSets.txt"))
        self.groups = {}
        for line in parts["Groups"]:
            key, names = _split(line)
            name, count = self._counted(key)
            name = name.lstrip("@")
            self.groups[name] = [self.languages.language(n).number for n in names.split()]
            self._check_count(key, count, self.groups[name])
        self.exported = {}
        for line in parts["Exported"]:
            name, text = _split(line)
            self.exported[name] = text.encode(letters.NAMES_CODE_PAGE)
        self.exported.update(self._case_classes())

        self.texts = []    # one per distinct content
        self._by_content = {}
        self.assigned = {}  # role -> {language number: index of its set}
        for role in ROLES:
            if role == "Alphabets":
                continue
            self.assigned[role] = self._assign(role, parts[role])
        self.assigned["Alphabets"] = self._alphabets(parts["Alphabets"], parts["AlphabetsFromCldr"])

    # Languages of a line

    @staticmethod
    def _counted(key):
        m = re.match(r"^(.*?)\s*\((\d+)\)$", key)
        return (m.group(1), int(m.group(2))) if m else (key, None)

    @staticmethod
    def _check_count(key, count, members):
        if count is not None and count != len(members):
            raise ValueError("%s: %d languages, not %d" % (key, len(members), count))

    def _members(self, key):
        numbers = []
        for item in re.split(r"[\s,]+", key):
            if item.startswith("@"):
                numbers += self.groups[item[1:]]
            elif item:
                numbers.append(self.languages.language(item).number)
        return numbers

    def _lines(self, role, lines):
        """(languages, text) of each line, "*" resolved last."""
        out, rest = [], None
        taken = set()
        for line in lines:
            key, text = _split(line)
            key, count = self._counted(key)
            if key == "*":
                rest = (count, text)
                continue
            members = self._members(key)
            self._check_count(key, count, members)
            out.append((members, text))
            for n in members:
                if n in taken:
                    raise ValueError("%s: %s on two lines" % (role, self.languages.slots[n].name))
                taken.add(n)
        if rest is not None:
            members = [l.number for l in self.languages.languages() if l.number not in taken]
            self._check_count(role + " *", rest[0], members)
            out.append((members, rest[1]))
        return out

    def _assign(self, role, lines):
        assigned = {}
        for members, text in self._lines(role, lines):
            index = self._add(text)
            for n in members:
                assigned[n] = index
        missing = [l.name for l in self.languages.languages() if l.number not in assigned]
        if missing:
            raise ValueError("%s: no set for %s" % (role, missing))
        return assigned

    # Sets

    def letter(self, name):
        if name in self.table.by_name:
            return self.table.by_name[name]
        if name in self.table.aliases:
            return self.table.aliases[name]
        raise ValueError("no letter is named %r" % name)

    def _add(self, text):
        """The index of the set of the text's letters, one per content."""
        content = frozenset(self.letter(name) for name in text.split())
        if content not in self._by_content:
            self._by_content[content] = len(self.texts)
            self.texts.append(text.encode(letters.NAMES_CODE_PAGE))
        return self._by_content[content]

    def _alphabets(self, written, from_cldr):
        assigned = {}
        for members, text in self._lines("Alphabets", written):
            index = self._add(text)
            for n in members:
                assigned[n] = index
        pending = {}
        for line in from_cldr:
            key, source = _split(line)
            key, count = self._counted(key)
            members = self._members(key)
            self._check_count(key, count, members)
            for n in members:
                if n in assigned or n in pending:
                    raise ValueError("Alphabets: %s on two lines" % self.languages.slots[n].name)
                pending[n] = (members[0], source)
        for n in pending:
            self._resolve(n, assigned, pending, set())
        missing = [l.name for l in self.languages.languages() if l.number not in assigned]
        if missing:
            raise ValueError("Alphabets: no alphabet for %s" % missing)
        return assigned

    def _resolve(self, n, assigned, pending, visiting):
        if n in assigned:
            return assigned[n]
        if n in visiting:
            raise ValueError("Alphabets: %s takes its own alphabet" % self.languages.slots[n].name)
        visiting.add(n)
        first, source = pending[n]
        if first != n:
            index = self._resolve(first, assigned, pending, visiting)
        elif source == "-":
            index = self._resolve(self._fallback(n), assigned, pending, visiting)
        elif _is_language(source):
            index = self._resolve(self.languages.language(source).number, assigned, pending, visiting)
        else:
            index = self._add(self._cldr_alphabet(source))
        assigned[n] = index
        return index

    def _fallback(self, n):
        """The primary language, else the first language of the code-page line."""
        language = self.languages.slots[n]
        if language.primary != n:
            return language.primary
        first = language.code_page_line[0].number
        if first == n:
            raise ValueError("Alphabets: nothing to take for %s" % language.name)
        return first

    def _cldr_alphabet(self, locale):
        characters = cldr.exemplars(self.cldr, locale)
        if not characters:
            raise ValueError("CLDR has no exemplar characters for " + locale)
        found = set()
        for ch in characters:
            if len(ch) != 1:
                continue
            u = ord(ch)
            c = self.characters.get(u)
            for v in (u, c.upper if c else None):
                if v is not None and v in self.table.by_unicode:
                    found.add(self.table.by_unicode[v])
        found.update(self.letter(sign) for sign in INSIDE_WORD_SIGNS)
        return " ".join(self.table.letters[n].name for n in sorted(found))

    def _case_classes(self):
        capital, small, word = [], [], []
        for n, record in enumerate(self.table.records):
            if record is None:
                continue
            name, u, case, _, _ = record
            category = self.characters[u].category
            if case == 2:
                capital.append(name)
            elif case == 1:
                small.append(name)
            if (category in LETTER_CATEGORIES and u not in NOT_WORD_LETTERS) or u in WORD_LETTERS:
                word.append(name)
            elif case:
                raise ValueError("the letter %r has a case but is no word letter" % name)
        return {"LinguisticCapitalLetters": b" ".join(capital), "LinguisticSmallLetters": b" ".join(small),
                "LinguisticTitleLetters": b"", "LinguisticLetters": b" ".join(word)}

    def of(self, role, language):
        return self.assigned[role][language]


def generate(context):
    sets = context.letter_sets()
    texts = "".join("inline constexpr char %sText[] =\n%s;\n" % (name, emit.text_literal(text))
                    for name, text in sets.exported.items())
    header = (emit.HEADER + "#pragma once\n\nnamespace GlyphbaseTables {\n\n"
              "inline constexpr int LanguageLetterSetCount = %d;\n\n%s\n} // namespace GlyphbaseTables\n" %
              (len(sets.texts), texts))
    initializers = "".join("CLetterSet(\n%s),\n" % emit.text_literal(text) for text in sets.texts)
    return {"LetterSetTexts.h": header, "LanguageLetterSets.inc": emit.HEADER + initializers}
