"""Case and letter conversion by language: the case arrays (upper and lower
case by a letter's place in a word), the letter sequences that the
conversion flags give, the letters with optional accents, and the
languages' default formatting.

Every array is a two-level table over the letter numbers. A case array
holds letter XOR its case partner, a sequence array the offset of the
letter's sequence in the pool XOR twice the letter: the pool starts with
every letter's own sequence at twice its number, so letters that stay as
they are read 0, and whole blocks of them cost one value."""

import re

import datafile
import emit
import twolevel

INPUTS = ["Casing.txt", "Languages.txt"]
UCD_INPUTS = ["UnicodeData.txt", "SpecialCasing.txt"]
OUTPUTS = ["CaseTableData.cpp"]

LANGUAGE_COUNT = 296
# Conversion flags: the case in bits 0 and 1, then the two spellings.
KEEP, UPPER, LOWER = 0, 1, 2
NO_OPTIONAL_ACCENTS = 4
SPLIT_LIGATURES = 8
WORD_END = 2  # the position flag after which no letter follows
NONE = 0xFFFF


def _code(text):
    return int(text[2:], 16)


def _codes(text):
    out = []
    for item in text.split():
        if "-" in item:
            first, last = item.split("-")
            out.extend(range(_code(first), _code(last) + 1))
        else:
            out.append(_code(item))
    return out


def _special_upper(path):
    """Code point -> its unconditional upper case of several code points."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [part.strip() for part in line.split(";")]
            if fields[4]:  # a condition
                continue
            upper = [int(x, 16) for x in fields[3].split()]
            if len(upper) > 1:
                out[int(fields[0], 16)] = upper
    return out


class Profile:
    """How one group of languages converts letters."""

    def __init__(self):
        self.dotted_i = False
        self.identity = False
        self.umlauts = ()
        # The letters written without their accents: the lists the language
        # shares with another, then its own.
        self.strip_parts = ()
        self.default_formatting = 0

    @property
    def strip(self):
        return [n for part in self.strip_parts for n in part]

    def key(self):
        return (self.dotted_i, self.identity, self.umlauts, self.strip_parts)


class Casing:
    def __init__(self, context):
        self.table = context.letter_table()
        languages = context.language_table()
        self.characters = context.database.characters()
        self.special = _special_upper(context.database.path("SpecialCasing.txt"))
        parts = datafile.sections(datafile.path(context.data, "Casing.txt"))
        self.names = {c.name: u for u, c in self.characters.items() if not c.name.startswith("<")}

        self.letters = [n for n, l in enumerate(self.table.letters) if l is not None]
        self._case_pairs()
        self._ligatures(parts["Ligatures"])

        self.profiles = {l.number: Profile() for l in languages.languages()}
        for line in parts["DottedI"]:
            for name in line.split():
                self.profiles[languages.language(name).number].dotted_i = True
        for line in parts["NoConversion"]:
            for name in line.split():
                self.profiles[languages.language(name).number].identity = True
        for line in parts["Umlauts"]:
            names, codes = line.split("=")
            for name in names.split():
                self.profiles[languages.language(name).number].umlauts = tuple(self.letter(u) for u in _codes(codes))
        strips = {}
        for line in parts["OptionalAccents"]:
            key, values = line.split("=")
            m = re.match(r"^(.*?)\s*(?:\((\d+)\))?$", key.strip())
            shared, own = (), []
            for item in values.split():
                if item in strips:
                    shared += strips[item]
                else:
                    own += [self.letter(u) for u in _codes(item)]
            strip_parts = shared + (tuple(own),)
            total = sum(len(part) for part in strip_parts)
            if m.group(2) and int(m.group(2)) != total:
                raise ValueError("%s: %d letters, not %s" % (key, total, m.group(2)))
            for name in m.group(1).split():
                strips[name] = strip_parts
                self.profiles[languages.language(name).number].strip_parts = strip_parts
        for line in parts["DefaultFormatting"]:
            names, flags = line.split("=")
            for name in names.split():
                self.profiles[languages.language(name).number].default_formatting = int(flags)

    # Letters

    def letter(self, u):
        if u not in self.table.by_unicode:
            raise ValueError("U+%04X is no letter" % u)
        return self.table.by_unicode[u]

    def unicode(self, n):
        return self.table.letters[n].unicode

    def case(self, n):
        return self.table.records[n][2]

    def _case_pairs(self):
        """The simple case mappings between a small and a capital letter."""
        self.upper, self.lower = {}, {}
        for n in self.letters:
            c = self.characters[self.unicode(n)]
            if self.case(n) == 1 and c.upper in self.table.by_unicode:
                partner = self.table.by_unicode[c.upper]
                if self.case(partner) == 2:
                    self.upper[n] = partner
            if self.case(n) == 2 and c.lower in self.table.by_unicode:
                partner = self.table.by_unicode[c.lower]
                if self.case(partner) == 1:
                    self.lower[n] = partner
        # An upper case of several letters, where the table has them all.
        self.long_upper = {}
        for n in self.letters:
            upper = self.special.get(self.unicode(n))
            if upper and all(u in self.table.by_unicode for u in upper):
                self.long_upper[n] = tuple(self.table.by_unicode[u] for u in upper)

    def _ligatures(self, lines):
        self.splits = {}
        for line in lines:
            ligature, parts = line.split("=")
            self.splits[self.letter(_code(ligature.strip()))] = tuple(self.letter(u) for u in _codes(parts))
        for n in self.letters:
            c = self.characters[self.unicode(n)]
            if not c.decomposition.startswith("<compat>") or not c.category.startswith("L"):
                continue
            parts = [int(x, 16) for x in c.decomposition.split()[1:]]
            if len(parts) > 1 and all(u in self.table.by_unicode and self.characters[u].category.startswith("L")
                                      for u in parts):
                self.splits.setdefault(n, tuple(self.table.by_unicode[u] for u in parts))

    def base(self, n):
        """The letter without its accent: the first of the canonical
        decomposition, else the letter its name gives without "WITH ..."."""
        c = self.characters[self.unicode(n)]
        if c.decomposition and not c.decomposition.startswith("<"):
            first = int(c.decomposition.split()[0], 16)
            return self.base(self.letter(first))
        if " WITH " in c.name:
            return self.letter(self.names[c.name.split(" WITH ")[0]])
        return n

    # Conversions of one letter

    def case_of(self, n, profile, bits, position, several=True):
        """The letter in the case the bits ask for, as a sequence; several:
        an upper case may be more than one letter."""
        if profile.identity or bits == KEEP:
            return (n,)
        u = self.unicode(n)
        if bits == UPPER:
            if profile.dotted_i and u == 0x69:
                return (self.letter(0x130),)
            if several and n in self.long_upper:
                return self.long_upper[n]
            return (self.upper.get(n, n),)
        if profile.dotted_i and u == 0x49:
            return (self.letter(0x131),)
        if u == 0x3A3 and position & WORD_END:
            return (self.letter(0x3C2),)
        return (self.lower.get(n, n),)

    def convert(self, n, profile, flags, position):
        if profile.identity:
            return (n,)
        parts = (n,)
        if flags & SPLIT_LIGATURES:
            if n in profile.umlauts:
                e = self.letter(0x45 if self.case(n) == 2 else 0x65)
                parts = (self.base(n), e)
            elif n in self.splits:
                parts = self.splits[n]
        out = []
        for part in parts:
            for letter in self.case_of(part, profile, flags & 3, position):
                if flags & NO_OPTIONAL_ACCENTS and letter in profile.strip:
                    letter = self.base(letter)
                out.append(letter)
        return tuple(out)

    def optional_accents(self, n, profile):
        """The letter, then the letters written as it without their accents:
        those of each list in letter order, a shared list first."""
        out = (n,)
        for part in profile.strip_parts:
            out += tuple(sorted(v for v in part if self.base(v) == n))
        return out


class Arrays:
    """Distinct two-level tables and the pool of sequences they point into."""

    def __init__(self, letter_count):
        self.count = letter_count
        # Every letter's own sequence at twice its number.
        self.pool = []
        for n in range(letter_count):
            self.pool += [n, 0]
        self.sequences = {}
        self.tables = []
        self._by_content = {}

    def offset(self, sequence):
        if len(sequence) == 1:
            return 2 * sequence[0]
        if not sequence:
            return 0
        if sequence not in self.sequences:
            self.sequences[sequence] = len(self.pool)
            self.pool += list(sequence) + [0]
        return self.sequences[sequence]

    def add(self, values):
        key = tuple(values)
        if key not in self._by_content:
            self._by_content[key] = len(self.tables)
            self.tables.append(twolevel.smallest(values))
        return self._by_content[key]


def generate(context):
    casing = Casing(context)
    count = len(casing.table.letters)
    valid = set(casing.letters)

    # Case arrays per distinct case behaviour: upper, lower, lower at a word's end.
    case_arrays = Arrays(count)
    case_sets, case_set_of = [], {}
    language_case = [0xFF] * (LANGUAGE_COUNT + 1)
    sequence_arrays = Arrays(count)
    groups, group_of = [], {}
    language_group = [0xFF] * LANGUAGE_COUNT
    accents = [NONE] * LANGUAGE_COUNT
    formatting = [0] * LANGUAGE_COUNT

    def case_array(profile, bits, position):
        # Empty slots read 0.
        values = list(range(count))
        for n in casing.letters:
            (partner,) = casing.case_of(n, profile, bits, position, several=False)
            values[n] = n ^ partner
        return case_arrays.add(values)

    # Only these letters can become anything but themselves.
    affected = set(casing.upper) | set(casing.lower) | set(casing.long_upper) | set(casing.splits)
    affected |= {casing.letter(u) for u in (0x49, 0x69, 0x3A3)}
    for profile in casing.profiles.values():
        affected |= set(profile.umlauts) | set(profile.strip) | {casing.base(n) for n in profile.strip}
    empty = [n for n in range(count) if n not in valid]

    def sequence_array(convert):
        values = [0] * count
        for n in affected:
            values[n] = sequence_arrays.offset(convert(n)) ^ (2 * n)
        for n in empty:
            values[n] = 2 * n
        return sequence_arrays.add(values)

    for number, profile in sorted(casing.profiles.items()):
        case_key = (profile.dotted_i, profile.identity)
        if case_key not in case_set_of:
            records = []
            for position in range(4):
                records.append((case_array(profile, UPPER, position), case_array(profile, LOWER, position)))
            case_set_of[case_key] = len(case_sets)
            case_sets.append(records)
        language_case[number] = case_set_of[case_key]

        if profile.key() not in group_of:
            row = []
            for index in range(64):
                position, flags = index >> 4, index & 15
                if flags & 3 == 3:
                    row.append(NONE)
                else:
                    row.append(sequence_array(lambda n: casing.convert(n, profile, flags, position)))
            accent_array = sequence_array(lambda n: casing.optional_accents(n, profile))
            group_of[profile.key()] = len(groups)
            groups.append((row, accent_array))
        group = group_of[profile.key()]
        language_group[number] = group
        accents[number] = groups[group][1]
        formatting[number] = profile.default_formatting

    if len(sequence_arrays.pool) > 0x8000:
        raise ValueError("the sequence pool needs more than 15 bits")
    text = emit.HEADER + '#include "CaseTables.h"\n\nnamespace GlyphbaseTables {\n\n'
    for prefix, arrays in (("Case", case_arrays), ("Sequence", sequence_arrays)):
        for i, table in enumerate(arrays.tables):
            text += table.arrays("%s%d" % (prefix, i)).replace("extern const", "static const")
        text += "const CTwoLevelTable %sArrays[%d] = {\n%s\n};\n\n" % (
            prefix, len(arrays.tables),
            "\n".join("    %s," % t.initializer("%s%d" % (prefix, i)) for i, t in enumerate(arrays.tables)))
    text += "const CCaseRecord CaseRecords[%d][4] = {\n%s\n};\n\n" % (
        len(case_sets), "\n".join("    {%s}," % ", ".join("{%d, %d}" % r for r in records) for records in case_sets))
    text += emit.array("uint8_t", "LanguageCaseSet", language_case, extern=True) + "\n"
    text += emit.array("int16_t", "ConversionSequences", sequence_arrays.pool, extern=True) + "\n"
    text += "const uint16_t ConversionGroups[%d][64] = {\n%s\n};\n\n" % (
        len(groups), "\n".join("    {%s}," % ", ".join(str(a) for a in row) for row, _ in groups))
    text += emit.array("uint8_t", "LanguageConversionGroup", language_group, extern=True) + "\n"
    text += emit.array("uint16_t", "OptionalAccentArray", accents, extern=True) + "\n"
    text += emit.array("uint32_t", "DefaultFormatting", formatting, extern=True) + "\n"
    text += "} // namespace GlyphbaseTables\n"
    context.casing_report = "glyphgen: %d case arrays, %d sequence arrays, %d sequence letters" % (
        len(case_arrays.tables), len(sequence_arrays.tables), len(sequence_arrays.pool))
    return {"CaseTableData.cpp": text}


def report(context):
    return context.casing_report
