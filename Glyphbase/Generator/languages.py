"""The language table: 296 slots with locale identifiers, primary languages,
right-to-left property, code pages by type, display names and letter sets,
the name index (names and aliases) and the locale index."""

import re

import datafile
import emit

LANGUAGE_COUNT = 296
NO_LOCALE = 0xFFFFFFFF
RIGHT_TO_LEFT = 1
INPUTS = ["Languages.txt"]
OUTPUTS = ["LanguageData.cpp"]


def message_identifier(name):
    """"MSG_LOCALE_" + the name with "_" before every capital but the first,
    all in capitals."""
    return "MSG_LOCALE_" + (name[0] + re.sub(r"([A-Z])", r"_\1", name[1:])).upper()


class Language:
    __slots__ = ("number", "name", "lcid", "primary", "rtl", "code_pages", "code_page_line")

    def __init__(self, number, name, lcid):
        self.number = number
        self.name = name
        self.lcid = lcid
        self.primary = number
        self.rtl = False
        self.code_pages = None     # five page names or None each
        self.code_page_line = None  # the languages of its [CodePages] line


class LanguageTable:
    def __init__(self, data):
        parts = datafile.sections(datafile.path(data, "Languages.txt"))
        self.slots = [None] * LANGUAGE_COUNT
        self.by_name = {}
        primaries = {}
        for line in parts["Languages"]:
            fields = line.split()
            number, name = int(fields[0]), fields[1]
            lcid = NO_LOCALE if fields[2] == "-" else int(fields[2], 16)
            if self.slots[number] is not None or name in self.by_name:
                raise ValueError("language given twice: " + line)
            language = Language(number, name, lcid)
            self.slots[number] = language
            self.by_name[name] = language
            if len(fields) > 3:
                primaries[name] = fields[3]
        for name, primary in primaries.items():
            self.by_name[name].primary = self.language(primary).number
        for line in parts["RightToLeft"]:
            for name in line.split():
                self.language(name).rtl = True
        for line in parts["CodePages"]:
            pages, names = (part.split() for part in line.split("=", 1))
            if len(pages) != 5:
                raise ValueError("five code pages expected: " + line)
            members = [self.language(name) for name in names]
            for language in members:
                if language.code_pages is not None:
                    raise ValueError(language.name + " has two code-page lines")
                language.code_pages = [None if p == "0" else p for p in pages]
                language.code_page_line = members
        missing = [l.name for l in self.languages() if l.code_pages is None]
        if missing:
            raise ValueError("languages without code pages: %s" % missing)
        self.aliases = {}
        for line in parts["Aliases"]:
            alias, name = line.split()
            if alias in self.by_name:
                raise ValueError("alias is a language name: " + alias)
            self.aliases[alias] = self.language(name).number

    def language(self, name):
        if name not in self.by_name:
            raise ValueError("unknown language " + name)
        return self.by_name[name]

    def languages(self):
        return [l for l in self.slots if l is not None]

    def name_index(self):
        pairs = [(l.name, l.number) for l in self.languages()] + list(self.aliases.items())
        return sorted(pairs, key=lambda pair: pair[0].encode("ascii"))

    def locale_index(self):
        """One pair per identifier, the language of the lowest number
        standing for an identifier that several languages share."""
        first = {}
        for l in self.languages():
            if l.lcid != NO_LOCALE and l.lcid not in first:
                first[l.lcid] = l.number
        return sorted(first.items())


def _page_number(pages, name):
    if name is None:
        return 0
    if name not in pages:
        raise ValueError("unknown code page " + name)
    return pages[name]


def generate(context):
    table = context.language_table()
    sets = context.letter_sets()
    pages = context.code_page_numbers()
    identifiers = context.display_names()["Languages"]
    languages = table.languages()
    if len(identifiers) != len(languages):
        raise ValueError("languages and their display names differ in number")
    rows = []
    message = 0
    for slot in table.slots:
        if slot is None:
            rows.append("    {nullptr, 0xFFFFFFFFu, nullptr, 0, 0, {0, 0, 0, 0, 0}, {%s}}," %
                        ", ".join(["nullptr"] * len(sets.ROLES)))
            continue
        if identifiers[message] != message_identifier(slot.name):
            raise ValueError("%s is not the display name of %s" % (identifiers[message], slot.name))
        code_pages = ", ".join(str(_page_number(pages, p)) for p in slot.code_pages)
        letter_sets = ", ".join("&LanguageLetterSets[%d]" % sets.of(role, slot.number) for role in sets.ROLES)
        rows.append("    {%s, 0x%08Xu, &LanguageDisplayNames[%d], %d, %d, {%s}, {%s}}," %
                    (emit.c_string(slot.name), slot.lcid, message, slot.primary,
                     RIGHT_TO_LEFT if slot.rtl else 0, code_pages, letter_sets))
        message += 1
    names = ["    {%s, %d}," % (emit.c_string(name), number) for name, number in table.name_index()]
    locales = ["    {0x%04Xu, %d}," % pair for pair in table.locale_index()]
    return {"LanguageData.cpp": emit.HEADER +
            '#include "DisplayNames.h"\n#include "LanguageTables.h"\n#include "LetterSet.h"\n\n'
            "namespace GlyphbaseTables {\n\n"
            "const CLanguageInfo LanguageInfo[%d] = {\n%s\n};\n\n" % (LANGUAGE_COUNT, "\n".join(rows)) +
            "const int LanguageNameIndexSize = %d;\n" % len(names) +
            "const CLanguageNameEntry LanguageNameIndex[%d] = {\n%s\n};\n\n" % (len(names), "\n".join(names)) +
            "const int LocaleIndexSize = %d;\n" % len(locales) +
            "const CLocaleEntry LocaleIndex[%d] = {\n%s\n};\n\n" % (len(locales), "\n".join(locales)) +
            "} // namespace GlyphbaseTables\n"}
