# Prints a workbook as openpyxl reads it: each sheet in order as "[name]",
# then "A1=text" for each cell that holds a value. Shared texts are taken
# as a spreadsheet program takes them: every _xHHHH_ escape of the format
# undone once (openpyxl itself undoes only _x005F_). Line breaks and
# backslashes are escaped in the output; a value other than a text shows
# its type.
import sys

import openpyxl
import openpyxl.reader.excel
from openpyxl.cell.text import Text
from openpyxl.utils.escape import unescape
from openpyxl.xml.constants import SHEET_MAIN_NS
from openpyxl.xml.functions import iterparse


def read_string_table(xml_source):
    strings = []
    for _, node in iterparse(xml_source):
        if node.tag == "{%s}si" % SHEET_MAIN_NS:
            strings.append(unescape(Text.from_tree(node).content))
            node.clear()
    return strings


openpyxl.reader.excel.read_string_table = read_string_table


def shown(value):
    if not isinstance(value, str):
        return "<%s>%r" % (type(value).__name__, value)
    return value.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


book = openpyxl.load_workbook(sys.argv[1])
lines = []
for sheet in book.worksheets:
    lines.append("[%s]" % sheet.title)
    # The cells the file holds, row by row: iter_rows would visit every
    # empty cell up to the farthest one.
    for _, cell in sorted(sheet._cells.items()):
        if cell.value is not None:
            lines.append("%s=%s" % (cell.coordinate, shown(cell.value)))
sys.stdout.buffer.write(("\n".join(lines) + "\n").encode("utf-8"))
