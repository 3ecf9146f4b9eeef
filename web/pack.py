"""The page's files as a browser fetches them.

  pack.py assets PAGE_DIR ASSET_DIR PACKAGER FILE...
      packs the asset folder in two: first.data (+ assets-first.js) with the files the game's
      first scene shows (the FILEs, relative to the asset folder; a folder takes what is in it),
      which the page loads before the game starts, and the rest (+ assets-rest.js), which the
      page loads once the first frame is on the canvas. The rest comes in parts of PART_BYTES,
      rest-0.data, rest-1.data, ...: a broken download goes on from the part it broke in.
      assets-first.js ends with what the page needs to know of them (Module.hangulRest: the
      parts with their sizes). Each content is in the folder once already (the builder's
      links.txt, which the engine reads names through, names its copies).
  pack.py compress PAGE_DIR
      writes NAME.br and NAME.gz beside every .data, .js, .wasm, .html and .css of the page
      (brotli and gzip, best compression), which the server sends to a browser that takes
      them; a stale one goes.
"""

import glob
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import uuid

import brotli

COMPRESSED = (".data", ".js", ".wasm", ".html", ".css")
PART_BYTES = 2 * 1024 * 1024
PART_NAME = re.compile(r"rest-\d+\.data$")
PACKAGE_ID = re.compile(r'"package_uuid": "[0-9a-f-]{36}"')


def remove(path):
    for name in (path, path + ".gz", path + ".br"):
        if os.path.exists(name):
            os.remove(name)


def settle_package_id(js_path, data_path):
    """The packer names each package with a fresh random id, so every build would be a new
    version of the page for its service worker; the id is made from the package's bytes
    instead (the loader reads it only for a cache the page does not use)."""
    digest = hashlib.sha256()
    with open(data_path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    package_id = uuid.UUID(bytes=digest.digest()[:16], version=4)
    with open(js_path, encoding="utf-8") as f:
        script = f.read()
    script, found = PACKAGE_ID.subn('"package_uuid": "%s"' % package_id, script)
    if found != 1:
        sys.exit("pack.py: %s: no package id where the packer writes one" % js_path)
    with open(js_path, "w", encoding="utf-8") as f:
        f.write(script)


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
    patterns = [glob.escape(e) for e in excluded]
    patterns += [glob.escape(e) + os.sep + "*" for e in excluded if os.path.isdir(e)]
    first_js = os.path.join(page_dir, "assets-first.js")
    first_data = os.path.join(page_dir, "first.data")
    subprocess.run(run + [first_data, "--preload"] + first_args + ["--js-output=" + first_js],
                   check=True)
    settle_package_id(first_js, first_data)
    # A dot folder: no file of the page. The packer's loader asks the page for the pack by
    # this name (getPreloadedPackage).
    work = os.path.join(page_dir, ".rest")
    os.makedirs(work, exist_ok=True)
    try:
        whole = os.path.join(work, "rest.data")
        rest_js = os.path.join(page_dir, "assets-rest.js")
        subprocess.run(run + [whole, "--preload", asset_dir + "@/assets", "--exclude"] +
                       patterns + ["--js-output=" + rest_js], check=True)
        settle_package_id(rest_js, whole)
        parts = []
        with open(whole, "rb") as f:
            for data in iter(lambda: f.read(PART_BYTES), b""):
                name = "rest-%d.data" % len(parts)
                path = os.path.join(page_dir, name)
                same = False
                if os.path.exists(path) and os.path.getsize(path) == len(data):
                    with open(path, "rb") as old:
                        same = old.read() == data
                if not same:  # an unchanged part keeps its time, so it is not compressed again
                    tmp = os.path.join(work, name)
                    with open(tmp, "wb") as out:
                        out.write(data)
                    os.replace(tmp, path)
                parts.append([name, len(data)])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    kept = {name for name, _ in parts}
    for name in os.listdir(page_dir):
        if PART_NAME.fullmatch(name) and name not in kept:
            remove(os.path.join(page_dir, name))
    rest = {"parts": parts}
    with open(first_js, "a", encoding="utf-8") as f:
        f.write("\nModule.hangulRest = %s;\n" % json.dumps(rest, ensure_ascii=False))
    # What older builds made: the asset folder in one package, or the rest in one file.
    for old in ("hangul.data", "assets.js", "rest.data"):
        remove(os.path.join(page_dir, old))


def compress(page_dir):
    for name in sorted(os.listdir(page_dir)):
        path = os.path.join(page_dir, name)
        if name.endswith((".gz", ".br")):
            if not os.path.exists(path[:-3]):
                os.remove(path)
            continue
        if not name.endswith(COMPRESSED) or not os.path.isfile(path):
            continue
        data = None
        for suffix, squeeze in ((".gz", lambda d: gzip.compress(d, compresslevel=9, mtime=0)),
                                (".br", lambda d: brotli.compress(d, quality=11, lgwin=24))):
            target = path + suffix
            if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(path):
                continue
            if data is None:
                with open(path, "rb") as f:
                    data = f.read()
            # The same input gives the same bytes (gzip's time stamp is 0).
            with open(target + ".tmp", "wb") as f:
                f.write(squeeze(data))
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
