#!/usr/bin/env python3
"""The layers, checked on every include line of analysis/, cli/ and ui/.

    check-layers.py SOURCE_DIR    prints which folder includes which, fails on each crossing
    check-layers.py --self-test   runs the check on a small tree that holds every kind of crossing

A project include is found the way the compiler finds it: in the including file's folder, then
in analysis/ (the only include root of the libraries), then in resources/ (the window's icon).
Inside analysis/ an include names its folder ("input/FileLayer.h"), so that a crossing shows in the
line that makes it. An include in angle brackets starting with Q is Qt; any other is the system's.
"""

import os
import re
import sys
import tempfile

CORE, INPUT, COMPARE, REPORT, RUN, DIAGNOSIS, METADATA = (
    "analysis/" + name for name in ("core", "input", "compare", "report", "run", "diagnosis", "metadata"))
# The input layer's folders: the file layer and the RIFF forms, which the window program links,
# and the other forms, which only velmaris-cli links.
RIFF, DECODED, FLAC, WAVPACK, SNDFILE, TAGS, FORMS = (
    INPUT + "/" + name for name in ("riff", "decoded", "flac", "wavpack", "sndfile", "tags", "forms"))
QT = "Qt"
RESOURCES = "resources"

READINGS = {INPUT, RIFF}
# Which folders each folder may include besides its own; the system's headers are open to all.
ALLOWED = {
    CORE: set(),
    INPUT: {CORE, RIFF},
    RIFF: {CORE, INPUT},
    DECODED: {CORE} | READINGS,
    FLAC: {CORE, DECODED, METADATA} | READINGS,
    WAVPACK: {CORE, DECODED, METADATA} | READINGS,
    SNDFILE: {CORE, DECODED, METADATA} | READINGS,
    TAGS: {CORE, DECODED, METADATA} | READINGS,
    FORMS: {CORE, DECODED, FLAC, WAVPACK, SNDFILE, TAGS, METADATA} | READINGS,
    COMPARE: {CORE} | READINGS,
    REPORT: {CORE, COMPARE} | READINGS,
    RUN: {CORE, COMPARE, REPORT} | READINGS,
    DIAGNOSIS: {CORE, COMPARE} | READINGS,
    # What a file carries besides its samples; the forms' readers hand theirs in its fields.
    METADATA: {CORE} | READINGS,
    "ui": {CORE, COMPARE, REPORT, RUN, QT, RESOURCES} | READINGS,
    "cli": {CORE, COMPARE, REPORT, RUN, DIAGNOSIS, METADATA, DECODED, FLAC, WAVPACK, SNDFILE, TAGS, FORMS} | READINGS,
}
CHECKED_ROOTS = ("analysis", "cli", "ui")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Crossings that their moves have not yet removed, as (file, include). The check fails on one
# that no longer occurs, so that each goes in the change that removes it.
PENDING = set()


def folder_of(path):
    """The folder of a source file, relative to the source root, as the table names it."""
    parts = path.split("/")
    if parts[0] != "analysis":
        return parts[0]
    # A form's folder inside the input layer counts on its own; a file of input/ itself is input.
    return "/".join(parts[:3]) if parts[1] == "input" and len(parts) > 3 else "/".join(parts[:2])


def target_of(root, source, kind, name):
    """What an include names: a folder of the project, Qt, or None for the system's headers.
    Also says whether a project header was found only beside the including file."""
    if kind == "<" and (name.startswith("Q") or name.startswith("qt")):
        return QT, False
    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
    if os.path.isfile(os.path.join(root, beside)) and kind == '"':
        return folder_of(beside), True
    for base in ("analysis", RESOURCES):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return (folder_of(candidate) if base == "analysis" else RESOURCES), False
    return (None, False) if kind == "<" else ("?", False)


def sources(root):
    for top in CHECKED_ROOTS:
        for directory, folders, files in os.walk(os.path.join(root, top)):
            folders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def check(root, pending=frozenset()):
    """Returns the table {folder: {included folder: include lines}} and the crossings found."""
    table = {folder: {} for folder in ALLOWED}
    crossings = []
    pending_seen = set()
    for source in sources(root):
        folder = folder_of(source)
        allowed = ALLOWED.get(folder)
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                target, only_beside = target_of(root, source, kind, name)
                where = "%s:%d: #include %s%s%s" % (source, number, kind, name, '"' if kind == '"' else ">")
                if target is None:
                    continue
                if target == "?":
                    crossings.append(where + ": names no file of the project")
                    continue
                if allowed is None:
                    crossings.append(where + ": %s is a folder the layers do not list" % folder)
                    continue
                if target == folder:
                    if only_beside and folder.startswith("analysis/"):
                        crossings.append(where + ": name its folder, as in \"%s/%s\"" % (folder[9:], name))
                    continue
                counts = table[folder]
                counts[target] = counts.get(target, 0) + 1
                if target in allowed:
                    continue
                if (source, name) in pending:
                    pending_seen.add((source, name))
                    continue
                crossings.append(where + ": %s may include %s" % (folder, allowed_text(folder)))
    for source, name in sorted(pending - pending_seen):
        crossings.append("%s: no longer includes %s: take it off the pending crossings" % (source, name))
    return table, crossings


def allowed_text(folder):
    names = sorted(ALLOWED[folder], key=rank)
    return ", ".join(names) if names else "the standard library only"


ORDER = [CORE, INPUT, RIFF, METADATA, DECODED, FLAC, WAVPACK, SNDFILE, TAGS, FORMS, COMPARE, REPORT, RUN, DIAGNOSIS,
         "ui", "cli", RESOURCES, QT]


def rank(folder):
    return ORDER.index(folder) if folder in ORDER else len(ORDER)


def table_text(table):
    lines = ["Include lines from each folder into the others (its own not counted):"]
    for folder in ORDER[:-2]:
        counts = table[folder]
        text = ", ".join("%s %d" % (t, counts[t]) for t in sorted(counts, key=rank)) if counts else "(none)"
        lines.append("  %-24s -> %s" % (folder, text))
    if PENDING:
        lines.append("Pending crossings, each to be removed by its move:")
        lines.extend("  %s -> %s" % pending for pending in sorted(PENDING))
    return "\n".join(lines)


def self_test():
    """A tree with one crossing of each kind, beside includes of each kind that are allowed."""
    files = {
        "analysis/core/Record.h": "#include <cstdint>\n",
        "analysis/core/Clock.h": '#include "core/Record.h"\n#include "input/Layer.h"\n#include <QString>\n',
        "analysis/input/Layer.h": '#include "core/Record.h"\n#include "report/Lines.h"\n',
        "analysis/input/Layer.cpp": '#include "input/Layer.h"\n#include "Layer.h"\n',
        "analysis/input/riff/Chunks.h": '#include "input/Layer.h"\n#include "input/flac/Frames.h"\n',
        "analysis/input/flac/Frames.h": '#include "input/riff/Chunks.h"\n#include "input/Layer.h"\n',
        "analysis/compare/Data.h": '  #  include "input/Layer.h"\n#include "missing/Gone.h"\n',
        "analysis/report/Lines.h": '#include "compare/Data.h"\n#include "diagnosis/Finding.h"\n',
        "analysis/run/Steps.h": '#include "report/Lines.h"\n#include "input/flac/Frames.h"\n',
        "analysis/diagnosis/Finding.h": '#include "compare/Data.h"\n#include "report/Lines.h"\n',
        "ui/Window.cpp": '#include "Window.h"\n#include <QWidget>\n#include "run/Steps.h"\n'
                         '#include "diagnosis/Finding.h"\n#include "icon.xpm"\n#include "input/flac/Frames.h"\n',
        "ui/Window.h": "",
        "resources/icon.xpm": "",
        "cli/Main.cpp": '#include "diagnosis/Finding.h"\n#include <QCoreApplication>\n#include "input/flac/Frames.h"\n',
    }
    may = {folder: "%s may include %s" % (folder, allowed_text(folder)) for folder in ALLOWED}
    expected = [
        'analysis/core/Clock.h:2: #include "input/Layer.h": ' + may[CORE],
        "analysis/core/Clock.h:3: #include <QString>: " + may[CORE],
        'analysis/input/Layer.h:2: #include "report/Lines.h": ' + may[INPUT],
        'analysis/input/Layer.cpp:2: #include "Layer.h": name its folder, as in "input/Layer.h"',
        'analysis/input/riff/Chunks.h:2: #include "input/flac/Frames.h": ' + may[RIFF],
        'analysis/compare/Data.h:2: #include "missing/Gone.h": names no file of the project',
        'analysis/report/Lines.h:2: #include "diagnosis/Finding.h": ' + may[REPORT],
        'analysis/run/Steps.h:2: #include "input/flac/Frames.h": ' + may[RUN],
        'analysis/diagnosis/Finding.h:2: #include "report/Lines.h": ' + may[DIAGNOSIS],
        'ui/Window.cpp:4: #include "diagnosis/Finding.h": ' + may["ui"],
        'ui/Window.cpp:6: #include "input/flac/Frames.h": ' + may["ui"],
        "cli/Main.cpp:2: #include <QCoreApplication>: " + may["cli"],
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        table, crossings = check(root)
    failed = False
    for line in sorted(set(expected) - set(crossings)):
        print("self-test: missed " + line)
        failed = True
    for line in sorted(set(crossings) - set(expected)):
        print("self-test: found what was not planted: " + line)
        failed = True
    planted = {COMPARE: {INPUT: 1}, "ui": {RUN: 1, DIAGNOSIS: 1, QT: 1, RESOURCES: 1, FLAC: 1}}
    for folder, counts in planted.items():
        if table[folder] != counts:
            print("self-test: %s counted %s, planted %s" % (folder, table[folder], counts))
            failed = True
    if failed:
        return 1
    print("self-test: the %d planted crossings found, and nothing else" % len(expected))
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    table, crossings = check(argv[1], PENDING)
    print(table_text(table))
    if crossings:
        print("%d include(s) against the layers:" % len(crossings))
        for crossing in crossings:
            print("  " + crossing)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
