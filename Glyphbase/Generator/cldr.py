"""Readers of Debian's CLDR data (unicode-cldr-core): the main exemplar
characters of a locale, and its names of languages and territories."""

import os
import xml.etree.ElementTree as ElementTree


def main_file(folder, locale):
    return os.path.join(folder, "main", locale + ".xml")


def _unescape(text, i):
    """The character of the escape at text[i] (a backslash) and the index
    after it."""
    c = text[i + 1]
    if c == "u":
        return chr(int(text[i + 2:i + 6], 16)), i + 6
    if c == "U":
        return chr(int(text[i + 2:i + 10], 16)), i + 10
    if c == "x" and text[i + 2] == "{":
        end = text.index("}", i)
        return chr(int(text[i + 3:end], 16)), end + 1
    return c, i + 2


def unicode_set(text):
    """The single characters of a UnicodeSet text such as "[a-c ą {ch}]":
    items, ranges and escapes; strings in braces are left out."""
    text = text.strip()
    if not (text.startswith("[") and text.endswith("]")):
        raise ValueError("not a set: " + text)
    body = text[1:-1]
    items = []
    i = 0
    while i < len(body):
        c = body[i]
        if c.isspace():
            i += 1
        elif c == "{":
            i = body.index("}", i) + 1
        elif c == "-" and items and i + 1 < len(body) and not body[i + 1].isspace():
            i += 1
            if body[i] == "\\":
                last, i = _unescape(body, i)
            else:
                last, i = body[i], i + 1
            first = items.pop()
            items.extend(chr(u) for u in range(ord(first), ord(last) + 1))
        elif c == "\\":
            ch, i = _unescape(body, i)
            items.append(ch)
        else:
            items.append(c)
            i += 1
    return items


def exemplars(folder, locale):
    """The main exemplar characters of a locale, None when its file holds
    none."""
    path = main_file(folder, locale)
    if not os.path.exists(path):
        return None
    for element in ElementTree.parse(path).iter("exemplarCharacters"):
        if "type" not in element.attrib:
            return unicode_set(element.text or "[]")
    return None


def display_names(folder, locale):
    """{"languages": {code: name}, "territories": {code: name}} of a locale:
    the plain form of each, not its short, variant or menu forms."""
    tree = ElementTree.parse(main_file(folder, locale))
    names = {}
    for kind, tag in (("languages", "language"), ("territories", "territory")):
        names[kind] = {}
        for element in tree.iter(tag):
            if "alt" not in element.attrib and element.text:
                names[kind].setdefault(element.attrib["type"], element.text)
    return names
