#!/usr/bin/python3
"""The real program's main window on the bundled sample under Xvfb.

Starts build/bin/Paperly on a display of its own with the registry and the
XDG folders in a temporary folder, waits for its ready file, takes a picture
of the screen with the screenshot tool (kept under OUT), checks the page's
ink and the field frames in it and the button face beside the page, then ends
the program with SIGTERM: exit code 0 and the window's rectangle stored again
(it is taken out of the registry while the program runs).

    MainWindowXvfb.py [--lang LOCALE] --bin BIN_FOLDER --out PNG

LOCALE is the user's whole locale (LANG); C.UTF-8 unless given.
"""

import argparse
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

from PIL import Image

# The sample's page: 300 dots per inch, A4.
PAGE_WIDTH, PAGE_HEIGHT = 2480, 3508
# Field rectangles of the sample in page units: (left, top, right, bottom).
REQUIRED_FIELDS = {"Name": (250, 560, 2230, 690)}
OTHER_FIELDS = {
    "Born": (250, 860, 1100, 990),
    "City": (1250, 860, 2230, 990),
    "Deposit": (250, 1160, 1100, 1290),
    "Card": (300, 1480, 380, 1560),
    "Cash": (800, 1480, 880, 1560),
}
# Rows of the page picture's lines, away from every field.
INK_ROWS = (400, 1900)
UNFILLED = (0, 0, 255)
# The window style's button face.
BUTTON_FACE = (239, 239, 239)
NORMAL = (127, 127, 127)
READY_SECONDS = 60
# The X server may deliver the first exposure after the ready file appeared.
PAINT_SECONDS = 60
EXIT_SECONDS = 30
APPLICATION_KEY = r"Software\Quorvel\Paperly\2.5"
# A window of a known size, narrow enough for the whole page width to leave
# room below the page: without a window manager nothing maximises it.
PLACEMENT = {"FrameRect": "0,0,800,1000", "FrameCmdShow": "1"}
# No reminder of the update check over the window: the next check is in 9999.
SCHEDULE = {"NextUpdate": "2958465", "NextNotify": "2958465"}
REG_SZ = 1


class PictureFault(Exception):
    pass


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def wrong(text):
    raise PictureFault(text)


def components(image, colour):
    """Bounding boxes (left, top, right, bottom; inclusive) and pixel counts of
    the 8-connected areas of exactly that colour."""
    width, height = image.size
    pixels = image.load()
    seen = set()
    found = []
    for y in range(height):
        for x in range(width):
            if (x, y) in seen or pixels[x, y] != colour:
                continue
            stack = [(x, y)]
            seen.add((x, y))
            box = [x, y, x, y]
            count = 0
            while stack:
                cx, cy = stack.pop()
                count += 1
                box = [min(box[0], cx), min(box[1], cy), max(box[2], cx), max(box[3], cy)]
                for nx in (cx - 1, cx, cx + 1):
                    for ny in (cy - 1, cy, cy + 1):
                        if 0 <= nx < width and 0 <= ny < height and (nx, ny) not in seen \
                                and pixels[nx, ny] == colour:
                            seen.add((nx, ny))
                            stack.append((nx, ny))
            found.append((tuple(box), count))
    return found


def check_frame(image, box, colour, name):
    """A hollow frame two pixels wide along every side of box."""
    left, top, right, bottom = box
    pixels = image.load()
    # Three quarters along each side: the open editor of the first field
    # starts at its top left corner.
    mid_x, mid_y = (left + 3 * right) // 4, (top + 3 * bottom) // 4
    sides = {
        "top": [(mid_x, top), (mid_x, top + 1)],
        "bottom": [(mid_x, bottom), (mid_x, bottom - 1)],
        "left": [(left, mid_y), (left + 1, mid_y)],
        "right": [(right, mid_y), (right - 1, mid_y)],
    }
    inside = [(mid_x, top + 2), (mid_x, bottom - 2), (left + 2, mid_y), (right - 2, mid_y)]
    for side, points in sides.items():
        if any(pixels[p] != colour for p in points):
            wrong(f"{name}: the {side} side of its frame {box} is not two pixels of {colour}")
    if any(pixels[p] == colour for p in inside):
        wrong(f"{name}: its frame {box} is wider than two pixels")


def check_picture(path):
    image = Image.open(path).convert("RGB")
    blue = components(image, UNFILLED)
    if len(blue) != len(REQUIRED_FIELDS):
        wrong(f"{len(blue)} areas in {UNFILLED}, expected the frame of the required field alone: {blue}")
    (name_box, _), = blue
    check_frame(image, name_box, UNFILLED, "Name")

    # The page's place and scale follow from the required field's frame.
    left, top, right, _ = REQUIRED_FIELDS["Name"]
    scale = (name_box[2] - name_box[0]) / (right - left)
    origin = (name_box[0] - left * scale, name_box[1] - top * scale)

    def at(x, y):
        return round(origin[0] + x * scale), round(origin[1] + y * scale)

    tolerance = 3
    gray = components(image, NORMAL)
    for name, rect in OTHER_FIELDS.items():
        expected = at(rect[0], rect[1]) + at(rect[2], rect[3])
        match = [box for box, _ in gray if all(abs(a - b) <= tolerance for a, b in zip(box, expected))]
        if not match:
            wrong(f"{name}: no frame in {NORMAL} near {expected}; found {[b for b, _ in gray]}")
        check_frame(image, match[0], NORMAL, name)

    pixels = image.load()
    for row in INK_ROWS:
        x0, y = at(300, row)
        x1, _ = at(2200, row)
        inked = sum(1 for x in range(x0, x1)
                    if any(max(pixels[x, y + d]) < 235 for d in range(-tolerance, tolerance + 1)))
        if inked < (x1 - x0) * 9 // 10:
            wrong(f"the page's line at {row} shows in {inked} of {x1 - x0} columns")
    inside = pixels[at(1240, 50)]
    below_x, below_y = at(1240, PAGE_HEIGHT)
    if below_y + tolerance + 1 >= image.size[1]:
        wrong(f"the page's bottom {below_y} is not inside the picture")
    face = pixels[below_x, below_y + tolerance + 1]
    if inside != (255, 255, 255):
        wrong(f"the page's margin is {inside}, not white")
    if face != BUTTON_FACE:
        wrong(f"below the page {face}, not the button face {BUTTON_FACE}")
    print(f"page scale {scale:.4f}, origin {origin[0]:.0f},{origin[1]:.0f}, button face {face}")


def utf16(text):
    return text.encode("utf-16-le")


def key_id(db, path):
    """The registry key of that path, made when missing."""
    key = 1
    for name in path.split("\\"):
        row = db.execute("SELECT id FROM keys WHERE parent = ? AND folded = ?", (key, utf16(name.upper()))).fetchone()
        if row is None:
            key = db.execute("INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)",
                             (key, utf16(name), utf16(name.upper()))).lastrowid
        else:
            key = row[0]
    return key


def set_values(database, path, values):
    with sqlite3.connect(database) as db:
        key = key_id(db, path)
        for name, text in values.items():
            db.execute("INSERT OR REPLACE INTO entries(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?)",
                       (key, utf16(name), utf16(name.upper()), REG_SZ, utf16(text + "\0")))


def stored_value(database, path, name):
    with sqlite3.connect(database) as db:
        row = db.execute("SELECT entries.data FROM entries WHERE key = ? AND folded = ?",
                         (key_id(db, path), utf16(name.upper()))).fetchone()
    return row[0].decode("utf-16-le").rstrip("\0") if row else None


def delete_value(database, path, name):
    with sqlite3.connect(database) as db:
        db.execute("DELETE FROM entries WHERE key = ? AND folded = ?", (key_id(db, path), utf16(name.upper())))


def wait_for(condition, seconds, process):
    """Polls condition while the program runs; false when the time is over."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        try:
            process.wait(timeout=0.1)
            fail(f"the program ended early with {process.returncode}")
        except subprocess.TimeoutExpired:
            pass
    return condition()


def run_inside(bin_dir, out, lang):
    with tempfile.TemporaryDirectory(prefix="paperly-xvfb-") as scratch:
        env = dict(os.environ)
        for name in ("config", "data", "cache", "runtime", "registry", "home"):
            os.makedirs(os.path.join(scratch, name), mode=0o700)
        samples = os.path.join(bin_dir, "Samples")
        ready = os.path.join(scratch, "ready")
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "HOME": os.path.join(scratch, "home"),
            "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
            "XDG_DATA_HOME": os.path.join(scratch, "data"),
            "XDG_CACHE_HOME": os.path.join(scratch, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(scratch, "runtime"),
            "PAPERLY_REGISTRY": os.path.join(scratch, "registry"),
            "PAPERLY_COMMON_APPDATA": os.path.join(samples, "Common"),
            "PAPERLY_READY_FILE": ready,
            "LANG": lang,
        })
        # LANG alone says the user's locale.
        for name in [n for n in env if n.startswith("LC_") or n == "LANGUAGE"]:
            del env[name]
        env.pop("WAYLAND_DISPLAY", None)
        program_file = os.path.join(bin_dir, "Paperly")
        form = os.path.join(samples, "Sample.mptd")
        # A batch check makes the registry's files; then the settings of this run.
        subprocess.run([program_file, "/check", "-form:" + form, "-data:" + os.path.join(samples, "Sample.qwdata")],
                       env=env, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        registry = env["PAPERLY_REGISTRY"]
        user, machine = os.path.join(registry, "user.db"), os.path.join(registry, "machine.db")
        frame_key = APPLICATION_KEY + r"\Shell\MainFrame"
        set_values(user, frame_key, PLACEMENT)
        for database in (user, machine):
            set_values(database, APPLICATION_KEY + r"\Brisk\InstallationInfo", SCHEDULE)

        program = subprocess.Popen([program_file, form], env=env)
        try:
            if not wait_for(lambda: os.path.exists(ready), READY_SECONDS, program):
                fail(f"no ready file within {READY_SECONDS} s")
            os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
            deadline = time.monotonic() + PAINT_SECONDS
            while True:
                subprocess.run([os.path.join(bin_dir, "screenshot"), out], env=env, check=True, timeout=30)
                try:
                    check_picture(out)
                    break
                except (PictureFault, IndexError) as fault:
                    if time.monotonic() > deadline:
                        fail(f"{fault} (screen picture: {out})")
                # The next picture a moment later, while the program still runs.
                wait_for(lambda: False, 0.2, program)
            print(f"screen picture: {out}")

            # What the end stores must come from this run.
            delete_value(user, frame_key, "FrameRect")
            program.send_signal(signal.SIGTERM)
            try:
                code = program.wait(timeout=EXIT_SECONDS)
            except subprocess.TimeoutExpired:
                fail(f"the program did not end within {EXIT_SECONDS} s of SIGTERM")
            if code != 0:
                fail(f"SIGTERM ended the program with {code}, not 0")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()

        stored = stored_value(user, frame_key, "FrameRect")
        if stored != PLACEMENT["FrameRect"]:
            fail(f"\"FrameRect\" stored at the end is {stored!r}, not the window's {PLACEMENT['FrameRect']}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--lang", default="C.UTF-8")
    parser.add_argument("--inside", action="store_true", help="already on the test's own display")
    args = parser.parse_args()
    if args.inside:
        run_inside(os.path.abspath(args.bin), os.path.abspath(args.out), args.lang)
        print("passed")
        return 0
    command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
               "/usr/bin/python3", os.path.abspath(__file__), "--inside", "--lang", args.lang, "--bin", args.bin,
               "--out", args.out]
    return subprocess.run(command, timeout=300).returncode


if __name__ == "__main__":
    sys.exit(main())
