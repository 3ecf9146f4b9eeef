#!/usr/bin/python3
"""The page's packs are the same bytes when the asset folder is: packing an unchanged folder
again must not make a new version of the page for the service worker (whose build name is a
hash of every file), and a changed file must."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGER = "/usr/share/emscripten/tools/file_packager.py"


def pack(asset_dir, page_dir):
    os.makedirs(page_dir, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(ROOT, "web", "pack.py"), "assets", page_dir,
                    asset_dir, PACKAGER, "app", "splash.png"], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    if not os.path.exists(PACKAGER):
        print("skipped: no %s" % PACKAGER)
        return 77
    work = tempfile.mkdtemp(prefix="pack-test-")
    try:
        assets = os.path.join(work, "assets")
        os.makedirs(os.path.join(assets, "app"))
        os.makedirs(os.path.join(assets, "game"))
        for name, data in [("app/settings.json", b"{}"), ("splash.png", b"\x89PNG splash"),
                           ("game/a.txt", b"a" * 5000), ("game/b.txt", b"b" * 7000)]:
            with open(os.path.join(assets, name), "wb") as f:
                f.write(data)
        # The packer writes the page folder's path into the scripts: one folder, packed again.
        again = os.path.join(work, "page")
        first = os.path.join(work, "first")
        pack(assets, again)
        shutil.copytree(again, first)
        pack(assets, again)
        failures = []
        names = sorted(os.listdir(first))
        if names != sorted(os.listdir(again)):
            failures.append("the two packs hold other files: %s / %s"
                            % (names, sorted(os.listdir(again))))
        _, differ, _ = filecmp.cmpfiles(first, again, names, shallow=False)
        if differ:
            failures.append("packed twice from the same folder, these differ: %s" % differ)
        with open(os.path.join(assets, "game", "b.txt"), "wb") as f:
            f.write(b"c" * 7000)
        pack(assets, again)
        if filecmp.cmp(os.path.join(first, "assets-rest.js"),
                       os.path.join(again, "assets-rest.js"), shallow=False):
            failures.append("a changed file left the rest's script as it was")
        for failure in failures:
            print("FAIL: " + failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
