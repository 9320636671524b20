#!/usr/bin/python3
"""The program as a user runs it, beside the peers that do the same work.

    Benchmarks/whole_program.py [--pages 1,10,50,200,500] [--runs 7]
                                [--cpu 3] [--only check|print|open]
                                [--reference FOLDER] [--program build/bin/Paperly]

Makes its own packages (Group 4 page images, 40 fields a page, the filled
data with 32 values a page) and, per page count, runs in turn, pinned to one
core:
  check  build/bin/Paperly /check -form:F -data:D   beside  xmllint --noout F D
  open   build/bin/Paperly /open -form:F -data:D in its window under Xvfb,
         until idle with its first page painted,  beside  xmllint
  print  PAPERLY_PRINTER=pdf:P build/bin/Paperly /print ...  beside  tiff2pdf
         of the same pages as one multi-page G4 TIFF
and prints the medians and the medians of the pair-by-pair ratios of CPU
time, wall time and peak memory, and for the print the PDF sizes. With
--reference (another build's program folder) the printed pages are compared,
through pdftoppm at 150 dpi in grey, with what that build prints.

Every process is timed whole: CPU as the kernel accounts it for the
finished process (wait4; /usr/bin/time, which starts it, adds well under a
millisecond), peak memory as /usr/bin/time reports it, wall time from start
to reaping.
Run it when the machine is quiet and quote the load it states.
"""

import argparse
import io
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageChops, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# The window tests' registry helpers.
sys.path.insert(0, os.path.join(ROOT, "Paperly", "Frame", "Tests"))
import MainWindowXvfb  # noqa: E402

WIDTH, HEIGHT, DPI = 2480, 3508, 300
DISTINCT_PAGES = 10
FORM_ID = "{5B0C3E9A-41D7-4C2E-8F61-7A2B9D0E4C13}"
TIMEOUT = 900
# A window that used no CPU for this long is taken for idle.
IDLE_SECONDS = 0.5

TEXT_FORMAT = (
    "<TextFormat><FontName>Arial</FontName><FontSize>12</FontSize><IsFontBold>false</IsFontBold>"
    "<IsFontUnderline>false</IsFontUnderline><IsFontItalic>false</IsFontItalic>"
    "<IsFontStrikeout>false</IsFontStrikeout><AutoSizeFont>true</AutoSizeFont></TextFormat>"
    "<HorizontalAlignment>LeftJustified</HorizontalAlignment><VerticalAlignment>Top</VerticalAlignment>")


# ---------------------------------------------------------------- the packages

def field_rect(index):
    if index >= 36:
        # A radio group holds its two checkmarks: membership is by place.
        first, second = field_rect(26 + 2 * (index - 36)), field_rect(27 + 2 * (index - 36))
        return (min(first[0], second[0]), first[1], max(first[2], second[2]), second[3])
    top, left = 300 + 75 * index, 200 + (index % 3) * 700
    return left, top, left + 600, top + 60


def fields():
    """(name, type, cells) of the 40 fields of a page, in their order."""
    out = [("Text%d" % i, "Text", 20) for i in range(1, 13)]
    out += [("Number%d" % i, "Decimal", 12) for i in range(1, 9)]
    out += [("Date%d" % i, "Date", 10) for i in range(1, 7)]
    out += [("Mark%d" % i, "Checkmark", 0) for i in range(1, 11)]
    out += [("Choice%d" % i, "Radiogroup", 0) for i in range(1, 5)]
    return out


def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"):
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def page_image(page):
    """A printed form page: title, ruled boxes with cells, labels, small print."""
    rnd = random.Random(page)
    image = Image.new("1", (WIDTH, HEIGHT), 1)
    draw = ImageDraw.Draw(image)
    draw.text((200, 120), "Declaration form, part %d" % (page + 1), font=font(64), fill=0)
    draw.rectangle((150, 250, WIDTH - 150, HEIGHT - 150), outline=0, width=4)
    small = font(24)
    for index, (name, kind, cells) in enumerate(fields()):
        if kind == "Radiogroup":
            continue
        l, t, r, b = field_rect(index)
        draw.text((l, t - 28), "%s (%s) %d" % (name, kind.lower(), rnd.randint(100, 999)), font=small, fill=0)
        if cells:
            draw.rectangle((l, t, r, b), outline=0, width=3)
            step = (r - l) / cells
            for c in range(1, cells):
                x = int(l + c * step)
                draw.line((x, b - 20, x, b), fill=0, width=2)
        else:
            draw.rectangle((l, t, l + 60, b), outline=0, width=3)
    body = font(28)
    words = ["the", "form", "data", "page", "value", "field", "signed", "date", "total", "amount"]
    for line in range(3):
        text = " ".join(rnd.choice(words) for _ in range(30))
        draw.text((200, 3330 + 40 * line), text, font=body, fill=0)
    return image


def g4_bytes(image):
    out = io.BytesIO()
    image.save(out, format="TIFF", compression="group4", dpi=(DPI, DPI))
    return out.getvalue()


def page_def_xml(page, tiff):
    xml = ['<FieldDataDefs Count="40">']
    for index, (name, kind, cells) in enumerate(fields()):
        l, t, r, b = field_rect(index)
        xml.append('<FieldDataDef FieldName="%s" Comment="Field %s" DataType="%s" ReferedPTDItem="">'
                   '<IsRequired>%s</IsRequired><IsReadOnly>false</IsReadOnly>'
                   '<Rect l="%d" t="%d" r="%d" b="%d"/>'
                   % (name, name, kind, "true" if index % 4 == 0 else "false", l, t, r, b))
        marking = ('<FieldMarking HasCellsMarking="true" CellsInRowCount="%d" RowsCount="1"/>' % cells
                   + TEXT_FORMAT)
        if kind == "Text":
            xml.append(marking + "<UseUppercase>false</UseUppercase>")
            if name in ("Text4", "Text8", "Text12"):
                xml.append('<ListItems><ListItem DisplayName="First">1</ListItem><ListItem DisplayName="Second">'
                           '2</ListItem></ListItems><UseListPropperties>UseList</UseListPropperties>')
            else:
                xml.append("<ListItems></ListItems><UseListPropperties>DontUseList</UseListPropperties>")
        elif kind == "Decimal":
            xml.append(marking + "<DecimalPlaces>2</DecimalPlaces><DecimalSeparator>,</DecimalSeparator>"
                       "<ShowSeparator>true</ShowSeparator><MinValue>0</MinValue><MaxValue>1000000</MaxValue>"
                       "<ListItems></ListItems><UseListPropperties>DontUseList</UseListPropperties>")
        elif kind == "Date":
            xml.append(marking + "<DateFormat>YearMonthDay</DateFormat><DateYearSize>4</DateYearSize>"
                       "<DateSeparator>-</DateSeparator><ShowSeparator>true</ShowSeparator>"
                       "<MinValue>1900-01-01</MinValue><MaxValue>2100-12-31</MaxValue>")
        elif kind == "Checkmark":
            xml.append("<CheckmarkSymbol>%s</CheckmarkSymbol>" % ("Cross" if index % 2 else "FilledCircle"))
        else:
            i = int(name[len("Choice"):])
            xml.append("<RadiogroupItems><RadiogroupItem>Mark%d</RadiogroupItem><RadiogroupItem>Mark%d"
                       "</RadiogroupItem></RadiogroupItems>" % (2 * i - 1, 2 * i))
        xml.append("</FieldDataDef>")
    xml.append("</FieldDataDefs>")
    return ('   <PageDef DefOccur="1" MinOccur="1" MaxOccur="1">\n'
            '    <PageLayoutDef LayoutType="Image"><TiffImage TiffSize="%d">%s</TiffImage></PageLayoutDef>\n'
            '    <PageDataDef Name="Page %d" IsBoundToPTD="false">%s<NewFieldsFormat>%s</NewFieldsFormat>'
            '</PageDataDef>\n   </PageDef>\n'
            % (len(tiff), tiff.hex().upper(), page + 1, "".join(xml), TEXT_FORMAT))


def value_of(page, name, kind):
    n = page * 40 + len(name)
    if kind == "Text":
        return "1" if name in ("Text4", "Text8", "Text12") else "Value %d of %s" % (page + 1, name)
    if kind == "Decimal":
        return "%d,%02d" % (n * 37 % 100000, n % 100)
    if kind == "Date":
        return "20%02d-%02d-%02d" % (n % 30, n % 12 + 1, n % 28 + 1)
    if kind == "Checkmark":
        return "1" if n % 2 else "0"
    return str(n % 2 + 1)


def data_xml(pages):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n'
           '<QWData Version="1" CreatedByApp="Paperly benchmarks" CreatedByLogin="bench" CreatedOn="2026-12-01">\n'
           '<Form FormDefId="%s">\n<Pages Count="%d">\n' % (FORM_ID, pages)]
    grouped = {"Mark%d" % i for i in range(1, 9)}
    for page in range(pages):
        values = [(name, kind) for name, kind, _ in fields() if name not in grouped]
        out.append('<Page PageDefName="Page %d" PageNumber="%d">\n<Fields Count="%d">\n'
                   % (page + 1, page + 1, len(values)))
        for name, kind in values:
            out.append('<Field Name="%s">%s</Field>\n' % (name, value_of(page, name, kind)))
        out.append("</Fields>\n</Page>\n")
    out.append("</Pages>\n</Form>\n</QWData>\n")
    return "".join(out)


def make_packages(folder, counts):
    """{pages: (form, data, tiff)} in folder, made once."""
    os.makedirs(folder, exist_ok=True)
    images = None
    made = {}
    for pages in counts:
        form = os.path.join(folder, "form-%d.mptd" % pages)
        data = os.path.join(folder, "data-%d.qwdata" % pages)
        tiff = os.path.join(folder, "pages-%d.tif" % pages)
        made[pages] = (form, data, tiff)
        if all(os.path.exists(p) for p in made[pages]):
            continue
        if images is None:
            images = [page_image(p) for p in range(DISTINCT_PAGES)]
            encoded = [g4_bytes(i) for i in images]
        with open(form + ".part", "w") as out:
            out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                      '<MPTD Version="1.2" CreatedBy="Paperly benchmarks" CreatedOn="2026-12-01">\n'
                      ' <FormDef Version="1" FormDefId="%s" CreatedBy="Benchmarks" CreatedOn="2026-11-30" '
                      'URLUpdateForm="" QWDataCollectServer="" ServiceProvider="">\n'
                      '  <FormDescription>%d pages</FormDescription>\n'
                      '  <FormResolution>300</FormResolution>\n  <FormAttributes>0</FormAttributes>\n'
                      '  <PageDefs Count="%d">\n' % (FORM_ID, pages, pages))
            for page in range(pages):
                out.write(page_def_xml(page, encoded[page % DISTINCT_PAGES]))
            out.write('  </PageDefs>\n  <ScriptModule ScriptVersion="1.1">Sub Main\n  x = 1\nEnd Sub\n'
                      '</ScriptModule>\n </FormDef>\n</MPTD>\n')
        os.replace(form + ".part", form)
        with open(data + ".part", "w") as out:
            out.write(data_xml(pages))
        os.replace(data + ".part", data)
        sequence = [images[p % DISTINCT_PAGES] for p in range(pages)]
        sequence[0].save(tiff + ".part", format="TIFF", compression="group4", dpi=(DPI, DPI), save_all=True,
                         append_images=sequence[1:])
        os.replace(tiff + ".part", tiff)
    return made


# ---------------------------------------------------------------- running

class Run:
    def __init__(self, user, sys_, wall, peak_kib, status):
        self.user, self.sys, self.wall, self.peak, self.status = user, sys_, wall, peak_kib / 1024.0, status

    @property
    def cpu(self):
        return self.user + self.sys


def run(command, env, cpu):
    """One whole process, pinned: its CPU, wall and peak memory. The peak
    comes from /usr/bin/time, whose small child becomes the command: a child
    forked from this script would count the script's memory as its own."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report.name, "taskset", "-c", str(cpu)]
                                 + command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        timer = threading.Timer(TIMEOUT, lambda: os.kill(child.pid, signal.SIGKILL))
        timer.start()
        try:
            _, status, usage = os.wait4(child.pid, 0)
        finally:
            timer.cancel()
        wall = time.perf_counter() - start
        child.returncode = status
        lines = report.read().split()
        peak = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return Run(usage.ru_utime, usage.ru_stime, wall, peak, os.waitstatus_to_exitcode(status))


def run_window(command, env, cpu):
    """The program opening in its window on the display env names, up to the
    first idle pass after the window showed (the program then writes its
    ready file) and on until it uses no CPU (the first page painted): CPU,
    wall (to its last CPU used) and peak memory until then. Then it is ended."""
    ready = os.path.join(env["TMPDIR"], "..", "ready")
    if os.path.exists(ready):
        os.remove(ready)
    window_env = dict(env, QT_QPA_PLATFORM="xcb", PAPERLY_READY_FILE=ready)
    start = time.perf_counter()
    child = subprocess.Popen(["taskset", "-c", str(cpu)] + command, env=window_env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not os.path.exists(ready):
            if child.poll() is not None or time.perf_counter() - start > TIMEOUT:
                sys.exit("open: %s ended or hung before its window showed" % " ".join(command))
            time.sleep(0.002)
        # Then until it is idle, its first page painted: no CPU for a while.
        tick = os.sysconf("SC_CLK_TCK")

        def used():
            with open("/proc/%d/stat" % child.pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            return int(fields[11]) / tick, int(fields[12]) / tick

        user, sys_ = used()
        wall = time.perf_counter() - start
        still = time.perf_counter()
        while time.perf_counter() - still < IDLE_SECONDS:
            time.sleep(0.01)
            now = used()
            if now != (user, sys_):
                user, sys_ = now
                wall = time.perf_counter() - start
                still = time.perf_counter()
        with open("/proc/%d/status" % child.pid) as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(timeout=30)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
    return Run(user, sys_, wall, peak, 0)


class Display:
    """An X server of its own for the window runs."""

    def __enter__(self):
        for number in range(90, 120):
            if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
                break
        self.name = ":%d" % number
        self.server = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists("/tmp/.X11-unix/X%d" % number):
            if self.server.poll() is not None or time.monotonic() > deadline:
                sys.exit("Xvfb did not start on " + self.name)
            time.sleep(0.05)
        return self

    def __exit__(self, *_):
        self.server.terminate()
        self.server.wait()


def program_env(root, program):
    """The program's own folders under root, as a fresh user has them."""
    env = {"PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8", "PAPERLY_ANSI_CODEPAGE": "65001",
           "QT_QPA_PLATFORM": "offscreen"}
    for name, sub in (("PAPERLY_REGISTRY", "registry"), ("XDG_CONFIG_HOME", "config"), ("HOME", "home"),
                      ("TMPDIR", "tmp"), ("XDG_DOCUMENTS_DIR", "documents"), ("XDG_PICTURES_DIR", "pictures"),
                      ("XDG_RUNTIME_DIR", "runtime")):
        env[name] = os.path.join(root, sub)
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    env["PAPERLY_COMMON_APPDATA"] = os.path.join(os.path.dirname(program), "Samples", "Common")
    return env


def fresh(env):
    """Nothing left from the run before but what a user keeps (the settings):
    no log growing, no temporary files."""
    log = os.path.join(env["XDG_CONFIG_HOME"], "Quorvel", "PaperlyBrisk", "LogFile.log")
    if os.path.exists(log):
        os.remove(log)
    left = os.listdir(env["TMPDIR"])
    for name in left:
        path = os.path.join(env["TMPDIR"], name)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    return len(left)


def median(values):
    return statistics.median(values)


def compare(ours, peer):
    """Medians of both sides and of the pair-by-pair ratios."""
    out = {}
    for figure in ("cpu", "user", "sys", "wall", "peak"):
        a = [getattr(r, figure) for r in ours]
        b = [getattr(r, figure) for r in peer]
        ratios = [x / y if y > 0 else float("inf") for x, y in zip(a, b)]
        out[figure] = (median(a), median(b), median(ratios), min(ratios))
    return out


def measure(label, ours, peer, runs, cpu, env, after=None, runner=None):
    """Interleaved: warm-up of both, then A B, B A, ... so drift meets both."""
    runner = runner or run
    results = {"ours": [], "peer": []}
    left = []
    for i in range(runs + 1):
        order = [("ours", ours), ("peer", peer)] if i % 2 == 0 else [("peer", peer), ("ours", ours)]
        for side, command in order:
            if side == "ours":
                fresh(env)
            r = (runner if side == "ours" else run)(command, env if side == "ours" else None, cpu)
            if side == "ours":
                left.append(len(os.listdir(env["TMPDIR"])))
            if r.status != 0:
                sys.exit("%s: %s ended with %d" % (label, " ".join(command), r.status))
            if after:
                after(side)
            if i > 0:
                results[side].append(r)
    return compare(results["ours"], results["peer"]), max(left)


def print_row(label, c, extra=""):
    print("%-7s %8.3f %8.3f %7.1f x | %8.3f %8.3f %7.1f x | %7.1f %7.1f %5.2f x | user %6.3f sys %6.3f%s" % (
        label, c["cpu"][0], c["cpu"][1], c["cpu"][2], c["wall"][0], c["wall"][1], c["wall"][2],
        c["peak"][0], c["peak"][1], c["peak"][2], c["user"][0], c["sys"][0], extra))
    sys.stdout.flush()


def header(peer):
    print("%-7s %8s %8s %9s | %8s %8s %9s | %7s %7s %7s" % (
        "pages", "cpu s", peer[:8], "ratio", "wall s", peer[:8], "ratio", "MiB", peer[:7], "ratio"))


# ---------------------------------------------------------------- the pages compared

def pdf_pages(pdf, folder, prefix):
    subprocess.run(["pdftoppm", "-r", "150", "-gray", pdf, os.path.join(folder, prefix)], check=True)
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.startswith(prefix + "-"))


def page_difference(ours, reference, folder):
    """Largest mean grey difference of a page, and the share of pixels that
    differ by more than 16 levels, over all pages."""
    a = pdf_pages(ours, folder, "ours")
    b = pdf_pages(reference, folder, "reference")
    if len(a) != len(b):
        return "%d pages, the reference %d" % (len(a), len(b))
    worst_mean, over, total = 0.0, 0, 0
    for x, y in zip(a, b):
        ix, iy = Image.open(x), Image.open(y)
        if ix.size != iy.size:
            return "page sizes %s and %s" % (ix.size, iy.size)
        histogram = ImageChops.difference(ix, iy).histogram()
        count = sum(histogram)
        worst_mean = max(worst_mean, sum(i * n for i, n in enumerate(histogram)) / count)
        over += sum(histogram[17:])
        total += count
    return "largest mean difference of a page %.2f grey levels, %.3f %% of pixels off by more than 16" % (
        worst_mean, 100.0 * over / total)


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pages", default="1,10,50,200,500")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--cpu", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--only", choices=["check", "print", "open"])
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "bin", "Paperly"))
    parser.add_argument("--reference", help="another build's program folder, whose prints the pages are compared with")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "paperly-whole-program-%d" % os.getuid()))
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    counts = [int(p) for p in args.pages.split(",")]

    packages = make_packages(os.path.join(args.work, "packages"), counts)
    env = program_env(os.path.join(args.work, "user"), program)
    out = os.path.join(args.work, "out")
    os.makedirs(out, exist_ok=True)
    print("load %s; core %d; %d runs after a warm-up; medians (ratios: median of pairs)" % (
        " ".join(open("/proc/loadavg").read().split()[:3]), args.cpu, args.runs))
    print("program %s" % program)

    if args.only in (None, "check"):
        print("\ncheck: Paperly /check -form:F -data:D  beside  xmllint --noout F D")
        header("xmllint")
        for pages in counts:
            form, data, _ = packages[pages]
            c, left = measure("check", [program, "/check", "-form:" + form, "-data:" + data],
                              ["xmllint", "--noout", form, data], args.runs, args.cpu, env)
            print_row(str(pages), c, "  temp files left %d" % left)

    if args.only in (None, "open"):
        print("\nopen: Paperly /open -form:F -data:D in its window (Xvfb), until idle, its window shown and"
              " the first page painted,  beside  xmllint --noout F D")
        header("xmllint")
        # The registry a check made, then no reminder of the update check over the window.
        fresh(env)
        run([program, "/check", "-form:" + packages[counts[0]][0], "-data:" + packages[counts[0]][1]], env, args.cpu)
        for database in ("user.db", "machine.db"):
            MainWindowXvfb.set_values(os.path.join(env["PAPERLY_REGISTRY"], database),
                                      MainWindowXvfb.APPLICATION_KEY + r"\Brisk\InstallationInfo",
                                      MainWindowXvfb.SCHEDULE)
        with Display() as display:
            env["DISPLAY"] = display.name
            for pages in counts:
                form, data, _ = packages[pages]
                c, _ = measure("open", [program, "/open", "-form:" + form, "-data:" + data],
                               ["xmllint", "--noout", form, data], args.runs, args.cpu, env, runner=run_window)
                print_row(str(pages), c)
            del env["DISPLAY"]

    if args.only in (None, "print"):
        print("\nprint: PAPERLY_PRINTER=pdf:P Paperly /print ...  beside  tiff2pdf of one multi-page G4 TIFF")
        header("tiff2pdf")
        for pages in counts:
            form, data, tiff = packages[pages]
            ours_pdf = os.path.join(out, "ours-%d.pdf" % pages)
            peer_pdf = os.path.join(out, "peer-%d.pdf" % pages)
            env["PAPERLY_PRINTER"] = "pdf:" + ours_pdf
            c, _ = measure("print", [program, "/print", "-form:" + form, "-data:" + data],
                           ["tiff2pdf", "-o", peer_pdf, tiff], args.runs, args.cpu, env)
            ours_size, peer_size = os.path.getsize(ours_pdf), os.path.getsize(peer_pdf)
            print_row(str(pages), c, "  PDF %.2f MB / %.2f MB = %.1f x" % (
                ours_size / 1e6, peer_size / 1e6, ours_size / peer_size))
            if args.reference:
                reference = os.path.join(args.reference, "Paperly")
                reference_pdf = os.path.join(out, "reference-%d.pdf" % pages)
                if not os.path.exists(reference_pdf):
                    renv = program_env(os.path.join(args.work, "reference-user"), reference)
                    renv["PAPERLY_PRINTER"] = "pdf:" + reference_pdf
                    fresh(renv)
                    run([reference, "/print", "-form:" + form, "-data:" + data], renv, args.cpu)
                with tempfile.TemporaryDirectory(dir=out) as pngs:
                    print("        pages against the reference: %s" % page_difference(ours_pdf, reference_pdf, pngs))
    print("\nload at the end %s" % " ".join(open("/proc/loadavg").read().split()[:3]))


if __name__ == "__main__":
    main()
