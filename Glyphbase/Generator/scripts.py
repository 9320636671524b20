"""The Unicode script table: 88 slots with names, display names and ranges,
and the script-name index."""

import re

import datafile
import emit

SCRIPT_COUNT = 88
INPUTS = ["UnicodeScripts.txt"]
UCD_INPUTS = ["Blocks.txt"]
OUTPUTS = ["UnicodeScriptData.cpp"]


def _key(name):
    return re.sub(r"[\s\-_]", "", name).lower()


def message_identifier(name):
    """"MSG_SCRIPT_" + the name with "_" between a small letter or digit and
    a following capital, all in capitals."""
    return "MSG_SCRIPT_" + re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", name).upper()


def read(data):
    parts = datafile.sections(datafile.path(data, "UnicodeScripts.txt"))
    scripts, renamed = [], {}
    for line in parts["Scripts"]:
        fields = line.split()
        fixed = None
        if len(fields) > 2:
            first, last = fields[2].split("-")
            fixed = (int(first[2:], 16), int(last[2:], 16))
        scripts.append((int(fields[0]), fields[1], fixed))
    for line in parts["Renamed"]:
        block, name = (part.strip() for part in line.split("="))
        renamed[_key(block)] = _key(name)
    return scripts, renamed


def generate(context):
    scripts, renamed = read(context.data)
    identifiers = context.display_names()["Scripts"]
    if len(identifiers) != len(scripts):
        raise ValueError("scripts and their display names differ in number")
    blocks = {}
    for first, last, name in context.database.blocks():
        blocks[renamed.get(_key(name), _key(name))] = (first, last)
    slots = [None] * SCRIPT_COUNT
    for message, (slot, name, fixed) in enumerate(scripts):
        if identifiers[message] != message_identifier(name):
            raise ValueError("%s is not the display name of %s" % (identifiers[message], name))
        first, last = fixed or blocks[_key(name)]
        slots[slot] = (name, message, first, last)
    rows = []
    for slot in slots:
        if slot is None:
            rows.append("    {nullptr, nullptr, 0, 0},")
        else:
            name, message, first, last = slot
            rows.append("    {%s, &ScriptDisplayNames[%d], 0x%04X, 0x%04X}," % (emit.c_string(name), message, first, last))
    index = sorted((name.encode("ascii"), slot) for slot, name, _ in scripts)
    entries = ["    {%s, %d}," % (emit.c_string(name.decode()), slot) for name, slot in index]
    return {"UnicodeScriptData.cpp": emit.HEADER + '#include "DisplayNames.h"\n#include "ScriptTables.h"\n\n'
            "namespace GlyphbaseTables {\n\n"
            "const CUnicodeScriptInfo UnicodeScriptInfo[%d] = {\n%s\n};\n\n" % (SCRIPT_COUNT, "\n".join(rows)) +
            "const int ScriptNameIndexSize = %d;\n" % len(entries) +
            "const CScriptNameEntry ScriptNameIndex[%d] = {\n%s\n};\n\n" % (len(entries), "\n".join(entries)) +
            "} // namespace GlyphbaseTables\n"}
