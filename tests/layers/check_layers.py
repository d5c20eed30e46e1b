#!/usr/bin/python3
"""Checks that every library under src/ links only the layers below its own,
and that no library below the windows links Qt's widgets: the arrows of the
layering point down. Exits 1, naming each wrong link, when one points up."""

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
    "ui": 4,
    "producer": 5,
    "office": 5,
    "app": 6,
    "cli": 6,
}
WIDGET_LAYERS = {"ui", "producer", "office", "app"}
LINK = re.compile(r"target_link_libraries\(\s*(\S+)(.*?)\)", re.S)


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
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
