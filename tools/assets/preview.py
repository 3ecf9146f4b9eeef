#!/usr/bin/python3
"""Draws a built skeleton posed at moments of its animations, to look at (not used by the build).

    /usr/bin/python3 tools/assets/preview.py build/assets/01/dodam -o dodam.png --anim 3 --times 0 0.2 0.4
"""

import argparse
import json
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skeleton import draw_pose  # noqa: E402


def read_atlas(path):
    regions, page = {}, None
    cur = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                page = None
                continue
            if page is None:
                page = Image.open(os.path.join(os.path.dirname(path), line.strip())).convert("RGBA")
                continue
            if not line.startswith(" ") and ":" not in line:
                cur = regions[line] = {"page": page}
            elif cur is not None and line.startswith(" "):
                k, v = line.strip().split(":", 1)
                cur[k] = [x.strip() for x in v.split(",")]
    out = {}
    for name, r in regions.items():
        x, y = map(int, r["xy"])
        w, h = map(int, r["size"])
        out[name] = r["page"].crop((x, y, x + w, y + h))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("skeleton", help="path without extension")
    ap.add_argument("-o", required=True)
    ap.add_argument("--anim", action="append", default=[])
    ap.add_argument("--times", type=float, nargs="*", default=[0])
    ap.add_argument("--size", type=int, nargs=2, default=[300, 340])
    ap.add_argument("--origin", type=int, nargs=2, help="canvas point of the skeleton origin")
    args = ap.parse_args()
    with open(args.skeleton + ".json", encoding="utf-8") as f:
        skel = json.load(f)
    regions = read_atlas(args.skeleton + ".atlas")
    origin = args.origin or (args.size[0] // 2, args.size[1] - 30)
    anims = args.anim or [None]
    cells = [(a, t) for a in anims for t in args.times]
    sheet = Image.new("RGBA", (args.size[0] * len(args.times), args.size[1] * len(anims)), (235, 245, 255, 255))
    for i, (a, t) in enumerate(cells):
        cell = draw_pose(skel, regions, a, t, tuple(args.size), origin)
        x, y = (i % len(args.times)) * args.size[0], (i // len(args.times)) * args.size[1]
        sheet.alpha_composite(cell, (x, y))
        ImageDraw.Draw(sheet).text((x + 4, y + 4), f"{a or 'setup'} t={t}", fill=(0, 0, 0, 255))
    sheet.save(args.o)


if __name__ == "__main__":
    main()
