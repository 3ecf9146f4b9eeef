"""The page's files as a browser fetches them.

  pack.py assets PAGE_DIR ASSET_DIR PACKAGER FILE...
      packs the asset folder in two: first.data (+ assets-first.js) with the files the game's
      first scene shows (the FILEs, relative to the asset folder; a folder takes what is in it),
      which the page loads before the game starts, and rest.data (+ assets-rest.js) with
      everything else, which the page loads once the first frame is on the canvas.
  pack.py compress PAGE_DIR
      writes NAME.gz beside every .data, .js, .wasm, .html and .css of the page (gzip, best
      compression), which the server sends to a browser that accepts gzip; a stale one goes.
"""

import gzip
import os
import subprocess
import sys

COMPRESSED = (".data", ".js", ".wasm", ".html", ".css")


def pack(page_dir, asset_dir, packager, first):
    asset_dir = os.path.abspath(asset_dir)
    missing = [f for f in first if not os.path.exists(os.path.join(asset_dir, f))]
    if missing:
        sys.exit("pack.py: the first scene's %s is not in %s" % (", ".join(missing), asset_dir))
    run = [sys.executable, packager]
    first_args = []
    excluded = []
    for f in first:
        source = os.path.join(asset_dir, f)
        first_args.append("%s@/assets/%s" % (source, f))
        excluded.append(source)
        if os.path.isdir(source):
            excluded.append(os.path.join(source, "*"))
    subprocess.run(run + [os.path.join(page_dir, "first.data"), "--preload"] + first_args +
                   ["--js-output=" + os.path.join(page_dir, "assets-first.js")], check=True)
    subprocess.run(run + [os.path.join(page_dir, "rest.data"),
                          "--preload", asset_dir + "@/assets", "--exclude"] + excluded +
                   ["--js-output=" + os.path.join(page_dir, "assets-rest.js")], check=True)
    # The packer's names for what an older build made in one package.
    for old in ("hangul.data", "assets.js"):
        for name in (old, old + ".gz"):
            path = os.path.join(page_dir, name)
            if os.path.exists(path):
                os.remove(path)


def compress(page_dir):
    for name in sorted(os.listdir(page_dir)):
        path = os.path.join(page_dir, name)
        if name.endswith(".gz"):
            if not os.path.exists(path[:-3]):
                os.remove(path)
            continue
        if not name.endswith(COMPRESSED) or not os.path.isfile(path):
            continue
        target = path + ".gz"
        if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        # mtime 0: the same input gives the same bytes.
        packed = gzip.compress(data, compresslevel=9, mtime=0)
        with open(target + ".tmp", "wb") as f:
            f.write(packed)
        os.replace(target + ".tmp", target)


def main(argv):
    if len(argv) >= 5 and argv[1] == "assets":
        pack(argv[2], argv[3], argv[4], argv[5:])
    elif len(argv) == 3 and argv[1] == "compress":
        compress(argv[2])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
