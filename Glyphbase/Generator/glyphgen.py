#!/usr/bin/python3
"""The table generator of the Glyphbase library.

Reads the files of Glyphbase/Data (tables transcribed where the library's
definition gives them) and Debian's data (unicode-data, the character maps
of locales, unicode-cldr-core), and writes the library's constant tables as
C++ sources.

Each family of tables is a module with INPUTS (files of the data folder),
UCD_INPUTS and CHARMAP_INPUTS (Debian files it reads), optionally
cldr_inputs(data) (the CLDR files it reads), OUTPUTS (the files it writes)
and generate(context) returning {output name: text}. A new family is one
more module in FAMILIES.

    glyphgen.py --data DIR --out DIR [--ucd DIR] [--charmaps DIR] [--cldr DIR]
    glyphgen.py --list-outputs | --list-inputs [--data DIR] [--ucd DIR] [--charmaps DIR] [--cldr DIR]
"""

import argparse
import os
import sys

# The source tree stays as it is: no byte-code caches beside the modules.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import casing  # noqa: E402
import codepages  # noqa: E402
import datafile  # noqa: E402
import displaynames  # noqa: E402
import emit  # noqa: E402
import languages  # noqa: E402
import letters  # noqa: E402
import lettersets  # noqa: E402
import scripts  # noqa: E402
import ucd  # noqa: E402

FAMILIES = [displaynames, letters, scripts, codepages, lettersets, languages, casing]


class Context:
    """What the families share, each part read once."""

    def __init__(self, data, ucd_folder, charmaps, cldr_folder):
        self.data = data
        self.charmaps = charmaps
        self.cldr = cldr_folder
        self.database = ucd.UnicodeDatabase(ucd_folder)
        self._letters = None
        self._display_names = None
        self._languages = None
        self._letter_sets = None

    def letter_table(self):
        if self._letters is None:
            self._letters = letters.LetterTable(self.data, self.database, self.charmaps)
        return self._letters

    def display_names(self):
        if self._display_names is None:
            self._display_names = displaynames.read(self.data)
        return self._display_names

    def language_table(self):
        if self._languages is None:
            self._languages = languages.LanguageTable(self.data)
        return self._languages

    def letter_sets(self):
        if self._letter_sets is None:
            self._letter_sets = lettersets.LetterSets(self)
        return self._letter_sets

    def code_page_numbers(self):
        """{name: number} of the code pages."""
        pages = datafile.sections(datafile.path(self.data, "CodePages.txt"))["Pages"]
        return {fields[1]: int(fields[0]) for fields in (line.split() for line in pages)}


def inputs(args):
    files = []
    for family in FAMILIES:
        files += [os.path.join(args.data, f) for f in getattr(family, "INPUTS", [])]
        files += [os.path.join(args.ucd, f) for f in getattr(family, "UCD_INPUTS", [])]
        files += [os.path.join(args.charmaps, f + ".gz") for f in getattr(family, "CHARMAP_INPUTS", [])]
        if hasattr(family, "cldr_inputs"):
            files += [os.path.join(args.cldr, f) for f in family.cldr_inputs(args.data)]
    return sorted(set(files))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--data", default=os.path.join(here, "..", "Data"))
    parser.add_argument("--out")
    parser.add_argument("--ucd", default="/usr/share/unicode")
    parser.add_argument("--charmaps", default="/usr/share/i18n/charmaps")
    parser.add_argument("--cldr", default="/usr/share/unicode/cldr/common")
    parser.add_argument("--list-outputs", action="store_true")
    parser.add_argument("--list-inputs", action="store_true")
    args = parser.parse_args()

    if args.list_outputs:
        print(";".join(o for family in FAMILIES for o in family.OUTPUTS))
        return 0
    if args.list_inputs:
        print(";".join(inputs(args)))
        return 0
    if not args.out:
        parser.error("--out is required")

    context = Context(args.data, args.ucd, args.charmaps, args.cldr)
    written = 0
    for family in FAMILIES:
        outputs = family.generate(context)
        if sorted(outputs) != sorted(family.OUTPUTS):
            raise RuntimeError("%s wrote %s, not %s" % (family.__name__, sorted(outputs), family.OUTPUTS))
        for name, text in outputs.items():
            written += emit.write_if_changed(os.path.join(args.out, name), text)
        report = getattr(family, "report", None)
        if report:
            print(report(context))
    print("glyphgen: %d of %d table files changed" % (written, sum(len(f.OUTPUTS) for f in FAMILIES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
