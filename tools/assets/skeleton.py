"""Skeletons (JSON 3.8 subset of engine/skeleton/FORMAT.md + libgdx atlas + PNG): the five
characters from one recipe, and prop skeletons made of picture parts with simple motions."""

import json
import math
import os

from PIL import Image

import draw
import pack
from images import encode_image
from recipes import Where, get, get_numbers, load_characters

# Bezier handles of the key curves (cx1, cy1, cx2, cy2).
EASE = (0.42, 0.0, 0.58, 1.0)
EASE_OUT = (0.25, 0.7, 0.5, 1.0)
EASE_IN = (0.5, 0.0, 0.75, 0.3)
LINEAR = None

BONES = ["root", "body", "head", "ear_l", "ear_r", "arm_l", "arm_r", "leg_l", "leg_r", "tail"]
ANIMATIONS = ("1", "2", "3", "4")
EXPRESSIONS = ("open", "blink", "cry", "joy")
HEADS = {"open": "head", "blink": "head_blink", "cry": "head_cry", "joy": "head_joy"}


def _r(v):
    """Numbers in the JSON: at most 3 decimals, whole numbers as integers (stable bytes)."""
    v = round(float(v), 3)
    return int(v) if v.is_integer() else v


def _key(t, curve, **values):
    k = {"time": _r(t)}
    for name, v in values.items():
        k[name] = _r(v)
    if curve is not None:
        k["curve"], k["c2"], k["c3"], k["c4"] = curve
    return k


def rotate_keys(pairs, curve=EASE):
    return [_key(t, curve if i < len(pairs) - 1 else None, angle=a) for i, (t, a) in enumerate(pairs)]


def translate_keys(triples, curves=None, curve=EASE):
    out = []
    for i, (t, x, y) in enumerate(triples):
        c = (curves[i] if curves else curve) if i < len(triples) - 1 else None
        out.append(_key(t, c, x=x, y=y))
    return out


def scale_keys(triples, curve=EASE):
    return [_key(t, curve if i < len(triples) - 1 else None, x=x, y=y) for i, (t, x, y) in enumerate(triples)]


# -- the page: pictures packed into one atlas

def write_files(job, res, skel, pictures, size=None):
    """pictures: [(region name, image)] -> json + atlas + png for the job's `out`."""
    items = sorted(pictures, key=lambda p: p[0])
    page_size, pos = pack.pack(items, padding=2)
    page = pack.compose(page_size, items, pos)
    png = os.path.basename(job.out) + ".png"
    regions = {n: (pos[n][0], pos[n][1], im.width, im.height) for n, im in items}
    res.files[job.out + ".png"] = encode_image(page, job.out + ".png", job.where)
    res.files[job.out + ".atlas"] = pack.atlas_text(png, page_size, regions)
    # Without indentation: half the bytes, the same values.
    res.files[job.out + ".json"] = (json.dumps(skel, ensure_ascii=False, separators=(",", ":")) + "\n").encode()
    res.pictures.append(job.out + ".png")


def check(skel, regions, where):
    """The file references only bones, slots and regions that exist (what the runtime insists on)."""
    bones = set()
    for b in skel["bones"]:
        if "parent" in b and b["parent"] not in bones:
            where.fail(f"parts.{b['name']}.parent", f"no earlier part named {b['parent']!r}")
        if b["name"] in bones:
            where.fail(f"parts.{b['name']}", "name used twice")
        bones.add(b["name"])
    slots = {s["name"] for s in skel["slots"]}
    for s in skel["slots"]:
        if s["bone"] not in bones:
            where.fail(f"slots.{s['name']}", f"no bone {s['bone']!r}")
    for slot, atts in skel["skins"][0]["attachments"].items():
        for name, a in atts.items():
            if a.get("path", name) not in regions:
                where.fail(f"skins.{slot}.{name}", "no such region")
    for an, anim in skel["animations"].items():
        for b in anim.get("bones", {}):
            if b not in bones:
                where.fail(f"animations.{an}.{b}", "no such part")
        for s, tl in anim.get("slots", {}).items():
            if s not in slots:
                where.fail(f"animations.{an}.{s}", "no such slot")
            for k in tl.get("attachment", []):
                if k["name"] is not None and k["name"] not in skel["skins"][0]["attachments"].get(s, {}):
                    where.fail(f"animations.{an}.{s}", f"no attachment {k['name']!r}")


def build(job, res):
    e = job.entry
    if "character" in e:
        build_character(job, res)
    elif "parts" in e:
        build_props(job, res)
    else:
        job.where.fail("character", "a skeleton needs `character` or `parts`")


# -- characters

def _c(hexstr, alpha=None):
    return hexstr if alpha is None else hexstr[:7] + alpha


class Look:
    """Drawing of one character's parts; every length goes through k (the recipe's scale)."""

    def __init__(self, ch, k):
        self.fur, self.dark, self.belly, self.cheek = ch["fur"], ch["dark"], ch["belly"], ch["cheek"]
        self.animal = ch.get("animal", "bear")
        self.k = k

    def n(self, v):
        return v * self.k

    def pts(self, ps):
        return [[self.n(x), self.n(y)] for x, y in ps]

    def size(self, w, h):
        return [max(1, int(round(self.n(w)))), max(1, int(round(self.n(h))))]

    def outline_w(self):
        return max(1.5, self.n(5))

    def ell(self, cx, cy, rx, ry, fill, outline=True, **kw):
        d = {"type": "ellipse", "center": [self.n(cx), self.n(cy)], "r": [self.n(rx), self.n(ry)], "fill": fill}
        if outline:
            d.update(outline=self.dark, width=self.outline_w())
        d.update(kw)
        return d

    def line(self, ps, color, width):
        return {"type": "line", "points": self.pts(ps), "color": color, "width": max(1, self.n(width))}

    # Pictures: (name, size, layers, attachment offset in the bone (x, y up), rotation)
    def spikes(self, cx, cy, r_in, r_out, start, end, count):
        """A fan of spines around (cx, cy) from angle `start` to `end` (fractions of a turn, y down)."""
        pts = []
        for i in range(count):
            a = 2 * math.pi * (start + (end - start) * i / (count - 1))
            da = math.pi * (end - start) / (count - 1)
            pts += [[cx + r_in[0] * math.cos(a - da), cy + r_in[1] * math.sin(a - da)],
                    [cx + r_out[0] * math.cos(a), cy + r_out[1] * math.sin(a)]]
        pts.append([cx + r_in[0] * math.cos(2 * math.pi * end + da), cy + r_in[1] * math.sin(2 * math.pi * end + da)])
        pts.append([cx, cy])
        return {"type": "polygon", "points": self.pts(pts), "fill": self.dark}

    def body(self):
        fill = {"colors": [self.fur, self.fur, self.dark], "dir": "down"}
        if self.animal == "hedgehog":  # spines stand out round the back and sides
            return self.size(164, 146), [
                self.spikes(82, 78, (52, 48), (80, 72), 0.4, 1.1, 15),
                self.ell(82, 78, 58, 54, fill),
                self.ell(82, 88, 36, 34, self.belly, outline=False),
            ]
        return self.size(128, 120), [
            self.ell(64, 60, 58, 54, fill),
            self.ell(64, 70, 36, 34, self.belly, outline=False),
        ]

    def arm(self):
        w = self.outline_w()
        return self.size(40, 68), [
            {"type": "rect", "rect": [self.n(4), self.n(4), self.n(32), self.n(60)], "radius": self.n(16),
             "fill": self.fur, "outline": self.dark, "width": w},
            self.ell(20, 52, 11, 10, self.belly, outline=False),
        ]

    def leg(self):
        w = self.outline_w()
        return self.size(50, 46), [
            {"type": "rect", "rect": [self.n(4), self.n(4), self.n(42), self.n(38)], "radius": self.n(17),
             "fill": self.fur, "outline": self.dark, "width": w},
            self.ell(25, 31, 13, 7, self.belly, outline=False),
        ]

    def ear(self, side):
        a = self.animal
        if a == "rabbit":
            return self.size(44, 110), [self.ell(22, 55, 18, 50, self.fur), self.ell(22, 58, 9, 38, self.cheek, outline=False)]
        if a == "cat":
            return self.size(56, 60), [
                {"type": "polygon", "points": self.pts([[6, 56], [28, 4], [50, 56]]), "fill": self.fur,
                 "outline": self.dark, "width": self.outline_w()},
                {"type": "polygon", "points": self.pts([[17, 52], [28, 20], [39, 52]]), "fill": self.cheek}]
        if a == "puppy":  # floppy: hangs down from its bone
            return self.size(44, 84), [self.ell(22, 42, 18, 38, {"colors": [self.dark, self.dark, self.fur], "dir": "down"})]
        if a == "hedgehog":  # no ears to speak of: a tuft of spines where they would be
            return self.size(48, 52), [
                {"type": "polygon", "points": self.pts([[4, 50], [6, 12], [17, 34], [24, 2], [31, 34], [42, 12], [44, 50]]),
                 "fill": self.dark}]
        return self.size(50, 50), [self.ell(25, 25, 21, 21, self.fur), self.ell(25, 26, 11, 11, self.belly, outline=False)]

    def tail(self):
        a = self.animal
        if a == "cat":
            return self.size(70, 90), [self.line([[10, 80], [40, 70], [56, 44], [50, 16], [36, 10]], self.dark, 16),
                                       self.line([[10, 80], [40, 70], [56, 44], [50, 16], [36, 10]], self.fur, 9)]
        if a == "puppy":
            return self.size(56, 56), [self.line([[8, 48], [30, 36], [44, 12]], self.dark, 16),
                                       self.line([[8, 48], [30, 36], [44, 12]], self.fur, 9)]
        if a == "rabbit":
            return self.size(44, 44), [self.ell(22, 22, 18, 18, "#ffffff", outline=False, shadow={"offset": [0, 1], "color": "#00000030", "blur": 2})]
        if a == "hedgehog":
            return self.size(40, 40), [{"type": "polygon", "points": self.pts([[4, 30], [20, 4], [36, 30], [20, 22]]),
                                        "fill": self.dark}]
        return self.size(34, 34), [self.ell(17, 17, 13, 13, self.fur)]

    def head(self, expr):
        """The head with a face: `open`, `blink`, `cry` or `joy`."""
        W, H = 170, 150
        cx, cy = 85, 80
        layers = []
        snout = 0  # how far the nose and mouth sit below the usual place
        if self.animal == "hedgehog":
            # Spines all round but the chin, a spiny cap, and a pale face that narrows to a
            # pointed snout with the nose at its tip.
            snout = 20
            layers.append(self.spikes(cx, cy, (60, 54), (84, 78), 0.38, 1.12, 19))
            layers.append(self.ell(cx, cy, 66, 58, self.fur))
            layers.append({"type": "polygon", "fill": self.belly, "points": self.pts(
                [[cx - 50, cy - 10], [cx - 40, cy - 26], [cx - 18, cy - 32], [cx, cy - 24], [cx + 18, cy - 32],
                 [cx + 40, cy - 26], [cx + 50, cy - 10], [cx + 42, cy + 18], [cx + 16, cy + 46], [cx, cy + 53],
                 [cx - 16, cy + 46], [cx - 42, cy + 18]])})
            layers.append(self.spikes(cx, cy - 40, (26, 14), (46, 30), 0.55, 0.95, 7))
        else:
            layers.append(self.ell(cx, cy, 66, 58, self.fur))
        if self.animal in ("bear", "puppy"):
            layers.append(self.ell(cx, cy + 18, 40, 30, self.belly, outline=False))
        ink = "#3a2418"
        ey, ex = cy - 6, 26
        if expr == "open":
            for sx in (-1, 1):
                layers += [self.ell(cx + sx * ex, ey, 8, 10, ink, outline=False),
                           self.ell(cx + sx * ex + 3, ey - 4, 3, 3.5, "#ffffff", outline=False)]
        elif expr == "blink":
            for sx in (-1, 1):
                layers.append(self.line([[cx + sx * ex - 8, ey], [cx + sx * ex + 8, ey]], ink, 4))
        elif expr == "joy":
            for sx in (-1, 1):
                layers.append(self.line([[cx + sx * ex - 9, ey + 3], [cx + sx * ex, ey - 6], [cx + sx * ex + 9, ey + 3]], ink, 4.5))
        else:  # cry: squeezed eyes and tears
            for sx in (-1, 1):
                layers.append(self.line([[cx + sx * (ex - 9), ey - 6], [cx + sx * (ex + 5), ey], [cx + sx * (ex - 9), ey + 6]], ink, 4.5))
                layers.append(self.ell(cx + sx * (ex + 4), ey + 20, 5, 8, "#6ec6ff", outline=False))
        # cheeks, nose, mouth
        for sx in (-1, 1):
            layers.append(self.ell(cx + sx * 44, cy + 16, 11, 7, _c(self.cheek, "b0"), outline=False))
        my = cy + snout
        layers.append(self.ell(cx, my + 10, 7 + snout / 8, 5 + snout / 8, ink, outline=False))
        if expr in ("open", "blink"):
            layers.append(self.line([[cx - 11, my + 20], [cx - 5, my + 25], [cx, my + 20], [cx + 5, my + 25], [cx + 11, my + 20]], ink, 3))
        elif expr == "joy":
            layers += [self.ell(cx, my + 27, 13, 10, "#c0392b", outline=False), self.ell(cx, my + 32, 7, 4, "#ff8a8a", outline=False)]
        else:
            layers.append(self.ell(cx, my + 30, 9, 7, "#8e2a1e", outline=False))
        if self.animal == "cat":
            for sx in (-1, 1):
                for dy in (-4, 6):
                    layers.append(self.line([[cx + sx * 36, cy + 14 + dy * 0.3], [cx + sx * 64, cy + 10 + dy]], ink, 2))
        return self.size(W, H), layers

    def ear_place(self):
        """(x, y of the left ear bone in the head, its rotation, the picture's offset along it, in front)."""
        a = self.animal
        x, y, rot = {"rabbit": (30, 100, 8), "cat": (40, 96, 12), "puppy": (60, 64, -10),
                     "hedgehog": (44, 96, 20)}.get(a, (46, 96, 18))
        dy = {"rabbit": 45, "cat": 22, "puppy": -30, "hedgehog": 8}.get(a, 12)
        return x, y, rot, dy, a == "puppy"

    def face_image(self, expr, where):
        """The head with its ears as one picture (the face pictures of the course)."""
        def render(pic):
            size, layers = pic
            return draw.render_picture({"size": size, "layers": layers}, where, None, {})

        head = render(self.head(expr))
        ear = render(self.ear("l"))
        ex, ey, rot, dy, front = self.ear_place()
        pad = int(self.n(90))
        canvas = Image.new("RGBA", (head.width + 2 * pad, head.height + 2 * pad), (0, 0, 0, 0))
        hx, hy = canvas.width / 2, canvas.height / 2  # head picture centre = head bone (0, 48)
        ears = []
        for side in (-1, 1):
            r = math.radians(rot * -side)
            cx = side * ex - dy * math.sin(r)
            cy = ey + dy * math.cos(r) - 48
            im = ear.rotate(rot * -side, resample=Image.BICUBIC, expand=True)
            ears.append((im, int(round(hx + self.n(cx) - im.width / 2)), int(round(hy - self.n(cy) - im.height / 2))))
        hpos = (int(round(hx - head.width / 2)), int(round(hy - head.height / 2)))
        if not front:
            for im, x, y in ears:
                canvas.alpha_composite(im, (x, y))
        canvas.alpha_composite(head, hpos)
        if front:
            for im, x, y in ears:
                canvas.alpha_composite(im, (x, y))
        return canvas.crop(canvas.getbbox())

    def rig(self):
        """Bones (name, parent, x, y, rotation) and the slot of each: (slot, bone, picture, x, y)."""
        ear_x, ear_y, ear_rot, ear_dy, ears_front = self.ear_place()
        bones = [("root", None, 0, 0, 0), ("body", "root", 0, 38, 0), ("head", "body", 0, 102, 0),
                 ("ear_l", "head", -ear_x, ear_y, ear_rot), ("ear_r", "head", ear_x, ear_y, -ear_rot),
                 ("arm_l", "body", -54, 86, -22), ("arm_r", "body", 54, 86, 22),
                 ("leg_l", "root", -28, 40, 0), ("leg_r", "root", 28, 40, 0), ("tail", "body", 56, 28, -20)]
        ear_slots = [("ear_l", "ear_l", "ear", 0, ear_dy), ("ear_r", "ear_r", "ear", 0, ear_dy)]
        slots = [("tail", "tail", "tail", 14, 16), ("leg_l", "leg_l", "leg", 0, -20), ("leg_r", "leg_r", "leg", 0, -20),
                 ("body", "body", "body", 0, 52)]
        slots += [] if ears_front else ear_slots
        slots += [("head", "head", "head", 0, 48)]
        slots += ear_slots if ears_front else []
        slots += [("arm_l", "arm_l", "arm", 0, -24), ("arm_r", "arm_r", "arm", 0, -24)]
        return bones, slots


def character_animations(mirror_ears=True):
    """The animations every character has; keys are relative to the setup pose."""
    idle = {
        "bones": {
            "body": {"scale": scale_keys([(0, 1, 1), (1.0, 1.025, 0.975), (2.0, 1, 1)])},
            "head": {"rotate": rotate_keys([(0, -3), (1.0, 3), (2.0, -3)])},
            "ear_l": {"rotate": rotate_keys([(0, -5), (1.0, 5), (2.0, -5)])},
            "ear_r": {"rotate": rotate_keys([(0, 5), (1.0, -5), (2.0, 5)])},
            "arm_l": {"rotate": rotate_keys([(0, 0), (1.0, -6), (2.0, 0)])},
            "arm_r": {"rotate": rotate_keys([(0, 0), (1.0, 6), (2.0, 0)])},
            "tail": {"rotate": rotate_keys([(0, -12), (0.5, 12), (1.0, -12), (1.5, 12), (2.0, -12)])},
        },
        "slots": {"head": {"attachment": [{"time": 0, "name": "head"}, {"time": 1.3, "name": "head_blink"},
                                          {"time": 1.45, "name": "head"}]}},
    }
    shake = [(0, 0), (0.1, 8), (0.2, -8), (0.3, 8), (0.4, -8), (0.5, 6), (0.6, -6), (0.7, 3), (0.8, 0)]
    reaction = {
        "bones": {
            "body": {"rotate": rotate_keys(shake)},
            "head": {"rotate": rotate_keys([(t, -a * 0.6) for t, a in shake])},
            "arm_l": {"rotate": rotate_keys([(0, 0), (0.2, 115), (0.6, 115), (0.8, 0)])},
            "arm_r": {"rotate": rotate_keys([(0, 0), (0.2, -115), (0.6, -115), (0.8, 0)])},
            "ear_l": {"rotate": rotate_keys([(0, 0), (0.2, 18), (0.6, 18), (0.8, 0)])},
            "ear_r": {"rotate": rotate_keys([(0, 0), (0.2, -18), (0.6, -18), (0.8, 0)])},
        },
        "slots": {"head": {"attachment": [{"time": 0, "name": "head_cry"}, {"time": 0.8, "name": "head"}]}},
    }
    cheer = {
        "bones": {
            "root": {"translate": translate_keys([(0, 0, 0), (0.4, 0, 46), (0.8, 0, 0)], curves=[EASE_OUT, EASE_IN])},
            "body": {"scale": scale_keys([(0, 1.08, 0.92), (0.14, 0.96, 1.06), (0.4, 1, 1), (0.7, 0.98, 1.03), (0.8, 1.08, 0.92)])},
            "arm_l": {"rotate": rotate_keys([(0, -95), (0.4, -122), (0.8, -95)])},
            "arm_r": {"rotate": rotate_keys([(0, 95), (0.4, 122), (0.8, 95)])},
            "leg_l": {"rotate": rotate_keys([(0, 0), (0.4, -16), (0.8, 0)])},
            "leg_r": {"rotate": rotate_keys([(0, 0), (0.4, 16), (0.8, 0)])},
            "ear_l": {"rotate": rotate_keys([(0, -10), (0.4, 10), (0.8, -10)])},
            "ear_r": {"rotate": rotate_keys([(0, 10), (0.4, -10), (0.8, 10)])},
            "tail": {"rotate": rotate_keys([(0, -20), (0.4, 20), (0.8, -20)])},
        },
        "slots": {"head": {"attachment": [{"time": 0, "name": "head_joy"}, {"time": 0.8, "name": "head_joy"}]}},
    }
    wave = {
        "bones": {
            "arm_r": {"rotate": rotate_keys([(0, 0), (0.25, 140), (0.45, 110), (0.65, 140), (0.85, 110), (1.0, 140), (1.2, 0)])},
            "head": {"rotate": rotate_keys([(0, 0), (0.3, 7), (0.9, 7), (1.2, 0)])},
            "body": {"rotate": rotate_keys([(0, 0), (0.3, -3), (0.9, -3), (1.2, 0)])},
            "tail": {"rotate": rotate_keys([(0, 0), (0.3, 15), (0.6, -15), (0.9, 15), (1.2, 0)])},
        },
        "slots": {"head": {"attachment": [{"time": 0, "name": "head_joy"}, {"time": 1.2, "name": "head"}]}},
    }
    # Wondering, a paw at the chin: what a wrong answer shows when the feedback is gentle.
    think = {
        "bones": {
            "head": {"rotate": rotate_keys([(0, 0), (0.3, 12), (1.1, 12), (1.4, 0)])},
            "body": {"rotate": rotate_keys([(0, 0), (0.3, -4), (1.1, -4), (1.4, 0)])},
            "arm_r": {"rotate": rotate_keys([(0, 0), (0.3, -150), (1.1, -150), (1.4, 0)])},
            "ear_l": {"rotate": rotate_keys([(0, 0), (0.3, 10), (1.1, 10), (1.4, 0)])},
            "tail": {"rotate": rotate_keys([(0, 0), (0.35, 10), (0.7, -10), (1.05, 10), (1.4, 0)])},
        },
        "slots": {"head": {"attachment": [{"time": 0, "name": "head"}, {"time": 0.6, "name": "head_blink"},
                                          {"time": 0.75, "name": "head"}]}},
    }
    return {"1": idle, "2": reaction, "3": cheer, "4": wave, "think": think}


def character(content, key, where, inputs):
    """The look of one character of content/characters/characters.json (the file becomes an input)."""
    chars = load_characters(content, where, inputs)
    if key not in chars or "fur" not in chars[key]:
        where.fail("character", f"unknown character {key!r} ({', '.join(k for k in chars if 'fur' in chars[k])})")
    return chars[key]


def picture_layers(content):
    """The layer types this module adds to pictures, reading the characters below `content`."""

    def character_layer(painter, layer):
        """A character's head from content/characters/characters.json, with an expression; with
        `body` the whole character, posed."""
        where = painter.where
        key = get(layer, "character", where, str, required=True)
        expr = get(layer, "expr", where, str, "open")
        if expr not in EXPRESSIONS:
            where.fail("expr", f"unknown expression {expr!r} ({', '.join(EXPRESSIONS)})")
        ch = character(content, key, where, painter.inputs)
        size = get(layer, "size", where, float, min(painter.w, painter.h))
        cx, cy = get_numbers(layer, "center", where, 2, [painter.w / 2, painter.h / 2])
        if get(layer, "body", where, bool, False):
            anim = get(layer, "anim", where, str)
            if anim is not None and anim not in ANIMATIONS:
                where.fail("anim", f"unknown animation {anim!r} ({', '.join(ANIMATIONS)})")
            img = character_pose_image(ch, painter.s(size), where, anim, get(layer, "time", where, float, 0.0),
                                       None if "expr" not in layer else HEADS[expr])
        else:
            probe = Look(ch, 1.0).face_image(expr, where)
            img = Look(ch, painter.s(size) / probe.height).face_image(expr, where)
        w, h = img.size
        if layer.get("flip"):
            img = img.transpose(Image.FLIP_LEFT_RIGHT)
        painter.paste(img, painter.s(cx) - w / 2, painter.s(cy) - h / 2, layer)

    return {"character": character_layer}


def stretched(anim, seconds):
    """The animation with every key's time scaled so that it lasts `seconds`."""
    times = [key["time"] for part in ("bones", "slots") for tl in anim.get(part, {}).values()
             for keys in tl.values() for key in keys]
    f = seconds / max(times)
    out = json.loads(json.dumps(anim))
    for part in ("bones", "slots"):
        for tl in out.get(part, {}).values():
            for keys in tl.values():
                for key in keys:
                    key["time"] = _r(key["time"] * f)
    return out


def character_skeleton(ch, k, where, flip=False, aliases=None, durations=None):
    """One character's skeleton JSON and its pictures [(region, image)] at scale k."""
    look = Look(ch, k)
    pics = {"body": look.body(), "arm": look.arm(), "leg": look.leg(), "ear": look.ear("l"), "tail": look.tail()}
    for expr, name in HEADS.items():
        pics[name] = look.head(expr)
    images = []
    for name in sorted(pics):
        size, layers = pics[name]
        images.append((name, draw.render_picture({"size": size, "layers": layers}, Where(where.recipe, f"{where.out}:{name}"),
                                                 None, {})))
    dims = {n: im.size for n, im in images}

    bones, slots = look.rig()
    jb = []
    for name, parent, x, y, rot in bones:
        b = {"name": name}
        if parent:
            b["parent"] = parent
        if x or y:
            b["x"], b["y"] = _r(look.n(x)), _r(look.n(y))
        if rot:
            b["rotation"] = _r(rot)
        if name == "root" and flip:
            b["scaleX"] = -1
        jb.append(b)
    js, atts = [], {}
    for slot, bone, pic, x, y in slots:
        js.append({"name": slot, "bone": bone, "attachment": pic})
        names = [pic] if slot != "head" else list(HEADS.values())
        atts[slot] = {}
        for n in names:
            w, h = dims[n]
            atts[slot][n] = {"x": _r(look.n(x)), "y": _r(look.n(y)), "width": w, "height": h}
    anims = character_animations()
    for k_, v in scale_translations(anims, k).items():
        anims[k_] = v
    for name, seconds in sorted((durations or {}).items()):
        if name not in anims:
            where.fail(f"durations.{name}", f"no animation {name!r} ({', '.join(ANIMATIONS)})")
        if not isinstance(seconds, (int, float)) or not 0.2 <= seconds <= 10:
            where.fail(f"durations.{name}", f"{seconds!r} is not a number of seconds in 0.2..10")
        anims[name] = stretched(anims[name], seconds)
    for alias, src in sorted((aliases or {}).items()):
        if src not in anims:
            where.fail(f"aliases.{alias}", f"no animation {src!r} to copy ({', '.join(ANIMATIONS)})")
        anims[alias] = anims[src]
    skel = {"skeleton": {"spine": "3.8.99", "width": _r(look.n(180)), "height": _r(look.n(260))},
            "bones": jb, "slots": js, "skins": [{"name": "default", "attachments": atts}], "animations": anims}
    check(skel, dims, where)
    return skel, images


def build_character(job, res):
    e, where = job.entry, job.where
    ch = character(job.content, get(e, "character", where, str, required=True), where, res.inputs)
    k = get(e, "scale", where, float, 1.0)
    if not 0.1 <= k <= 4:
        where.fail("scale", f"{k} is outside 0.1..4")
    skel, images = character_skeleton(ch, k, where, get(e, "flip", where, bool, False),
                                      get(e, "aliases", where, dict, {}), get(e, "durations", where, dict, {}))
    write_files(job, res, skel, images)


def character_pose_image(ch, height, where, anim=None, t=0.0, expr=None):
    """The whole character posed (setup pose, or an animation at time t) as one trimmed picture
    `height` px tall."""
    q = 0.25  # a small probe gives the pose's height
    probe_skel, probe_imgs = character_skeleton(ch, q, where)
    probe = draw_pose(probe_skel, dict(probe_imgs), anim, t, (150, 175), (75, 155), expr)
    k = q * height / max(1, probe.getbbox()[3] - probe.getbbox()[1])
    skel, imgs = character_skeleton(ch, k, where)
    size = (int(600 * k) + 4, int(700 * k) + 4)
    img = draw_pose(skel, dict(imgs), anim, t, size, (size[0] // 2, int(620 * k)), expr)
    img = img.crop(img.getbbox())
    want = max(1, int(round(height)))
    if abs(img.height - want) > 1:  # the small probe is a little off: settle the last pixels
        img = img.resize((max(1, int(round(img.width * want / img.height))), want), Image.LANCZOS)
    return img


# -- posing (a skeleton drawn as the runtime draws it; linear between keys)

def _sample(keys, t, fields, defaults):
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
    """World matrices (a, b, c, d, x, y) of every bone, y up."""
    bones = {}
    a = skel["animations"].get(anim, {}) if anim else {}
    for b in skel["bones"]:
        x, y, r = b.get("x", 0), b.get("y", 0), b.get("rotation", 0)
        sx, sy = b.get("scaleX", 1), b.get("scaleY", 1)
        tl = a.get("bones", {}).get(b["name"], {})
        v = _sample(tl.get("rotate"), t, ["angle"], [0])
        r += v[0] if v else 0
        v = _sample(tl.get("translate"), t, ["x", "y"], [0, 0])
        if v:
            x, y = x + v[0], y + v[1]
        v = _sample(tl.get("scale"), t, ["x", "y"], [1, 1])
        if v:
            sx, sy = sx * v[0], sy * v[1]
        c, s_ = math.cos(math.radians(r)), math.sin(math.radians(r))
        local = (c * sx, -s_ * sy, s_ * sx, c * sy, x, y)
        if "parent" in b:
            pa, pb, pc, pd, px, py = bones[b["parent"]]
            la, lb, lc, ld, lx, ly = local
            bones[b["name"]] = (pa * la + pb * lc, pa * lb + pb * ld, pc * la + pd * lc, pc * lb + pd * ld,
                                pa * lx + pb * ly + px, pc * lx + pd * ly + py)
        else:
            bones[b["name"]] = local
    return bones, a


def draw_pose(skel, regions, anim, t, size, origin, head=None):
    """The skeleton drawn into a picture of `size`, its origin at the canvas point `origin`;
    `head` replaces the head slot's attachment (an expression)."""
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    bones, a = pose(skel, anim, t)
    atts = skel["skins"][0]["attachments"]
    X, Y = origin
    for slot in skel["slots"]:
        name = slot.get("attachment")
        for k in a.get("slots", {}).get(slot["name"], {}).get("attachment", []):
            if k["time"] <= t:
                name = k["name"]
        if slot["name"] == "head" and head:
            name = head
        if not name:
            continue
        att = atts[slot["name"]][name]
        reg = regions[att.get("path", name)]
        ba, bb, bc, bd, bx, by = bones[slot["bone"]]
        r = math.radians(att.get("rotation", 0))
        ca, sa = math.cos(r), math.sin(r)
        ax, ay = att.get("x", 0), att.get("y", 0)
        m = (ba * ca + bb * sa, -ba * sa + bb * ca, bc * ca + bd * sa, -bc * sa + bd * ca)
        ox, oy = ba * ax + bb * ay + bx, bc * ax + bd * ay + by
        kx, ky = att["width"] / reg.width, att["height"] / reg.height
        det = m[0] * m[3] - m[1] * m[2]
        ia, ib, ic, id_ = m[3] / det, -m[1] / det, -m[2] / det, m[0] / det
        # Only the box the part covers is resampled: its corners in canvas pixels.
        hw, hh = att["width"] / 2, att["height"] / 2
        us, vs = [], []
        for lx, ly in ((-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh)):
            us.append(X + m[0] * lx + m[1] * ly + ox)
            vs.append(Y - (m[2] * lx + m[3] * ly + oy))
        u0, v0 = max(0, int(math.floor(min(us))) - 1), max(0, int(math.floor(min(vs))) - 1)
        u1, v1 = min(size[0], int(math.ceil(max(us))) + 1), min(size[1], int(math.ceil(max(vs))) + 1)
        if u1 <= u0 or v1 <= v0:
            continue
        # box pixel (u, v) -> canvas (u + u0, v + v0) -> world -> attachment space -> region pixel
        cx, cy = -X - ox + u0, Y - oy - v0
        coeffs = (ia / kx, -ib / kx, (ia * cx + ib * cy) / kx + reg.width / 2,
                  -ic / ky, id_ / ky, reg.height / 2 - (ic * cx + id_ * cy) / ky)
        part = reg.transform((u1 - u0, v1 - v0), Image.AFFINE, coeffs, resample=Image.BICUBIC)
        img.alpha_composite(part, (u0, v0))
    return img


def scale_translations(anims, k):
    """Translate keys are lengths: they follow the recipe's scale."""
    if k == 1:
        return anims
    out = {}
    for name, a in anims.items():
        a = json.loads(json.dumps(a))
        for tl in a.get("bones", {}).values():
            for key in tl.get("translate", []):
                for c in ("x", "y"):
                    if c in key:
                        key[c] = _r(key[c] * k)
        out[name] = a
    return out


# -- props

MOTIONS = ("sway", "bob", "drift", "pulse", "spin", "shake")


def motion_keys(m, duration, where, key):
    """One motion -> (timeline kind, keys). Sampled on a sine so any phase loops exactly."""
    kind = get(m, "motion", where, str, required=True)
    if kind not in MOTIONS:
        where.fail(f"{key}.motion", f"unknown motion {kind!r} ({', '.join(MOTIONS)})")
    period = get(m, "period", where, float, duration if kind != "shake" else min(duration, 0.4))
    phase = get(m, "phase", where, float, 0.0)
    if period <= 0:
        where.fail(f"{key}.period", "must be positive")
    turns = duration / period
    if abs(turns - round(turns)) > 1e-6:
        where.fail(f"{key}.period", f"the animation's duration {duration} is not a whole number of periods {period}")
    default_amount = {"sway": 8, "bob": 10, "drift": 20, "pulse": 0.06, "spin": 1, "shake": 6}[kind]
    amount = get(m, "amount", where, float, default_amount)
    if kind == "spin":
        n = int(round(turns)) * 4
        keys = [_key(duration * i / n, None, angle=-amount * 360 * (i / n) * turns) for i in range(n + 1)]
        return "rotate", keys
    steps = int(round(turns)) * 16
    keys = []
    for i in range(steps + 1):
        t = duration * i / steps
        s = math.sin(2 * math.pi * (t / period + phase))
        if kind in ("sway", "shake"):
            keys.append(_key(t, None, angle=amount * s))
        elif kind == "bob":
            keys.append(_key(t, None, x=0, y=amount * s))
        elif kind == "drift":
            keys.append(_key(t, None, x=amount * s, y=0))
        else:
            keys.append(_key(t, None, x=1 + amount * s, y=1 + amount * s))
    return {"sway": "rotate", "shake": "rotate", "bob": "translate", "drift": "translate", "pulse": "scale"}[kind], keys


def raw_keys(m, where, key):
    out = {}
    for kind, width in (("rotate", 2), ("translate", 3), ("scale", 3)):
        if kind not in m:
            continue
        rows = m[kind]
        if not isinstance(rows, list) or not rows or not all(
                isinstance(r, list) and len(r) == width and all(isinstance(x, (int, float)) for x in r) for r in rows):
            where.fail(f"{key}.{kind}", f"must be a list of [{'t, deg' if width == 2 else 't, x, y'}] rows")
        times = [r[0] for r in rows]
        if times != sorted(times):
            where.fail(f"{key}.{kind}", "times must ascend")
        if kind == "rotate":
            out[kind] = rotate_keys([(r[0], r[1]) for r in rows])
        elif kind == "translate":
            out[kind] = translate_keys([tuple(r) for r in rows])
        else:
            out[kind] = scale_keys([tuple(r) for r in rows])
    if not out:
        where.fail(key, "needs `motion` or raw `rotate` / `translate` / `scale` keys")
    return out


def build_props(job, res):
    e, where = job.entry, job.where
    parts = get(e, "parts", where, list, required=True)
    if not parts:
        where.fail("parts", "must not be empty")
    size = get_numbers(e, "size", where, 2, [0, 0])
    layers = picture_layers(job.content)
    bones = [{"name": "root"}]
    slots, atts, images, names = [], {}, [], {"root"}
    order = []
    for i, p in enumerate(parts):
        if not isinstance(p, dict):
            where.fail(f"parts[{i}]", "must be an object")
        name = get(p, "name", where, str, required=True)
        if name in names:
            where.fail(f"parts.{name}", "name used twice")
        parent = get(p, "parent", where, str, "root")
        if parent not in names:
            where.fail(f"parts.{name}.parent", f"no earlier part named {parent!r}")
        names.add(name)
        b = {"name": name, "parent": parent, "x": _r(get(p, "x", where, float, 0)), "y": _r(get(p, "y", where, float, 0))}
        if "rotation" in p:
            b["rotation"] = _r(get(p, "rotation", where, float))
        bones.append(b)
        pw = Where(where.recipe, f"{where.out}:{name}")
        if "size" in p or "src" in p:
            img = draw.render_picture(p, pw, job.dir, {}, inputs=(ins := []), layers=layers)
            res.inputs.update(ins)
            images.append((name, img))
            order.append((get(p, "z", where, float, i), i, name))
            px, py = get_numbers(p, "pivot", where, 2, [0.5, 0.5])
            att = {"width": img.width, "height": img.height}
            if (px, py) != (0.5, 0.5):  # the bone sits at this point of the picture (0..1, from the top-left)
                att = {"x": _r((0.5 - px) * img.width), "y": _r((py - 0.5) * img.height), **att}
            atts[name] = {name: att}
    for _, _, name in sorted(order):
        slots.append({"name": name, "bone": name, "attachment": name})
    anims_in = get(e, "animations", where, dict, required=True)
    anims = {}
    for an in sorted(anims_in):
        a = anims_in[an]
        duration = get(a, "duration", where, float, required=True)
        if duration <= 0:
            where.fail(f"animations.{an}.duration", "must be positive")
        tl = {}
        for part, motions in get(a, "parts", where, dict, {}).items():
            if part not in names:
                where.fail(f"animations.{an}.parts.{part}", "no such part")
            if not isinstance(motions, list):
                motions = [motions]
            for j, m in enumerate(motions):
                key = f"animations.{an}.parts.{part}[{j}]"
                if not isinstance(m, dict):
                    where.fail(key, "must be an object")
                found = [motion_keys(m, duration, where, key)] if "motion" in m else list(raw_keys(m, where, key).items())
                for kind, keys in found:
                    if kind in tl.setdefault(part, {}):
                        where.fail(key, f"two {kind} motions on one part")
                    tl[part][kind] = keys
        anims[an] = {"bones": tl}
        # Every animation lasts its full duration, even when no key falls at its end.
        last = max((k["time"] for p in tl.values() for keys in p.values() for k in keys), default=0)
        if last < duration:
            anims[an]["bones"].setdefault("root", {})["translate"] = [_key(0, None, x=0, y=0), _key(duration, None, x=0, y=0)]
    skel = {"skeleton": {"spine": "3.8.99", "width": _r(size[0]), "height": _r(size[1])},
            "bones": bones, "slots": slots, "skins": [{"name": "default", "attachments": atts}], "animations": anims}
    check(skel, {n for n, _ in images}, where)
    write_files(job, res, skel, images)
