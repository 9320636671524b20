#!/usr/bin/env python3
"""Makes the bundled sample form in its English and Lithuanian editions.

Each edition is a library card application: an application page and a
repeatable page for each book borrowed, up to three. The page images are
metafiles drawn here at 300 dots per inch on A4 (title band, a line of
instructions, a label beside each box, ruled lines); the fields, the
script and three data files (a card begun, one that passes the check, one
that shows every kind of error) are written with them.

    Samples/MakeSamples.py [OUTPUT_FOLDER]     (default: the script's folder)

Run it again after changing a label, a field or the script; the files it
writes are committed.
"""

import os
import struct
import sys
from xml.sax.saxutils import escape, quoteattr

WIDTH, HEIGHT = 2480, 3508  # A4 at 300 dpi
MARGIN = 100


# --- Metafile ---------------------------------------------------------------

class Metafile:
    """An enhanced metafile of rectangles, lines and text, in page pixels."""

    def __init__(self):
        self.records = []
        self.handles = 1  # handle 0 is the metafile itself

    def _record(self, kind, payload):
        self.records.append(struct.pack("<II", kind, 8 + len(payload)) + payload)

    def _object(self, kind, payload):
        handle = self.handles
        self.handles += 1
        self._record(kind, struct.pack("<I", handle) + payload)
        self._record(0x25, struct.pack("<I", handle))  # EMR_SELECTOBJECT

    def brush(self, rgb):
        self._object(0x27, struct.pack("<III", 0, _colorref(rgb), 0))  # EMR_CREATEBRUSHINDIRECT

    def pen(self, width, rgb=(0, 0, 0)):
        self._object(0x26, struct.pack("<IiiI", 0, width, 0, _colorref(rgb)))  # EMR_CREATEPEN

    def font(self, height, bold=False, face="Arial"):
        name = face.encode("utf-16-le").ljust(64, b"\0")
        logfont = struct.pack("<iiiiiBBBBBBBB", -height, 0, 0, 0, 700 if bold else 400, 0, 0, 0, 1, 0, 0, 4, 0) + name
        self._object(0x52, logfont)  # EMR_EXTCREATEFONTINDIRECTW

    def rectangle(self, left, top, right, bottom):
        self._record(0x2B, struct.pack("<iiii", left, top, right, bottom))

    def line(self, x1, y1, x2, y2):
        self._record(0x1B, struct.pack("<ii", x1, y1))  # EMR_MOVETOEX
        self._record(0x36, struct.pack("<ii", x2, y2))  # EMR_LINETO

    def text(self, x, baseline, text, rgb=(0, 0, 0)):
        """Text whose baseline starts at (x, baseline), in the selected font."""
        self._record(0x18, struct.pack("<I", _colorref(rgb)))  # EMR_SETTEXTCOLOR
        self._record(0x12, struct.pack("<I", 1))  # EMR_SETBKMODE: transparent
        self._record(0x16, struct.pack("<I", 24))  # EMR_SETTEXTALIGN: left, baseline
        chars = text.encode("utf-16-le")
        padded = chars.ljust((len(chars) + 3) // 4 * 4, b"\0")
        fixed = 76
        payload = struct.pack("<iiii", x, baseline - 60, x + 40 * len(text), baseline + 20)
        payload += struct.pack("<Iff", 1, 1.0, 1.0)
        payload += struct.pack("<iiIII", x, baseline, len(text), fixed, 0)
        payload += struct.pack("<iiiiI", 0, 0, -1, -1, 0)
        self._record(0x54, payload + padded)  # EMR_EXTTEXTOUTW

    def bytes(self):
        eof = struct.pack("<IIIII", 0x0E, 20, 0, 16, 20)
        body = b"".join(self.records) + eof
        size = 88 + len(body)
        header = struct.pack("<II", 1, 88)
        header += struct.pack("<iiii", 0, 0, WIDTH, HEIGHT)
        header += struct.pack("<iiii", 0, 0, 21000, 29700)
        header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, size, len(self.records) + 2, self.handles, 0, 0, 0, 0)
        header += struct.pack("<iiii", WIDTH, HEIGHT, 210, 297)
        return header + body


def _colorref(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


# --- The editions -------------------------------------------------------------

EDITIONS = {
    "en": {
        "file": "Sample",
        "filled": "SampleFilled",
        "errors": "SampleErrors",
        "form_id": "{7C1D4E2A-5B3F-4A6E-9D81-2F4C6B8A0E13}",
        "description": "Application for a library card",
        "groups": ("General form", "Books"),
        "pages": ("Application", "Book"),
        "library": "CITY LIBRARY",
        "title": "Application for a library card",
        "instructions": ("Fill in the boxes. Those marked * must be filled in; the check counts the total.",
                         "Add a page for each book you borrow now (Form menu, Subform, Duplicate; at most three)."),
        "labels": {
            "Name": "Full name *",
            "Born": "Date of birth (dd.mm.yyyy)",
            "City": "City",
            "Deposit": "Deposit, EUR (0 to 1000)",
            "Postcode": "Postcode",
            "Payment": "The deposit is paid",
            "Card": "by card",
            "Cash": "in cash",
            "Total": "To pay, EUR: deposit and 1,50 a book",
            "Reminders": "Send me reminders by e-mail",
            "No": "Book No.",
            "Title": "Title of the book",
        },
        "book_title": "A book borrowed",
        "book_instructions": ("One page for each book. The number is given by the form.",),
        "signature": "Date and signature of the reader",
        "comments": {
            "Name": "Your full name", "Born": "Date of birth", "City": "Where you live",
            "Deposit": "Deposit paid", "Postcode": "Five digits of your postcode",
            "Total": "The deposit and the fee of the books, counted by the form's check",
            "Reminders": "Reminders by e-mail", "Payment": "How the deposit was paid",
            "No": "Number of the book on the card", "Title": "Title of the book",
        },
        "messages": {
            "low": "The deposit is below the usual 20,00.",
            "future": "The date of birth is in the future.",
            "young": "A reader under 7 needs the card of a parent.",
            "title": "A book on the card has no title.",
            "postcode": "A postcode has five digits.",
        },
        "data": {"Name": "Ona Petraitė", "Born": "03.12.1985", "City": "Kaunas", "Postcode": "44280",
                 "Deposit": "25,00", "Payment": "2", "Cash": "1", "Total": "28,00", "Reminders": "1",
                 "books": ("Eglė žalčių karalienė", "Altorių šešėly")},
        # Begun: the name still to be given, a low deposit.
        "begun": {"Born": "03.12.1985", "City": "Kaunas", "Deposit": "12,50", "Payment": "2"},
    },
    "lt": {
        "file": "Pavyzdys",
        "filled": "PavyzdysUzpildytas",
        "errors": "PavyzdysKlaidos",
        "form_id": "{3A9F6B21-7C4D-4E58-B1A2-6D0E8F4C2B97}",
        "description": "Prašymas išduoti bibliotekos kortelę",
        "groups": ("Bendroji forma", "Knygos"),
        "pages": ("Prašymas", "Knyga"),
        "library": "MIESTO BIBLIOTEKA",
        "title": "Prašymas išduoti skaitytojo kortelę",
        "instructions": ("Užpildykite langelius. Pažymėtieji * privalomi; sumą apskaičiuoja formos tikrinimas.",
                         "Kiekvienai dabar imamai knygai pridėkite lapą (meniu Forma, Priedas, Dubliuoti; ne daugiau kaip tris)."),
        "labels": {
            "Name": "Vardas ir pavardė *",
            "Born": "Gimimo data (dd.mm.mmmm)",
            "City": "Miestas",
            "Deposit": "Užstatas, EUR (nuo 0 iki 1000)",
            "Postcode": "Pašto kodas",
            "Payment": "Užstatas sumokėtas",
            "Card": "kortele",
            "Cash": "grynaisiais",
            "Total": "Mokėti, EUR: užstatas ir po 1,50 už knygą",
            "Reminders": "Priminimus siųsti el. paštu",
            "No": "Knygos Nr.",
            "Title": "Knygos pavadinimas",
        },
        "book_title": "Paimta knyga",
        "book_instructions": ("Kiekvienai knygai atskiras lapas. Numerį suteikia forma.",),
        "signature": "Skaitytojo parašas ir data",
        "comments": {
            "Name": "Jūsų vardas ir pavardė", "Born": "Gimimo data", "City": "Kur gyvenate",
            "Deposit": "Sumokėtas užstatas", "Postcode": "Penki pašto kodo skaitmenys",
            "Total": "Užstatas ir mokestis už knygas, apskaičiuojami tikrinant formą",
            "Reminders": "Priminimai el. paštu", "Payment": "Kaip sumokėtas užstatas",
            "No": "Knygos numeris kortelėje", "Title": "Knygos pavadinimas",
        },
        "messages": {
            "low": "Užstatas mažesnis už įprastą 20,00.",
            "future": "Gimimo data yra ateityje.",
            "young": "Jaunesniam nei 7 metų skaitytojui reikia tėvų kortelės.",
            "title": "Kortelėje yra knyga be pavadinimo.",
            "postcode": "Pašto kodą sudaro penki skaitmenys.",
        },
        "data": {"Name": "Jonas Jonaitis", "Born": "17.05.1990", "City": "Vilnius", "Postcode": "01100",
                 "Deposit": "20,00", "Payment": "1", "Card": "1", "Total": "21,50", "Reminders": "",
                 "books": ("Anykščių šilelis",)},
        "begun": {"Born": "17.05.1990", "City": "Vilnius", "Deposit": "15,00", "Payment": "1", "Card": "1"},
    },
}

# The fields' boxes in page pixels: (left, top, right, bottom).
APPLICATION_BOXES = {
    "Name": (250, 560, 2230, 690),
    "Born": (250, 860, 1100, 990),
    "City": (1250, 860, 2230, 990),
    "Deposit": (250, 1160, 1100, 1290),
    "Postcode": (1250, 1160, 1900, 1290),
    "Card": (300, 1480, 380, 1560),
    "Cash": (800, 1480, 880, 1560),
    "Payment": (250, 1440, 1180, 1600),
    "Total": (1250, 1470, 2230, 1600),
    "Reminders": (300, 1780, 380, 1860),
}
BOOK_BOXES = {"No": (250, 560, 600, 690), "Title": (250, 860, 2230, 990)}
LABEL = 40  # label text height
SMALL = 34  # instruction text height


def page_frame(mf, edition, title, instructions):
    mf.pen(4)
    mf.brush((255, 255, 255))
    mf.rectangle(MARGIN, MARGIN, WIDTH - MARGIN, HEIGHT - MARGIN)
    mf.brush((226, 232, 240))
    mf.rectangle(MARGIN, MARGIN, WIDTH - MARGIN, 400)
    mf.font(36, bold=True)
    mf.text(200, 190, edition["library"], (60, 70, 90))
    mf.font(72, bold=True)
    mf.text(200, 320, title)
    mf.font(SMALL)
    for i, line in enumerate(instructions):
        mf.text(200, 455 + i * 42, line, (60, 60, 60))


def ruled_lines(mf, rows):
    mf.pen(3)
    for y in rows:
        mf.line(200, y, WIDTH - 200, y)


def application_image(edition):
    labels = edition["labels"]
    mf = Metafile()
    page_frame(mf, edition, edition["title"], edition["instructions"][:1])
    ruled_lines(mf, (700, 1000, 1300, 1900))
    # The line under the payment row and the total, beside the boxes.
    mf.pen(3)
    mf.line(200, 1620, WIDTH - 200, 1620)
    mf.font(LABEL)
    for name in ("Name", "Born", "City", "Deposit", "Postcode"):
        left, top = APPLICATION_BOXES[name][:2]
        mf.text(left, top - 20, labels[name])
    mf.text(250, 1420, labels["Payment"])
    mf.text(1250, 1420, labels["Total"])
    mf.text(410, 1540, labels["Card"])
    mf.text(910, 1540, labels["Cash"])
    mf.text(410, 1840, labels["Reminders"])
    # Where the reader signs on paper.
    mf.pen(3)
    mf.line(1250, 2300, WIDTH - 250, 2300)
    mf.font(SMALL)
    mf.text(1250, 2345, edition["signature"], (60, 60, 60))
    mf.text(200, HEIGHT - 150, edition["instructions"][1], (60, 60, 60))
    return mf.bytes()


def book_image(edition):
    labels = edition["labels"]
    mf = Metafile()
    page_frame(mf, edition, edition["book_title"], edition["book_instructions"])
    ruled_lines(mf, (700, 1000))
    mf.font(LABEL)
    for name in ("No", "Title"):
        left, top = BOOK_BOXES[name][:2]
        mf.text(left, top - 20, labels[name])
    return mf.bytes()


# --- The form -----------------------------------------------------------------

def text_format(bold=False):
    b = "true" if bold else "false"
    return ("      <TextFormat><FontName>Arial</FontName><FontSize>12</FontSize><IsFontBold>%s</IsFontBold>"
            "<IsFontUnderline>false</IsFontUnderline><IsFontItalic>false</IsFontItalic>"
            "<IsFontStrikeout>false</IsFontStrikeout><AutoSizeFont>true</AutoSizeFont></TextFormat>\n" % b)


def field(name, kind, box, comment=None, required=False, readonly=False, body=""):
    attributes = "FieldName=%s" % quoteattr(name)
    if comment:
        attributes += " Comment=%s" % quoteattr(comment)
    left, top, right, bottom = box
    return ('      <FieldDataDef %s DataType="%s" ReferedPTDItem="">\n'
            "       <IsRequired>%s</IsRequired>\n"
            "       <IsReadOnly>%s</IsReadOnly>\n"
            '       <Rect l="%d" t="%d" r="%d" b="%d"/>\n'
            "%s      </FieldDataDef>\n") % (attributes, kind, str(required).lower(), str(readonly).lower(),
                                            left, top, right, bottom, body)


def alignment(horizontal="LeftJustified"):
    return ("      <HorizontalAlignment>%s</HorizontalAlignment>\n"
            "      <VerticalAlignment>Bottom</VerticalAlignment>\n") % horizontal


def text_body(cells, with_cells=False, bold=False, items=()):
    listed = "".join("        <ListItem DisplayName=%s>%s</ListItem>\n" % (quoteattr(i), escape(i)) for i in items)
    return ('       <FieldMarking HasCellsMarking="%s" CellsInRowCount="%d" RowsCount="1"/>\n'
            % (str(with_cells).lower(), cells) + text_format(bold) + alignment() +
            "       <UseUppercase>false</UseUppercase>\n"
            "       <ListItems>\n%s       </ListItems>\n"
            "       <UseListPropperties>%s</UseListPropperties>\n") % (listed, "UseList" if items else "DontUseList")


def decimal_body(maximum):
    return ('       <FieldMarking HasCellsMarking="false" CellsInRowCount="10" RowsCount="1"/>\n' + text_format() +
            alignment("RightJustified") +
            "       <DecimalPlaces>2</DecimalPlaces>\n"
            "       <DecimalSeparator>,</DecimalSeparator>\n"
            "       <ShowSeparator>true</ShowSeparator>\n"
            "       <MinValue>0</MinValue>\n"
            "       <MaxValue>%d</MaxValue>\n"
            "       <ListItems>\n       </ListItems>\n"
            "       <UseListPropperties>DontUseList</UseListPropperties>\n") % maximum


def date_body():
    return ('       <FieldMarking HasCellsMarking="false" CellsInRowCount="10" RowsCount="1"/>\n' + text_format() +
            alignment() +
            "       <DateFormat>DayMonthYear</DateFormat>\n"
            "       <DateYearSize>4</DateYearSize>\n"
            "       <DateSeparator>.</DateSeparator>\n"
            "       <ShowSeparator>true</ShowSeparator>\n"
            "       <MinValue>1900-01-01</MinValue>\n"
            "       <MaxValue>2100-12-31</MaxValue>\n")


def checkmark_body(symbol):
    return "       <CheckmarkSymbol>%s</CheckmarkSymbol>\n" % symbol


def application_fields(edition):
    c, b = edition["comments"], APPLICATION_BOXES
    # A radio group's items are the checkmark fields it holds.
    items = "".join("        <RadiogroupItem>%s</RadiogroupItem>\n" % name for name in ("Card", "Cash"))
    return [
        field("Name", "Text", b["Name"], c["Name"], required=True, body=text_body(40, bold=True)),
        field("Born", "Date", b["Born"], c["Born"], body=date_body()),
        field("City", "Text", b["City"], c["City"], body=text_body(20, items=("Vilnius", "Kaunas", "Klaipėda"))),
        field("Deposit", "Decimal", b["Deposit"], c["Deposit"], body=decimal_body(1000)),
        field("Card", "Checkmark", b["Card"], body=checkmark_body("Cross")),
        field("Cash", "Checkmark", b["Cash"], body=checkmark_body("Cross")),
        field("Reminders", "Checkmark", b["Reminders"], c["Reminders"], body=checkmark_body("Checkmark")),
        field("Payment", "Radiogroup", b["Payment"], c["Payment"],
              body="       <RadiogroupItems>\n%s       </RadiogroupItems>\n" % items),
        field("Postcode", "Text", b["Postcode"], c["Postcode"], body=text_body(5, with_cells=True)),
        field("Total", "Decimal", b["Total"], c["Total"], readonly=True, body=decimal_body(10000)),
    ]


def book_fields(edition):
    c = edition["comments"]
    return [
        field("No", "Text", BOOK_BOXES["No"], c["No"], readonly=True, body=text_body(4)),
        field("Title", "Text", BOOK_BOXES["Title"], c["Title"], body=text_body(40)),
    ]


def script(edition):
    application, book = edition["pages"]
    m = {k: v.replace('"', '""') for k, v in edition["messages"].items()}
    return f"""Sub CountTotal(Fields)
  ' The deposit and 1,50 for each book, once a deposit is given; a deposit
  ' out of its range is its own error and counts nothing. The total is set
  ' only when it changes, so a check of a complete card changes nothing.
  Dim Amount, Total
  Amount = Fields.ItemByName("Deposit").ToDecimal(",")
  If IsEmpty(Amount) Then
    Total = ""
  Else
    If Amount &lt; 0 Or Amount &gt; 1000 Then Amount = 0
    Amount = Amount + 1.5 * Form.GetPagesForTemplate("{book}").Count
    Total = Replace(FormatNumber(Amount, 2, True, False, False), ".", ",")
  End If
  If Fields.ItemByName("Total").Value &lt;&gt; Total Then Fields.ItemByName("Total").SetCheckValue Total
End Sub

Sub Main
  Dim Fields, Deposit, Amount, Born, Postcode, Books, Row
  Set Fields = Form.Pages.Item(1).Fields
  CountTotal Fields
  ' A deposit below the usual one is allowed; the user is told of it.
  Set Deposit = Fields.ItemByName("Deposit")
  Amount = Deposit.ToDecimal(",")
  If Not IsEmpty(Amount) Then
    If Amount &lt; 20 Then Form.SetError "{m['low']}", Array(Deposit), EL_Warning
  End If
  ' A date of birth after today cannot be; a young reader needs a parent's card.
  Set Born = Fields.ItemByName("Born")
  If Born.Value &lt;&gt; "" Then
    If Born.ToDate(DF_DayMonthYear, ".") &gt; Date Then
      Form.SetError "{m['future']}", Array(Born), EL_CriticalError
    ElseIf DateAdd("yyyy", 7, Born.ToDate(DF_DayMonthYear, ".")) &gt; Date Then
      Form.SetError "{m['young']}", Array(Born), EL_Error
    End If
  End If
  Set Postcode = Fields.ItemByName("Postcode")
  If Postcode.Value &lt;&gt; "" Then
    If Len(Postcode.Value) &lt;&gt; 5 Or Not IsNumeric(Postcode.Value) Then
      Form.SetError "{m['postcode']}", Array(Postcode), EL_Error
    End If
  End If
  Set Books = Form.GetPagesForTemplate("{book}")
  For Row = 1 To Books.Count
    If Books.Item(Row).Fields.ItemByName("Title").Value = "" Then
      Form.SetError "{m['title']}", Array(Books.Item(Row).Fields.ItemByName("Title")), EL_Warning
    End If
  Next
End Sub

Sub OnAddPage(Template, Number)
  ' A new book gets the next number on the card.
  If Template = "{book}" Then
    Form.GetPagesForTemplate("{book}").Item(Number).Fields.ItemByName("No").SetCheckValue CStr(Number)
  End If
End Sub

Sub onExportToExcel
  ' The card on one sheet: the reader, then a row for each book.
  Dim Fields, Books, Row
  Set Fields = Form.Pages.Item(1).Fields
  ExportInstructions.Add "Card", 1, 1, Fields.ItemByName("Name").Value
  ExportInstructions.Add "Card", 2, 1, Fields.ItemByName("Born").Value
  ExportInstructions.Add "Card", 3, 1, Fields.ItemByName("City").Value
  ExportInstructions.Add "Card", 4, 1, Fields.ItemByName("Total").Value
  Set Books = Form.GetPagesForTemplate("{book}")
  For Row = 1 To Books.Count
    ExportInstructions.Add "Card", 1, Row + 1, Books.Item(Row).Fields.ItemByName("No").Value
    ExportInstructions.Add "Card", 2, Row + 1, Books.Item(Row).Fields.ItemByName("Title").Value
  Next
  ExportInstructions.RunExport
End Sub
"""


def page_def(layout_id, image, name, fields, occurs):
    default, minimum, maximum = occurs
    new_fields = text_format() + alignment()
    return (f'   <PageDef DefOccur="{default}" MinOccur="{minimum}" MaxOccur="{maximum}">\n'
            '    <PageLayoutDef LayoutType="PTD">\n'
            "     <PTDDef>\n"
            f'      <PTD><Form FormDefId="{layout_id}"><Page><Resolution>300</Resolution>'
            f'<Image ImageType="EMF" ImageSize="{len(image)}">{image.hex().upper()}</Image>'
            "<FormItems></FormItems></Page></Form></PTD>\n"
            "     </PTDDef>\n"
            "    </PageLayoutDef>\n"
            f'    <PageDataDef Name={quoteattr(name)} IsBoundToPTD="false">\n'
            f'     <FieldDataDefs Count="{len(fields)}">\n' + "".join(fields) +
            "     </FieldDataDefs>\n"
            "     <NewFieldsFormat>\n" + new_fields +
            "     </NewFieldsFormat>\n"
            "    </PageDataDef>\n"
            "   </PageDef>\n")


def form(edition):
    general, books = edition["groups"]
    application, book = edition["pages"]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            "<!-- Made by Samples/MakeSamples.py: a library card application, then the books it lists,"
            " a page each, up to three. -->\n"
            '<MPTD Version="1.2" CreatedBy="Paperly" CreatedOn="2024-11-04">\n'
            f' <FormDef Version="1" FormDefId="{edition["form_id"]}" CreatedBy="Paperly samples" '
            'CreatedOn="2024-11-04" URLUpdateForm="" QWDataCollectServer="" ServiceProvider="Samples">\n'
            f'  <FormDescription>{escape(edition["description"])}</FormDescription>\n'
            "  <FormResolution>300</FormResolution>\n"
            "  <FormAttributes>0</FormAttributes>\n"
            "  <FormDefsHistory>\n  </FormDefsHistory>\n"
            "  <GroupPages>\n"
            f'   <Group Name={quoteattr(general)} DefOccur="1" MinOccur="1" MaxOccur="1">\n'
            f"    <ListPages>\n     <ListPage>{escape(application)}</ListPage>\n    </ListPages>\n"
            f'    <Group Name={quoteattr(books)} DefOccur="1" MinOccur="1" MaxOccur="3">\n'
            f"     <ListPages>\n      <ListPage>{escape(book)}</ListPage>\n     </ListPages>\n"
            "    </Group>\n"
            "   </Group>\n"
            "  </GroupPages>\n"
            '  <PageDefs Count="2">\n' +
            page_def("PTD-LIBRARY-CARD", application_image(edition), application, application_fields(edition),
                     (1, 1, 1)) +
            page_def("PTD-LIBRARY-BOOK", book_image(edition), book, book_fields(edition), (1, 1, 3)) +
            "  </PageDefs>\n"
            f'  <ScriptModule ScriptVersion="1.1">{script(edition)}</ScriptModule>\n'
            '  <EmbeddedFonts Count="0">\n  </EmbeddedFonts>\n'
            " </FormDef>\n"
            "</MPTD>\n")


# --- The data -----------------------------------------------------------------

APPLICATION_ORDER = ("Name", "Born", "City", "Postcode", "Deposit", "Payment", "Card", "Cash", "Total", "Reminders")


def data(edition, values, books):
    general, group = edition["groups"]
    application, book = edition["pages"]
    fields = [(n, values[n]) for n in APPLICATION_ORDER if values.get(n)]
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<QWData Version="1" CreatedByApp="Quorvel ePaperly 2.5 v6 (build 190)" CreatedByLogin="ona" '
           'CreatedOn="2024-11-05">',
           f'<Form FormDefId="{edition["form_id"]}">', "<DocumentPages>", f"<Group Name={quoteattr(general)}>",
           f"<ListPages>\n<ListPage>{escape(application)}</ListPage>\n</ListPages>"]
    for _ in books:
        out.append(f"<Group Name={quoteattr(group)}>\n<ListPages>\n<ListPage>{escape(book)}</ListPage>\n"
                   "</ListPages>\n</Group>")
    out += ["</Group>", "</DocumentPages>", f'<Pages Count="{1 + len(books)}">',
            f'<Page PageDefName={quoteattr(application)} PageNumber="1">', f'<Fields Count="{len(fields)}">']
    out += [f"<Field Name={quoteattr(n)}>{escape(v)}</Field>" for n, v in fields]
    out += ["</Fields>", "</Page>"]
    for number, title in enumerate(books, 1):
        values_of_book = [("No", str(number))] + ([("Title", title)] if title else [])
        out += [f'<Page PageDefName={quoteattr(book)} PageNumber="{number + 1}">',
                f'<Fields Count="{len(values_of_book)}">']
        out += [f"<Field Name={quoteattr(n)}>{escape(v)}</Field>" for n, v in values_of_book]
        out += ["</Fields>", "</Page>"]
    out += ["</Pages>", "</Form>", "</QWData>"]
    return "\n".join(out) + "\n"


def error_values(edition):
    """Every kind of error: a required field empty, a number below its range
    (and so a low deposit: a warning), a date of birth in the future
    (critical), a postcode of four digits and a book without its title
    (errors)."""
    values = dict(edition["data"])
    values.update({"Name": "", "Deposit": "-5,00", "Born": "01.01.2099", "Postcode": "4428"})
    return values


def write(folder):
    for edition in EDITIONS.values():
        books = edition["data"]["books"]
        files = {
            edition["file"] + ".mptd": form(edition),
            # A card begun, one filled in to pass the check, one with every kind of error.
            edition["file"] + ".qwdata": data(edition, edition["begun"], books),
            edition["filled"] + ".qwdata": data(edition, edition["data"], books),
            edition["errors"] + ".qwdata": data(edition, error_values(edition), books + ("",)),
        }
        for name, text in files.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
                out.write(text)


if __name__ == "__main__":
    write(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
