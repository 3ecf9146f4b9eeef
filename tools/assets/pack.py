"""Tight rectangle packing, and the two sheet formats: texture-packer plist and the text atlas."""

import math
import plistlib

from PIL import Image


def trim(img):
    """Crops transparent borders; keeps the parity of the source size so offsets stay whole numbers.
    Returns (cropped image, (x, y) of the crop in the source)."""
    bbox = img.getchannel("A").getbbox()
    if not bbox:
        return Image.new("RGBA", (1, 1), (0, 0, 0, 0)), (0, 0)
    x0, y0, x1, y1 = bbox
    if (x1 - x0) % 2 != img.width % 2:
        x1 = x1 + 1 if x1 < img.width else x1
        x0 = x0 - 1 if (x1 - x0) % 2 != img.width % 2 else x0
    if (y1 - y0) % 2 != img.height % 2:
        y1 = y1 + 1 if y1 < img.height else y1
        y0 = y0 - 1 if (y1 - y0) % 2 != img.height % 2 else y0
    return img.crop((x0, y0, x1, y1)), (x0, y0)


def _maxrects(sizes, width):
    """MaxRects, best short side fit, in a strip of the given width. sizes: [(w, h)] already padded.
    Returns positions [(x, y)] and the used height, or None when a rect is wider than the strip."""
    free = [(0, 0, width, 1 << 20)]
    placed = []
    for w, h in sizes:
        if w > width:
            return None
        best = None
        for fx, fy, fw, fh in free:
            if w <= fw and h <= fh:
                score = (fy + h, min(fw - w, fh - h), fx)
                if best is None or score < best[0]:
                    best = (score, fx, fy)
        _, x, y = best
        placed.append((x, y))
        used = (x, y, w, h)
        new_free = []
        for f in free:
            new_free.extend(_split(f, used))
        free = _prune(new_free)
    height = max((y + s[1] for (x, y), s in zip(placed, sizes)), default=0)
    return placed, height


def _split(f, u):
    fx, fy, fw, fh = f
    ux, uy, uw, uh = u
    if ux >= fx + fw or ux + uw <= fx or uy >= fy + fh or uy + uh <= fy:
        return [f]
    out = []
    if ux > fx:
        out.append((fx, fy, ux - fx, fh))
    if ux + uw < fx + fw:
        out.append((ux + uw, fy, fx + fw - ux - uw, fh))
    if uy > fy:
        out.append((fx, fy, fw, uy - fy))
    if uy + uh < fy + fh:
        out.append((fx, uy + uh, fw, fy + fh - uy - uh))
    return out


def _prune(rects):
    rects = sorted(set(rects))
    keep = []
    for i, a in enumerate(rects):
        contained = False
        for j, b in enumerate(rects):
            if i != j and b[0] <= a[0] and b[1] <= a[1] and a[0] + a[2] <= b[0] + b[2] and a[1] + a[3] <= b[1] + b[3]:
                if a != b or j < i:
                    contained = True
                    break
        if not contained:
            keep.append(a)
    return keep


def pack(items, padding=2):
    """items: [(name, image)]. Returns (page size, {name: (x, y)}). Deterministic: the input is
    sorted by size then name, and the narrowest strip that gives the smallest area wins."""
    order = sorted(items, key=lambda it: (-max(it[1].size), -it[1].width * it[1].height, it[0]))
    sizes = [(im.width + padding, im.height + padding) for _, im in order]
    area = sum(w * h for w, h in sizes)
    widest = max((w for w, _ in sizes), default=1)
    best = None
    start = max(widest, int(math.sqrt(area)))
    for k in range(0, 12):
        width = int(start * (1 + k * 0.1)) + 1
        r = _maxrects(sizes, width)
        if r is None:
            continue
        placed, height = r
        used_w = max(x + s[0] for (x, _), s in zip(placed, sizes))
        cand = (used_w * height, used_w, height, placed)
        if best is None or cand[:3] < best[:3]:
            best = cand
    _, used_w, height, placed = best
    positions = {name: (x + padding // 2, y + padding // 2) for (name, _), (x, y) in zip(order, placed)}
    return (used_w, height), positions


def compose(page_size, items, positions):
    page = Image.new("RGBA", page_size, (0, 0, 0, 0))
    for name, img in items:
        page.paste(img, positions[name])
    return page


def _num(v):
    return str(int(v)) if float(v).is_integer() else f"{v:.1f}"


def plist_bytes(texture_name, page_size, frames):
    """frames: {name: (x, y, w, h, src_w, src_h, trim_x, trim_y)} -> format-2 texture-packer plist."""
    out = {}
    for name in sorted(frames):
        x, y, w, h, sw, sh, tx, ty = frames[name]
        ox = tx + w / 2 - sw / 2
        oy = sh / 2 - (ty + h / 2)  # y up
        out[name] = {
            "frame": f"{{{{{x},{y}}},{{{w},{h}}}}}",
            "offset": f"{{{_num(ox)},{_num(oy)}}}",
            "rotated": False,
            "sourceColorRect": f"{{{{{tx},{ty}}},{{{w},{h}}}}}",
            "sourceSize": f"{{{sw},{sh}}}",
        }
    doc = {
        "frames": out,
        "metadata": {
            "format": 2,
            "realTextureFileName": texture_name,
            "size": f"{{{page_size[0]},{page_size[1]}}}",
            "textureFileName": texture_name,
        },
    }
    return plistlib.dumps(doc, fmt=plistlib.FMT_XML, sort_keys=True)


def atlas_text(page_name, page_size, regions):
    """regions: {name: (x, y, w, h)} untrimmed -> libgdx text atlas."""
    lines = ["", page_name, f"size: {page_size[0]},{page_size[1]}", "format: RGBA8888",
             "filter: Linear,Linear", "repeat: none"]
    for name in sorted(regions):
        x, y, w, h = regions[name]
        lines += [name, "  rotate: false", f"  xy: {x}, {y}", f"  size: {w}, {h}", f"  orig: {w}, {h}",
                  "  offset: 0, 0", "  index: -1"]
    return ("\n".join(lines) + "\n").encode()
