#!/usr/bin/python3
"""Checks that every library under src/ links and includes only its own folder
and the layers below it, and that no library below the windows links Qt's
widgets: the arrows of the layering point down. Exits 1, naming each wrong link
or include, when one points up."""

import pathlib
import re
import sys

# Each folder's layer; a library may link libraries of lower layers only.
LAYERS = {
    "core": 0,
    "data": 1,
    "rating": 2,
    "reference": 2,
    "exchange": 2,
    "print": 3,
    "services": 4,
    "dataview": 4,
    "shell": 4,
    "producer": 5,
    "office": 5,
    "app": 6,
    "cli": 6,
}
WIDGET_LAYERS = {"dataview", "shell", "producer", "office", "app"}
LINK = re.compile(r"target_link_libraries\(\s*(\S+)(.*?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def wrong_includes(source: pathlib.Path, folder: str) -> list:
    """Each project include names its folder; it must be this one or a lower layer."""
    wrong = []
    for path in sorted((source / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for name in INCLUDE.findall(path.read_text()):
            used = name.split("/")[0] if "/" in name else None
            where = path.relative_to(source)
            if used is None:
                wrong.append(f"{where}: includes \"{name}\" without naming its folder")
            elif used not in LAYERS:
                wrong.append(f"{where}: includes \"{name}\", which is in no layer")
            elif used != folder and LAYERS[used] >= LAYERS[folder]:
                wrong.append(f"{where}: includes {name}, which is not below {folder}")
    return wrong


def main(source: pathlib.Path) -> int:
    owner = {}
    links = {}
    for folder in LAYERS:
        cmake = source / folder / "CMakeLists.txt"
        if not cmake.exists():
            print(f"{cmake}: missing; the layer table names the folder {folder}")
            return 1
        text = cmake.read_text()
        for target in re.findall(r"add_(?:library|executable)\(\s*([\w-]+)", text):
            owner[target] = folder
        for target, items in LINK.findall(text):
            links.setdefault(target, []).extend(items.split())
    wrong = []
    for target, items in links.items():
        folder = owner.get(target)
        if folder is None:
            continue
        for item in items:
            if item == "Qt6::Widgets" and folder not in WIDGET_LAYERS:
                wrong.append(f"{folder}/{target} links Qt6::Widgets; only {sorted(WIDGET_LAYERS)} may")
            used = owner.get(item)
            if used and used != folder and LAYERS[used] >= LAYERS[folder]:
                wrong.append(f"{folder}/{target} links {used}/{item}, which is not below it")
    for folder in LAYERS:
        wrong.extend(wrong_includes(source, folder))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
