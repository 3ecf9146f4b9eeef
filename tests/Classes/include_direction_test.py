#!/usr/bin/env python3
"""The game's folders include one another in one direction (the README's map of the code): a
folder of Classes/ includes only itself and the folders after it in ORDER, apart from the ties
in FORCED, which the shared state makes. Screens reach one another through app/Navigation.h,
and the shared state names the screens above it (Util::_currentGame, mainScene) by forward
declaration, so neither needs an include upward."""

import os
import re
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Top first.
ORDER = ["menu", "course", "scene", "popups", "widgets", "net", "app"]

# (including file, folder it includes): why that include goes upward.
FORCED = {
    ("app/Util.h", "net"): "the shared state holds the server's popup and event lists, whose "
    "records (PopupInfo, EventInfo) the server client in net/ defines and fills",
}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def includes(root):
    """(file under Classes/, the include as written, the Classes/ file it names) for every
    include of a Classes/ file that resolves inside Classes/, as the compiler would find it:
    beside the file, then from Classes/, then from the root."""
    classes = os.path.join(root, "Classes")
    for folder, dirs, files in os.walk(classes):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for written in INCLUDE.findall(text):
                for base in (folder, classes, root):
                    target = os.path.normpath(os.path.join(base, written))
                    if os.path.isfile(target):
                        break
                else:
                    continue
                if target.startswith(classes + os.sep):
                    yield (os.path.relpath(path, classes), written, os.path.relpath(target, classes))


def faults(root, order=ORDER, forced=FORCED):
    classes = os.path.join(root, "Classes")
    out = []
    for entry in sorted(os.listdir(classes)):
        if os.path.isdir(os.path.join(classes, entry)):
            if entry not in order:
                out.append(f"Classes/{entry}/ has no place in ORDER")
        elif entry.endswith((".h", ".cpp")):
            out.append(f"Classes/{entry} is in no folder")
    used = set()
    for source, written, target in includes(root):
        src, dst = source.split(os.sep)[0], target.split(os.sep)[0]
        if src == dst or src not in order or dst not in order:
            continue
        if (source, dst) in forced:
            used.add((source, dst))
        elif order.index(dst) < order.index(src):
            out.append(f"{source} includes {written}: {dst}/ is above {src}/")
    for tie in sorted(set(forced) - used):
        out.append(f"FORCED lists {tie[0]} -> {tie[1]}/, which no longer includes it")
    return out


class IncludeDirection(unittest.TestCase):
    def test_the_game_includes_downward_only(self):
        self.assertEqual(faults(ROOT), [])

    def test_an_upward_include_a_new_folder_and_a_stale_exception_are_reported(self):
        files = {
            "app/Util.h": '#include "Classes/net/Record.h"\n',
            "net/Record.h": '#include "Classes/app/Util.h"\n',
            "widgets/Box.h": '#include "Classes/app/Util.h"\n',
            # Upward, written from Classes/ and beside the file.
            "widgets/Box.cpp": '#include "widgets/Box.h"\n#  include "popups/Popup.h"\n',
            "widgets/Gate.cpp": '#include "../popups/Popup.h"\n',
            "popups/Popup.h": '#include "Classes/widgets/Box.h"\n#include "engine/x.h"\n',
            "extra/Thing.h": "",
            "Loose.cpp": "",
        }
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                path = os.path.join(root, "Classes", name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            forced = {("app/Util.h", "net"): "shared", ("app/Gone.h", "widgets"): "stale"}
            self.assertEqual(
                faults(root, ["popups", "widgets", "net", "app"], forced),
                [
                    "Classes/Loose.cpp is in no folder",
                    "Classes/extra/ has no place in ORDER",
                    "widgets/Box.cpp includes popups/Popup.h: popups/ is above widgets/",
                    "widgets/Gate.cpp includes ../popups/Popup.h: popups/ is above widgets/",
                    "FORCED lists app/Gone.h -> widgets/, which no longer includes it",
                ],
            )


if __name__ == "__main__":
    unittest.main(verbosity=2)
