#!/usr/bin/python3
"""Writes one small PDF file per construct of the syntax that the reader
must take as the standard says, and per kind of damage it must report.

    MakeConstructPdfs.py FOLDER

Each file is a one-page document (two pages where the construct needs a
second) in Helvetica under WinAnsiEncoding, written by MakeTestPdf.py. The
names say the construct: comment-*, size-* (font sizes), joint-* (the
streams of a contents array), freed-* (objects an update frees), damage-*.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import MakeTestPdf  # noqa: E402

FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
RESOURCES = "/Resources << /Font << /F1 4 0 R >> >>"


def obj(num, body):
    return {"num": num, "body": body}


def stream(num, data, **more):
    return dict({"num": num, "data": data}, **more)


def page_tree(contents="5 0 R", page_extra="", catalog_extra="", pages_extra="", font=FONT):
    """Catalog 1, page tree 2, page 3, font 4; the contents are the caller's."""
    return [
        obj(1, "<< /Type /Catalog %s/Pages 2 0 R >>" % catalog_extra),
        obj(2, "<< /Type /Pages %s/Kids [3 0 R] /Count 1 >>" % pages_extra),
        obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s %s/Contents %s >>" %
            (RESOURCES, page_extra, contents)),
        obj(4, font),
    ]


def shown(*lines, size="12"):
    """A text block showing each line 20 points below the last."""
    out = ["BT", "/F1 %s Tf" % size, "72 700 Td"]
    for i, line in enumerate(lines):
        if i:
            out.append("0 -20 Td")
        out.append("(%s) Tj" % line)
    out.append("ET")
    return "\n".join(out)


def constructs():
    """The description of every file."""
    out = []

    def add(name, objects, **more):
        out.append(dict({"out": name, "objects": objects}, **more))

    # Comments stand wherever white space may.
    add("comment-trailer.pdf", page_tree() + [stream(5, shown("Trailer comment"))],
        trailer_comment=" /Root 9 0 R >> the trailer goes on")
    add("comment-page.pdf",
        page_tree(page_extra="% a page /Rotate 90 >> note\n") + [stream(5, shown("Page comment"))])
    add("comment-font.pdf",
        page_tree(font="<< /Type /Font % the font: /Subtype /Type3\n/Subtype /Type1 /BaseFont /Helvetica "
                       "%/BaseFont /Courier\n/Encoding /WinAnsiEncoding >>") +
        [stream(5, shown("Font comment"))])
    add("comment-catalog.pdf",
        page_tree(catalog_extra="%/Pages 9 0 R\n", pages_extra="% /Count 7\n") + [stream(5, shown("Tree comment"))])
    add("comment-array.pdf",
        page_tree(contents="[5 0 R % the first\n6 0 R]% the last\n") +
        [stream(5, shown("Array")), stream(6, "BT /F1 12 Tf 72 600 Td (comment) Tj ET")])
    add("comment-content.pdf", page_tree() + [stream(
        5, "%!content\nBT % begin\n/F1 12 Tf % font\n72 700 % where\nTd (Content) Tj % shown\n"
           "% (Hidden) Tj\n0 -20 Td (comment) % more\nTj\nET%end")])
    add("comment-object.pdf", [
        obj(1, "% before the dictionary <</Type /Pages>>\n<< /Type /Catalog /Pages 2 0 R >>"),
        obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s /Contents 5 0 R >>" % RESOURCES),
        obj(4, FONT),
        {"num": 5, "dict": "% a length follows\n", "data": shown("Object comment")}])

    # Font sizes the standard does not forbid.
    add("size-zero.pdf", page_tree() + [stream(
        5, "BT /F1 12 Tf 72 700 Td (Before) Tj /F1 0 Tf 100 0 Td (Zero) Tj /F1 12 Tf -100 -20 Td (After) Tj ET")])
    add("size-negative.pdf", page_tree() + [stream(
        5, "BT /F1 12 Tf 72 700 Td (Before) Tj ET BT /F1 -12 Tf 300 600 Td (Negative) Tj ET "
           "BT /F1 12 Tf 72 500 Td (After) Tj ET")])
    add("size-tiny.pdf", page_tree() + [stream(5, shown("Tiny size", size="0.001"))])

    # The streams of a contents array are one content, white space at each joint.
    add("joint-operators.pdf", page_tree(contents="[5 0 R 6 0 R 7 0 R]") + [
        stream(5, "BT /F1 12 Tf 72 700 Td (First) Tj"),
        stream(6, "ET BT /F1 12 Tf 72 680 Td (Second)"),
        stream(7, "Tj ET")])
    add("joint-operands.pdf", page_tree(contents="[5 0 R 6 0 R]") + [
        stream(5, "BT /F1 12 Tf 72 700"),
        stream(6, "Td (Split operands) Tj ET")])

    # An update that frees an object: the object is gone, though still named.
    add("freed-contents.pdf", page_tree(contents="[5 0 R 6 0 R]") + [
        stream(5, shown("Kept")), stream(6, "BT /F1 12 Tf 72 600 Td (Freed) Tj ET")],
        updates=[{"free": [6]}])
    add("freed-contents-expected.pdf", page_tree(contents="[5 0 R]") + [stream(5, shown("Kept"))])
    add("freed-then-replaced.pdf", page_tree() + [stream(5, shown("Old"))],
        updates=[{"free": [5]}, {"objects": [stream(5, shown("New"))]}])

    # Damage. Poppler repairs some of it, guessing: a reader that says a page
    # cannot be read loses nothing the file holds for sure.
    add("damage-length.pdf", page_tree() + [stream(5, shown("Length"), length="none",
                                                               dict="/Length 99999999")])
    add("damage-contents-cycle.pdf",
        page_tree(contents="5 0 R") + [obj(5, "[6 0 R 5 0 R]"), stream(6, shown("Cycle"))])
    add("damage-length-cycle.pdf",
        page_tree() + [stream(5, shown("Length cycle"), length={"ref": 6}), obj(6, "7 0 R"), obj(7, "6 0 R")])
    add("damage-flate-bomb.pdf",
        page_tree() + [stream(5, "", zlib_zeros=300 << 20, filters=["FlateDecode"], pre_encoded=1)])
    add("damage-second-page.pdf", [
        obj(1, "<< /Type /Catalog /Pages 2 0 R >>"),
        obj(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"),
        obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s /Contents 5 0 R >>" % RESOURCES),
        obj(4, FONT),
        stream(5, shown("Readable page")),
        obj(6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s /Contents 7 0 R >>" % RESOURCES),
        stream(7, shown("Damaged page"), length="none", dict="/Length 99999999")])
    return out


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for description in constructs():
        path = os.path.join(folder, description["out"])
        with open(path + ".tmp", "wb") as f:
            f.write(MakeTestPdf.Writer(description).write())
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
