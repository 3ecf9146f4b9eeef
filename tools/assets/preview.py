#!/usr/bin/python3
"""Draws a built skeleton posed at moments of its animations, to look at (not used by the build).

    /usr/bin/python3 tools/assets/preview.py build/assets/01/dodam -o dodam.png --anim 3 --times 0 0.2 0.4
"""

import argparse
import json
import math
import os

from PIL import Image, ImageDraw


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


def sample(keys, t, fields, defaults):
    if not keys or t < keys[0]["time"]:
        return None
    prev = keys[0]
    for k in keys[1:]:
        if k["time"] > t:
            span = k["time"] - prev["time"]
            a = (t - prev["time"]) / span if span > 0 else 0
            return [prev.get(f, d) + (k.get(f, d) - prev.get(f, d)) * a for f, d in zip(fields, defaults)]
        prev = k
    return [prev.get(f, d) for f, d in zip(fields, defaults)]


def pose(skel, anim, t):
    bones = {}
    a = skel["animations"].get(anim, {}) if anim else {}
    for b in skel["bones"]:
        x, y, r = b.get("x", 0), b.get("y", 0), b.get("rotation", 0)
        sx, sy = b.get("scaleX", 1), b.get("scaleY", 1)
        tl = a.get("bones", {}).get(b["name"], {})
        v = sample(tl.get("rotate"), t, ["angle"], [0])
        r += v[0] if v else 0
        v = sample(tl.get("translate"), t, ["x", "y"], [0, 0])
        if v:
            x, y = x + v[0], y + v[1]
        v = sample(tl.get("scale"), t, ["x", "y"], [1, 1])
        if v:
            sx, sy = sx * v[0], sy * v[1]
        c, s = math.cos(math.radians(r)), math.sin(math.radians(r))
        local = (c * sx, -s * sy, s * sx, c * sy, x, y)
        if "parent" in b:
            pa, pb, pc, pd, px, py = bones[b["parent"]]
            la, lb, lc, ld, lx, ly = local
            bones[b["name"]] = (pa * la + pb * lc, pa * lb + pb * ld, pc * la + pd * lc, pc * lb + pd * ld,
                                pa * lx + pb * ly + px, pc * lx + pd * ly + py)
        else:
            bones[b["name"]] = local
    return bones, a


def draw_pose(skel, regions, anim, t, size, origin):
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    bones, a = pose(skel, anim, t)
    atts = skel["skins"][0]["attachments"]
    for slot in skel["slots"]:
        name = slot.get("attachment")
        keys = a.get("slots", {}).get(slot["name"], {}).get("attachment", [])
        for k in keys:
            if k["time"] <= t:
                name = k["name"]
        if not name:
            continue
        att = atts[slot["name"]][name]
        reg = regions[att.get("path", name)]
        ba, bb, bc, bd, bx, by = bones[slot["bone"]]
        r = math.radians(att.get("rotation", 0))
        w, h = att["width"], att["height"]
        # attachment space (region pixels, centred) -> world
        ca, sa = math.cos(r), math.sin(r)
        ax, ay = att.get("x", 0), att.get("y", 0)
        m = (ba * ca + bb * sa, -ba * sa + bb * ca, bc * ca + bd * sa, -bc * sa + bd * ca)
        ox, oy = ba * ax + bb * ay + bx, bc * ax + bd * ay + by
        kx, ky = w / reg.width, h / reg.height
        # canvas (u, v) -> world (u - X, Y - v) -> local -> region pixel
        det = m[0] * m[3] - m[1] * m[2]
        ia, ib, ic, id_ = m[3] / det, -m[1] / det, -m[2] / det, m[0] / det
        X, Y = origin

        def coeffs():
            # lx = ia*(u - X - ox) + ib*(Y - v - oy); px = lx/kx + reg.w/2 ; py = reg.h/2 - ly/ky
            a1, b1, c1 = ia / kx, -ib / kx, (ia * (-X - ox) + ib * (Y - oy)) / kx + reg.width / 2
            a2, b2, c2 = -ic / ky, id_ / ky, reg.height / 2 - (ic * (-X - ox) + id_ * (Y - oy)) / ky
            return (a1, b1, c1, a2, b2, c2)

        layer = reg.transform(size, Image.AFFINE, coeffs(), resample=Image.BILINEAR)
        img.alpha_composite(layer)
    return img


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
