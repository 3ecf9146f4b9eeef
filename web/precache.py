"""Writes the page's service worker: the worker's code (web/page/sw.js) after the list of what it
keeps, which is every file the build put into the page folder (a precompressed twin X.br or
X.gz counts as X, the name the page asks for), each with its size, SHA-256 and type, and the
build's name, a hash of them all. The file is rewritten only when it changes, so an unchanged
build keeps its name and its visitors' copies."""

import argparse
import hashlib
import json
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
}
COMPRESSED = (".br", ".gz")
WORKER = "sw.js"


def page_files(page):
    """(name the page asks for, file holding its bytes) for every file of the folder."""
    names = {}
    for name in sorted(os.listdir(page)):
        path = os.path.join(page, name)
        if name == WORKER or name.startswith(".") or not os.path.isfile(path):
            continue
        base, ext = os.path.splitext(name)
        if base == WORKER:
            continue
        if ext in COMPRESSED:
            names.setdefault(base, None)
        else:
            names[name] = path
    missing = [n for n, p in names.items() if p is None]
    if missing:
        # The worker keeps what the page receives: the plain bytes must be there to be listed.
        raise SystemExit("precache: %s: only a compressed copy in %s" % (", ".join(missing), page))
    return names


def entries(page):
    out = []
    for name, path in page_files(page).items():
        ext = os.path.splitext(name)[1]
        if ext not in TYPES:
            raise SystemExit("precache: %s: no content type for %s files" % (name, ext))
        h = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
        out.append({"url": name, "bytes": os.path.getsize(path), "sha256": h.hexdigest(),
                    "type": TYPES[ext]})
    # The page itself first, then the small files before the large ones: an interrupted
    # download has the most files whole.
    out.sort(key=lambda e: (e["url"] != "index.html", e["bytes"], e["url"]))
    return out


def worker_text(files, template):
    h = hashlib.sha256()
    for e in files:
        h.update(("%s\0%s\n" % (e["url"], e["sha256"])).encode())
    build = h.hexdigest()[:16]
    head = ("// Made by web/precache.py from the page folder: this build's files.\n"
            "const BUILD = %s;\nconst FILES = %s;\n\n" %
            (json.dumps(build), "[\n" + ",\n".join("  " + json.dumps(e) for e in files) + "\n]"))
    return build, head + template


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--page", required=True, help="the page folder")
    parser.add_argument("--template", required=True, help="the worker's code")
    args = parser.parse_args()
    with open(args.template, encoding="utf-8") as f:
        template = f.read()
    files = entries(args.page)
    build, text = worker_text(files, template)
    out = os.path.join(args.page, WORKER)
    try:
        with open(out, encoding="utf-8") as f:
            same = f.read() == text
    except OSError:
        same = False
    if not same:
        tmp = os.path.join(args.page, "." + WORKER + ".tmp")  # a dot file: never listed
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, out)
    # A compressed copy of an earlier worker would be served in its place.
    for stale in (out + ".gz", out + ".br"):
        if os.path.exists(stale) and os.path.getmtime(stale) < os.path.getmtime(out):
            os.remove(stale)
    print("precache: build %s, %d files, %.1f MB" %
          (build, len(files), sum(e["bytes"] for e in files) / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
