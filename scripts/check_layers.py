#!/usr/bin/env python3
"""Checks the include rules of Tavi's source tree.

Layers, each including only those below it (a ui/ folder belongs to its folder's layer):
  platform  <  core  <  controls, network, webcam, filters, publish, chat, conference,
                        update, admin  <  app
Further rules:
  - a file outside a ui/ folder includes no Qt Widgets header and no header from a ui/
    folder (the logic library is built and tested without widgets);
  - the media engine (platform/media) includes nothing of ours outside platform/media
    and no Qt module but Qt Core;
  - the subsystem folders include each other without cycles.

usage: check_layers.py SRC_DIR QT_WIDGETS_INCLUDE_DIR
       check_layers.py --selftest QT_WIDGETS_INCLUDE_DIR
Prints one line per violation and exits 1 when there is any. The self-test builds small
trees with one wrong include each and checks that every one is found.
"""
import os
import re
import sys

RANK = {"platform": 0, "core": 1, "app": 3}
SUBSYSTEMS = ["controls", "network", "webcam", "filters", "publish", "chat", "conference",
              "update", "admin"]
for s in SUBSYSTEMS:
    RANK[s] = 2

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def qt_module_of(header, widget_headers):
    """The Qt module an include names ("QtWidgets/QLabel" or "QLabel"), or None."""
    if "/" in header:
        first = header.split("/", 1)[0]
        return first if first.startswith("Qt") else None
    if header in widget_headers:
        return "QtWidgets"
    if re.fullmatch(r"Q[A-Z]\w*", header):
        return "Qt?"
    return None


def check(src, widgets_dir):
    widget_headers = set(os.listdir(widgets_dir)) if os.path.isdir(widgets_dir) else set()
    gui_dir = os.path.join(os.path.dirname(widgets_dir), "QtGui")
    gui_headers = set(os.listdir(gui_dir)) if os.path.isdir(gui_dir) else set()
    problems = []
    edges = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            parts = rel.split(os.sep)
            folder = parts[0]
            if folder not in RANK:
                continue
            # The program's composition root (app/) uses windows and widgets freely.
            in_ui = "ui" in parts[:-1] or folder == "app"
            in_media = rel.startswith("platform" + os.sep + "media" + os.sep)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for kind, header in INCLUDE.findall(text):
                where = f"{rel}: #include " + (f"<{header}>" if kind == "<" else f'"{header}"')
                if kind == "<":
                    module = qt_module_of(header, widget_headers)
                    if module == "QtWidgets" and not in_ui:
                        problems.append(f"{where}: Qt Widgets outside a ui/ folder")
                    if in_media and module not in (None, "QtCore", "Qt?"):
                        problems.append(f"{where}: the media engine uses Qt Core only")
                    if in_media and module == "Qt?" and (header in gui_headers or
                                                         header in widget_headers):
                        problems.append(f"{where}: the media engine uses Qt Core only")
                    continue
                target = header.split("/")[0]
                if target not in RANK:
                    continue  # a generated header ("version.h") or a test's own
                if RANK[target] > RANK[folder]:
                    problems.append(f"{where}: {folder} is below {target}")
                if "/ui/" in header and not in_ui:
                    problems.append(f"{where}: a window header outside a ui/ folder")
                if in_media and not header.startswith("platform/media/"):
                    problems.append(f"{where}: the media engine includes nothing of ours")
                if target != folder and RANK[target] == 2 and RANK[folder] == 2:
                    edges.setdefault(folder, set()).add(target)

    # Cycles between subsystem folders (depth-first search).
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(edges.get(n, ())):
            if state.get(m) == 1:
                cycle = stack[stack.index(m):] + [m]
                problems.append("include cycle between folders: " + " -> ".join(cycle))
            elif m not in state:
                visit(m)
        stack.pop()
        state[n] = 2

    for n in sorted(edges):
        if n not in state:
            visit(n)

    return problems


SELFTEST_CASES = [
    # (files of the tree, text that must be reported; None: nothing may be reported)
    ({"core/a.cpp": '#include "admin/b.h"\n', "admin/b.h": ""}, "core is below admin"),
    ({"platform/a.cpp": '#include "core/b.h"\n', "core/b.h": ""}, "platform is below core"),
    ({"webcam/a.cpp": "#include <QLabel>\n"}, "Qt Widgets outside a ui/ folder"),
    ({"webcam/a.cpp": "#include <QtWidgets/QWidget>\n"}, "Qt Widgets outside a ui/ folder"),
    ({"webcam/a.cpp": '#include "admin/ui/w.h"\n', "admin/ui/w.h": ""},
     "a window header outside a ui/ folder"),
    ({"platform/media/a.cpp": '#include "platform/b.h"\n', "platform/b.h": ""},
     "the media engine includes nothing of ours"),
    ({"platform/media/a.cpp": "#include <QImage>\n"}, "the media engine uses Qt Core only"),
    ({"webcam/a.cpp": '#include "publish/b.h"\n', "publish/b.h": '#include "webcam/c.h"\n',
      "webcam/c.h": ""}, "include cycle between folders"),
    ({"app/a.cpp": '#include "admin/ui/w.h"\n#include <QLabel>\n', "admin/ui/w.h":
      '#include "core/b.h"\n#include <QLabel>\n', "core/b.h": '#include "platform/c.h"\n',
      "platform/c.h": "#include <QString>\n", "platform/media/d.h": "#include <QObject>\n"},
     None),
]


def selftest(widgets_dir):
    import tempfile
    failures = 0
    for files, expected in SELFTEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            problems = check(root, widgets_dir)
            found = any(expected in p for p in problems) if expected else not problems
            if not found:
                failures += 1
                print(f"self-test failed: {sorted(files)} expected {expected!r}, got {problems}")
    print(f"layers self-test: {len(SELFTEST_CASES) - failures} of {len(SELFTEST_CASES)} cases")
    return 1 if failures else 0


def main():
    if sys.argv[1] == "--selftest":
        return selftest(sys.argv[2])
    problems = check(sys.argv[1], sys.argv[2])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layering problem(s)")
        return 1
    print("layers: no problems")
    return 0


if __name__ == "__main__":
    sys.exit(main())
