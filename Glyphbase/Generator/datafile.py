"""Reading the files of the data folder: lines that are neither blank nor
comments ("#" first), optionally under "[Section]" headings."""

import os


def lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.strip() and not line.lstrip().startswith("#"):
                yield line


def sections(path):
    """{section name: its lines}; lines before the first heading are under ""."""
    result = {"": []}
    current = result[""]
    for line in lines(path):
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            current = result.setdefault(stripped[1:-1], [])
        else:
            current.append(stripped)
    return result


def path(data, name):
    return os.path.join(data, name)
