#!/usr/bin/python3
"""The table generator in a build of its own: a clean build runs it once, a
second build does nothing, and a changed data file generates the tables
again, with the change in them.

    TablesRebuildTest.py <Glyphbase source folder> <scratch folder>
"""

import os
import shutil
import subprocess
import sys

DESCRIPTION = "Generating the Glyphbase tables"


def build(folder):
    result = subprocess.run(["ninja", "-C", folder], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("build failed:\n" + result.stdout + result.stderr)
    return result.stdout


def expect(condition, message, output):
    if not condition:
        sys.exit(message + "\n--- build output ---\n" + output)


def main():
    source, scratch = (os.path.abspath(a) for a in sys.argv[1:3])
    shutil.rmtree(scratch, ignore_errors=True)
    data = os.path.join(scratch, "Data")
    shutil.copytree(os.path.join(source, "Data"), data)
    project = os.path.join(scratch, "project")
    os.makedirs(project)
    with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\n"
                "project(GlyphbaseTablesProbe LANGUAGES NONE)\n"
                "include(%s/Generator/GlyphbaseTables.cmake)\n"
                "glyphbase_tables(OUT_DIR ${CMAKE_BINARY_DIR}/Generated DATA_DIR %s OUTPUTS outputs)\n"
                "add_custom_target(Tables ALL DEPENDS ${outputs})\n" % (source, data))
    folder = os.path.join(scratch, "build")
    subprocess.run(["cmake", "-S", project, "-B", folder, "-G", "Ninja"], check=True, capture_output=True)

    output = build(folder)
    expect(output.count(DESCRIPTION) == 1, "a clean build must run the generator once", output)
    output = build(folder)
    expect("no work to do" in output, "a second build must do nothing", output)

    # A changed range of a script.
    scripts = os.path.join(data, "UnicodeScripts.txt")
    with open(scripts, encoding="utf-8") as f:
        text = f.read()
    expect("U+4E00-U+9FFF" in text, "the data file lost the range the test changes", text)
    with open(scripts, "w", encoding="utf-8") as f:
        f.write(text.replace("U+4E00-U+9FFF", "U+4E00-U+9FA5"))
    output = build(folder)
    expect(output.count(DESCRIPTION) == 1, "a changed data file must run the generator again", output)
    with open(os.path.join(folder, "Generated", "UnicodeScriptData.cpp"), encoding="utf-8") as f:
        expect("0x4E00, 0x9FA5" in f.read(), "the generated table must hold the changed range", output)
    output = build(folder)
    expect("no work to do" in output, "a build after the regeneration must do nothing", output)
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
