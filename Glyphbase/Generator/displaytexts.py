#!/usr/bin/python3
"""Writes the texts of the library's display-name messages (code pages,
languages, scripts) into the message sources of the resource modules, from
Glyphbase/Data/DisplayTexts.txt, the names of languages and territories of
CLDR (unicode-cldr-core) and the Unicode block names. The texts stand in one
block of each file, between two comment lines, which a new run replaces.

    displaytexts.py ENGLISH_MESSAGES LITHUANIAN_MESSAGES [--data DIR] [--ucd DIR] [--cldr DIR] [--check]

With --check nothing is written: the run fails when a file's block is not
what the data give.
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cldr  # noqa: E402
import datafile  # noqa: E402
import displaynames  # noqa: E402
import languages  # noqa: E402
import scripts  # noqa: E402
import ucd  # noqa: E402

BEGIN = "# Display names of the letters-and-languages library, written by Glyphbase/Generator/displaytexts.py\n" \
        "# from Glyphbase/Data/DisplayTexts.txt and CLDR: change them there.\n"
END = "# End of the display names of the letters-and-languages library.\n"
LOCALES = ("en", "lt")


def _entry(line):
    key, value = line.split("=", 1)
    return key.strip(), value.strip()


def _pair(text):
    english, lithuanian = (part.strip() for part in text.split("|"))
    return english, lithuanian


def language_texts(recipe, names):
    """The English and Lithuanian text of a [Languages] recipe."""
    fields = [field.strip() for field in recipe.split(";")]
    fields += [""] * (3 - len(fields))
    language, territory, variant = fields
    texts = []
    for i, locale in enumerate(LOCALES):
        if "|" in language:
            text = _pair(language)[i]
        else:
            text = names[locale]["languages"][language]
        details = []
        if territory:
            details.append(names[locale]["territories"][territory])
        if variant:
            details.append(_pair(variant)[i])
        texts.append(text + (" (%s)" % ", ".join(details) if details else ""))
    return texts


def texts(data, database, cldr_folder):
    """[(identifier, English text, Lithuanian text)] of all display names."""
    identifiers = displaynames.read(data)
    parts = datafile.sections(datafile.path(data, "DisplayTexts.txt"))
    entries = {section: dict(_entry(line) for line in parts[section])
               for section in ("CodePages", "Languages", "Scripts")}
    names = {locale: cldr.display_names(cldr_folder, locale) for locale in LOCALES}
    out = []

    pages = [line.split()[1] for line in datafile.sections(datafile.path(data, "CodePages.txt"))["Pages"]]
    for identifier, page in zip(identifiers["CodePages"], pages):
        out.append((identifier,) + _pair(entries["CodePages"].pop(page)))

    table = languages.LanguageTable(data)
    for identifier, language in zip(identifiers["Languages"], table.languages()):
        out.append((identifier,) + tuple(language_texts(entries["Languages"].pop(language.name), names)))

    script_list, renamed = scripts.read(data)
    blocks = {}
    for first, last, name in database.blocks():
        key = re.sub(r"[\s\-_]", "", name).lower()
        blocks[renamed.get(key, key)] = name
    for identifier, (_, name, _) in zip(identifiers["Scripts"], script_list):
        english = blocks[re.sub(r"[\s\-_]", "", name).lower()]
        out.append((identifier, english, entries["Scripts"].pop(name)))

    left = [name for section in entries.values() for name in section]
    if left:
        raise ValueError("texts for nothing: %s" % left)
    return out


def quoted(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def replaced_block(text, lines):
    block = BEGIN + "".join(lines) + END
    if BEGIN in text:
        start = text.index(BEGIN)
        end = text.index(END, start) + len(END)
        return text[:start] + block + text[end:]
    return text.rstrip("\n") + "\n\n" + block


def write(path, text):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("english")
    parser.add_argument("lithuanian")
    parser.add_argument("--data", default=os.path.join(here, "..", "Data"))
    parser.add_argument("--ucd", default="/usr/share/unicode")
    parser.add_argument("--cldr", default="/usr/share/unicode/cldr/common")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    entries = texts(args.data, ucd.UnicodeDatabase(args.ucd), args.cldr)
    stale = []
    for path, column in ((args.english, 1), (args.lithuanian, 2)):
        with open(path, encoding="utf-8") as f:
            old = f.read()
        new = replaced_block(old, ["%s %s\n" % (entry[0], quoted(entry[column])) for entry in entries])
        if new == old:
            continue
        if args.check:
            stale.append(path)
        else:
            write(path, new)
    if stale:
        print("displaytexts: not what the data give, run displaytexts.py: %s" % " ".join(stale))
        return 1
    print("displaytexts: %d texts in each module" % len(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
