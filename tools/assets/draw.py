"""Pictures from layers: gradients, rounded shapes, emoji and Korean text, drawn supersampled."""

import functools
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from images import emoji_image, font, font_file
from recipes import expand_list, get, get_numbers, substitute, safe_relpath


def parse_color(value, where, key):
    if isinstance(value, str):
        s = value.lstrip("#")
        if value.startswith("#") and len(s) in (6, 8):
            try:
                c = tuple(int(s[i:i + 2], 16) for i in range(0, len(s), 2))
            except ValueError:
                where.fail(key, f"bad colour {value!r}")
            return c if len(c) == 4 else c + (255,)
        if value in _NAMED:
            return _NAMED[value]
    if isinstance(value, list) and len(value) in (3, 4) and all(isinstance(x, int) and 0 <= x <= 255 for x in value):
        return tuple(value) if len(value) == 4 else tuple(value) + (255,)
    where.fail(key, f"bad colour {value!r} (use \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a])")


_NAMED = {"white": (255, 255, 255, 255), "black": (0, 0, 0, 255), "none": (0, 0, 0, 0)}


def _lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def _ramp(colors, n):
    """n colours evenly along the stops."""
    if len(colors) == 1:
        return [colors[0]] * n
    out = []
    for i in range(n):
        t = i / max(1, n - 1) * (len(colors) - 1)
        k = min(int(t), len(colors) - 2)
        out.append(_lerp(colors[k], colors[k + 1], t - k))
    return out


def gradient_image(w, h, colors, direction):
    w, h = max(1, w), max(1, h)
    if direction == "radial":
        lut = _ramp(colors, 256)
        r = Image.radial_gradient("L").resize((w, h), Image.BILINEAR)  # 0 centre .. 255 edge
        # The radial gradient reaches 255 only in the corners; stretch so the edge midpoints are the last stop.
        r = r.point(lambda v: min(255, int(v * 1.41)))
        out = Image.new("RGBA", (w, h))
        bands = [r.point([c[i] for c in lut]) for i in range(4)]
        out = Image.merge("RGBA", bands)
        return out
    n = h if direction == "down" else w
    ramp = _ramp(colors, n)
    strip = Image.new("RGBA", (1, n) if direction == "down" else (n, 1))
    strip.putdata(ramp)
    return strip.resize((w, h), Image.NEAREST)


class Painter:
    """Draws one picture. `ss` is the supersampling factor; all recipe numbers are in output pixels."""

    def __init__(self, w, h, where, recipe_dir, templates, ss=2, inputs=None, layers=None):
        self.w, self.h, self.ss = w, h, ss
        self.where = where
        self.dir = recipe_dir
        self.templates = templates or {}
        self.inputs = inputs if inputs is not None else []
        # Layer types drawn by the modules above this one: {type: fn(painter, layer)}.
        self.layers = layers or {}
        self.base = Image.new("RGBA", (w * ss, h * ss), (0, 0, 0, 0))

    # -- helpers
    def s(self, v):
        return v * self.ss

    def color(self, layer, key, default=None):
        if key not in layer:
            return parse_color(default, self.where, key) if default is not None else None
        return parse_color(layer[key], self.where, key)

    def fill_desc(self, layer, key):
        """A fill is a colour or {"colors": [...], "dir": ...}; returns (colour, gradient)."""
        v = layer.get(key)
        if v is None:
            return None, None
        if isinstance(v, dict):
            cols = [parse_color(c, self.where, f"{key}.colors") for c in v.get("colors", [])]
            if not cols:
                self.where.fail(f"{key}.colors", "needs at least one colour")
            return None, (cols, v.get("dir", "down"))
        return parse_color(v, self.where, key), None

    def rect(self, layer, key="rect", default_full=True):
        r = get_numbers(layer, key, self.where, 4)
        if r is None:
            if not default_full:
                self.where.fail(key, "missing")
            r = [0, 0, self.w, self.h]
        return r

    # -- compositing
    def paste(self, img, x, y, layer):
        """Composites a layer image whose top-left is at (x, y) in supersampled pixels."""
        if img is None:
            return
        x, y = int(round(x)), int(round(y))
        rot = get(layer, "rotate", self.where, float, 0)
        if rot:
            cx, cy = x + img.width / 2, y + img.height / 2
            img = img.rotate(-float(rot), resample=Image.BICUBIC, expand=True)
            x, y = int(round(cx - img.width / 2)), int(round(cy - img.height / 2))
        op = get(layer, "opacity", self.where, float, 1.0)
        if op < 1.0:
            a = img.getchannel("A").point(lambda v: int(v * op))
            img = img.copy()
            img.putalpha(a)
        sh = layer.get("shadow")
        if sh:
            if sh is True:
                sh = {}
            if not isinstance(sh, dict):
                self.where.fail("shadow", "must be true or an object {offset, color, blur}")
            off = get_numbers(sh, "offset", self.where, 2, [0, 6])
            col = parse_color(sh.get("color", "#00000050"), self.where, "shadow.color")
            blur = self.s(get(sh, "blur", self.where, float, 6))
            pad = int(blur * 2) + 2
            alpha = Image.new("L", (img.width + 2 * pad, img.height + 2 * pad), 0)
            alpha.paste(img.getchannel("A"), (pad, pad))
            if blur > 0:
                alpha = alpha.filter(ImageFilter.GaussianBlur(blur / 2))
            alpha = alpha.point(lambda v: v * col[3] // 255)
            shadow = Image.new("RGBA", alpha.size, col[:3] + (0,))
            shadow.putalpha(alpha)
            self._composite(shadow, x - pad + int(self.s(off[0])), y - pad + int(self.s(off[1])))
        self._composite(img, x, y)

    def _composite(self, img, x, y):
        bx0, by0 = max(0, x), max(0, y)
        bx1, by1 = min(self.base.width, x + img.width), min(self.base.height, y + img.height)
        if bx1 <= bx0 or by1 <= by0:
            return
        crop = img.crop((bx0 - x, by0 - y, bx1 - x, by1 - y))
        self.base.alpha_composite(crop, (bx0, by0))

    def local(self, x0, y0, x1, y1, margin=0):
        """A transparent image covering an output-pixel box plus a margin; returns (img, draw, ox, oy)."""
        m = margin
        ox, oy = int(math.floor(self.s(x0) - m)), int(math.floor(self.s(y0) - m))
        w = int(math.ceil(self.s(x1) + m)) - ox
        h = int(math.ceil(self.s(y1) + m)) - oy
        img = Image.new("RGBA", (max(1, w), max(1, h)), (0, 0, 0, 0))
        return img, ImageDraw.Draw(img), ox, oy

    def shape_fill(self, img, mask, color, grad):
        """Fills the mask (L image of img's size) with a colour or a gradient, over img."""
        if grad:
            cols, d = grad
            bbox = mask.getbbox()
            if not bbox:
                return img
            g = Image.new("RGBA", img.size, (0, 0, 0, 0))
            g.paste(gradient_image(bbox[2] - bbox[0], bbox[3] - bbox[1], cols, d), bbox[:2])
            src = g
        else:
            src = Image.new("RGBA", img.size, color)
        a = ImageChops.multiply(src.getchannel("A"), mask)
        src.putalpha(a)
        img.alpha_composite(src)
        return img

    # -- layers
    def draw_layers(self, layers, offset=(0, 0)):
        if not isinstance(layers, list):
            self.where.fail("layers", "must be a list")
        for layer in layers:
            if not isinstance(layer, dict) or "type" not in layer:
                self.where.fail("layers", "every layer needs a \"type\"")
            t = layer["type"]
            extra = self.layers.get(t)
            fn = functools.partial(extra, self) if extra else getattr(self, "layer_" + t, None)
            if fn is None:
                self.where.fail("layers.type", f"unknown layer type {t!r}")
            if offset != (0, 0):
                layer = _shift(layer, offset)
            fn(layer)

    def layer_use(self, layer):
        name = get(layer, "template", self.where, str, required=True)
        if name not in self.templates:
            self.where.fail("template", f"no template named {name!r}")
        vars_ = get(layer, "vars", self.where, dict, {})
        body = substitute(self.templates[name], vars_, self.where)
        body = expand_list(body if isinstance(body, list) else [body], self.where, vars_)
        off = get_numbers(layer, "offset", self.where, 2, [0, 0])
        self.draw_layers(body, tuple(off))

    def layer_fill(self, layer):
        c = self.color(layer, "color", "#ffffff")
        self.paste(Image.new("RGBA", self.base.size, c), 0, 0, layer)

    def layer_gradient(self, layer):
        x, y, w, h = self.rect(layer)
        cols = [parse_color(c, self.where, "colors") for c in get(layer, "colors", self.where, list, required=True)]
        if not cols:
            self.where.fail("colors", "needs at least one colour")
        d = get(layer, "dir", self.where, str, "down")
        if d not in ("down", "right", "radial"):
            self.where.fail("dir", f"unknown direction {d!r}")
        img, draw, ox, oy = self.local(x, y, x + w, y + h)
        radius = get(layer, "radius", self.where, float, 0)
        mask = Image.new("L", img.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle((0, 0, img.width - 1, img.height - 1), radius=self.s(radius), fill=255)
        self.paste(self.shape_fill(img, mask, None, (cols, d)), ox, oy, layer)

    def _outlined(self, layer, bbox, draw_mask):
        """Common path of rect/ellipse/polygon/star/heart: fill (colour or gradient), then outline."""
        width = get(layer, "width", self.where, float, 0)
        outline = self.color(layer, "outline")
        if outline is not None and width == 0:
            width = 4
        color, grad = self.fill_desc(layer, "fill")
        m = self.s(width) + 2
        img, _, ox, oy = self.local(*bbox, margin=m)
        if outline is not None and width > 0:
            # Always a ring: a fill that is not opaque must not show the outline colour through.
            outer = Image.new("L", img.size, 0)
            draw_mask(ImageDraw.Draw(outer), ox, oy, self.s(width) / 2)
            hole = Image.new("L", img.size, 0)
            draw_mask(ImageDraw.Draw(hole), ox, oy, -self.s(width) / 2)
            img = self.shape_fill(img, ImageChops.subtract(outer, hole), outline, None)
        if color is not None or grad is not None:
            inner = Image.new("L", img.size, 0)
            draw_mask(ImageDraw.Draw(inner), ox, oy, -self.s(width) / 2 if outline is not None else 0)
            img = self.shape_fill(img, inner, color, grad)
        self.paste(img, ox, oy, layer)

    def layer_rect(self, layer):
        x, y, w, h = self.rect(layer, default_full=True)
        radius = get(layer, "radius", self.where, float, 0)

        def mask(d, ox, oy, grow):
            r = max(0, self.s(radius) + grow)
            d.rounded_rectangle((self.s(x) - ox - grow, self.s(y) - oy - grow,
                                 self.s(x + w) - ox + grow - 1, self.s(y + h) - oy + grow - 1), radius=r, fill=255)

        self._outlined(layer, (x, y, x + w, y + h), mask)

    def _ellipse_box(self, layer):
        if "center" in layer:
            cx, cy = get_numbers(layer, "center", self.where, 2)
            r = layer.get("r", 10)
            rx, ry = (r, r) if isinstance(r, (int, float)) else get_numbers(layer, "r", self.where, 2)
            return cx - rx, cy - ry, cx + rx, cy + ry
        x, y, w, h = self.rect(layer, default_full=False)
        return x, y, x + w, y + h

    def layer_ellipse(self, layer):
        x0, y0, x1, y1 = self._ellipse_box(layer)

        def mask(d, ox, oy, grow):
            d.ellipse((self.s(x0) - ox - grow, self.s(y0) - oy - grow, self.s(x1) - ox + grow, self.s(y1) - oy + grow), fill=255)

        self._outlined(layer, (x0, y0, x1, y1), mask)

    def _poly(self, layer, pts):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def mask(d, ox, oy, grow):
            sp = [(self.s(px) - ox, self.s(py) - oy) for px, py in pts]
            d.polygon(sp, fill=255)
            if grow > 0:
                d.line(sp + [sp[0]], fill=255, width=int(grow * 2), joint="curve")
                for p in sp:
                    d.ellipse((p[0] - grow, p[1] - grow, p[0] + grow, p[1] + grow), fill=255)
            elif grow < 0:
                d.line(sp + [sp[0]], fill=0, width=int(-grow * 2), joint="curve")

        self._outlined(layer, (min(xs), min(ys), max(xs), max(ys)), mask)

    def points(self, layer, least):
        pts = get(layer, "points", self.where, list, required=True)
        if len(pts) < least or not all(
                isinstance(p, list) and len(p) == 2
                and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in p) for p in pts):
            self.where.fail("points", f"needs at least {least} [x, y] points of numbers")
        return [(float(p[0]), float(p[1])) for p in pts]

    def layer_polygon(self, layer):
        self._poly(layer, self.points(layer, 3))

    def layer_star(self, layer):
        cx, cy = get_numbers(layer, "center", self.where, 2, required=True)
        r = get(layer, "r", self.where, float, 20)
        inner = get(layer, "inner", self.where, float, 0.5)
        n = get(layer, "points", self.where, int, 5)
        pts = []
        for i in range(n * 2):
            a = -math.pi / 2 + i * math.pi / n
            rr = r if i % 2 == 0 else r * inner
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self._poly(layer, pts)

    def layer_heart(self, layer):
        cx, cy = get_numbers(layer, "center", self.where, 2, required=True)
        r = get(layer, "r", self.where, float, 20)
        pts = []
        for i in range(72):
            t = i / 72 * 2 * math.pi
            x = 16 * math.sin(t) ** 3
            y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
            pts.append((cx + x * r / 16, cy - y * r / 16 - r * 0.1))
        self._poly(layer, pts)

    def layer_line(self, layer):
        pts = self.points(layer, 2)
        width = get(layer, "width", self.where, float, 4)
        col = self.color(layer, "color", "#000000")
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        img, d, ox, oy = self.local(min(xs), min(ys), max(xs), max(ys), margin=self.s(width) + 2)
        sp = [(self.s(px) - ox, self.s(py) - oy) for px, py in pts]
        w = int(self.s(width))
        d.line(sp, fill=col, width=w, joint="curve")
        for p in (sp[0], sp[-1]):
            d.ellipse((p[0] - w / 2, p[1] - w / 2, p[0] + w / 2, p[1] + w / 2), fill=col)
        self.paste(img, ox, oy, layer)

    def layer_emoji(self, layer):
        ch = get(layer, "char", self.where, str, required=True)
        cx, cy = get_numbers(layer, "center", self.where, 2, [self.w / 2, self.h / 2])
        size = get(layer, "size", self.where, float, min(self.w, self.h))
        img = emoji_image(ch)
        if img is None:
            self.where.fail("char", f"the emoji font has no picture for {ch!r}")
        th = max(1, int(round(self.s(size))))
        tw = max(1, int(round(img.width * th / img.height)))
        img = img.resize((tw, th), Image.LANCZOS)
        if layer.get("flip"):
            img = img.transpose(Image.FLIP_LEFT_RIGHT)
        self.paste(img, self.s(cx) - tw / 2, self.s(cy) - th / 2, layer)

    def layer_text(self, layer):
        text = get(layer, "text", self.where, str, required=True)
        face = get(layer, "font", self.where, str, "round")
        path = font_file(face, self.where)
        size = get(layer, "size", self.where, float, 32)
        col = self.color(layer, "color", "#000000")
        spacing = get(layer, "spacing", self.where, float, 4)
        ol = layer.get("outline")
        ow, ocol = 0, None
        if ol:
            ow = get(ol, "width", self.where, float, 3)
            ocol = parse_color(ol.get("color", "#ffffff"), self.where, "outline.color")
        max_w = get(layer, "max_width", self.where, float, 0)
        align = get(layer, "align", self.where, str, "center")
        while True:
            text_font = font(path, max(1, int(round(self.s(size)))))
            probe = ImageDraw.Draw(Image.new("L", (1, 1)))
            bbox = probe.multiline_textbbox((0, 0), text, font=text_font, spacing=self.s(spacing), align=align,
                                            stroke_width=int(self.s(ow)))
            tw, th = bbox[2] - bbox[0], bbox[3] - bbox[1]
            if not max_w or tw <= self.s(max_w) or size <= 8:
                break
            size *= 0.92
        if "center" in layer:
            ax, ay = get_numbers(layer, "center", self.where, 2)
            anchor = "mm"
        else:
            ax, ay = get_numbers(layer, "pos", self.where, 2, [0, 0])
            anchor = get(layer, "anchor", self.where, str, "la")
        h_, v_ = anchor[0], anchor[1] if len(anchor) > 1 else "a"
        x = self.s(ax) - {"l": 0, "m": tw / 2, "r": tw}.get(h_, 0)
        y = self.s(ay) - {"a": 0, "t": 0, "m": th / 2, "b": th, "d": th, "s": th}.get(v_, 0)
        pad = int(self.s(ow)) + 4
        img = Image.new("RGBA", (int(tw) + 2 * pad, int(th) + 2 * pad), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        d.multiline_text((pad - bbox[0], pad - bbox[1]), text, font=text_font, fill=col, spacing=self.s(spacing),
                         align=align, stroke_width=int(self.s(ow)), stroke_fill=ocol)
        self.paste(img, x - pad, y - pad, layer)

    def layer_image(self, layer):
        src = get(layer, "src", self.where, str, required=True)
        path = self.input_path(src, "src")
        x, y, w, h = self.rect(layer)
        try:
            img = Image.open(path).convert("RGBA")
        except OSError as e:
            self.where.fail("src", f"cannot read {src}: {e}")
        img = img.resize((max(1, int(self.s(w))), max(1, int(self.s(h)))), Image.LANCZOS)
        self.paste(img, self.s(x), self.s(y), layer)

    def layer_panel(self, layer):
        x, y, w, h = self.rect(layer)
        radius = get(layer, "radius", self.where, float, 24)
        bw = get(layer, "border_width", self.where, float, 6)
        border = layer.get("border", "#c8894a")
        cols = layer.get("colors", ["#fffaf0", "#ffe9c4"])
        shadow = layer.get("shadow", {"offset": [0, 5], "color": "#00000040", "blur": 6})
        self.layer_rect({"type": "rect", "rect": [x, y, w, h], "radius": radius, "outline": border, "width": bw,
                         "fill": {"colors": cols, "dir": "down"}, "shadow": shadow,
                         "opacity": layer.get("opacity", 1.0)})
        if layer.get("inner", True) and w > 4 * bw and h > 4 * bw:
            i = bw * 1.6
            self.layer_rect({"type": "rect", "rect": [x + i, y + i, w - 2 * i, h - 2 * i],
                             "radius": max(0, radius - i), "outline": "#ffffffb0", "width": max(2, bw / 3)})

    def layer_button(self, layer):
        x, y, w, h = self.rect(layer)
        cols = layer.get("colors", ["#8fe36a", "#3fae2a"])
        border = layer.get("border", "#2d7d1f")
        radius = get(layer, "radius", self.where, float, h / 2)
        self.layer_rect({"type": "rect", "rect": [x, y + 4, w, h - 4], "radius": radius, "fill": border,
                         "shadow": layer.get("shadow", {"offset": [0, 3], "color": "#00000040", "blur": 4})})
        self.layer_rect({"type": "rect", "rect": [x, y, w, h - 6], "radius": radius, "outline": border,
                         "width": get(layer, "border_width", self.where, float, 4),
                         "fill": {"colors": cols, "dir": "down"}})
        self.layer_rect({"type": "rect", "rect": [x + radius * 0.5, y + 6, w - radius, (h - 6) * 0.35],
                         "radius": (h - 6) * 0.17, "fill": "#ffffff55"})
        label = layer.get("label")
        if label:
            self.layer_text({"type": "text", "text": label, "font": layer.get("font", "round"),
                             "size": layer.get("size", h * 0.45), "center": [x + w / 2, y + (h - 6) / 2 + 1],
                             "color": layer.get("text_color", "#ffffff"), "max_width": w - 24,
                             "outline": {"color": layer.get("text_outline", border), "width": 3}})

    # -- inputs and result
    def input_path(self, src, key):
        rel = safe_relpath(src, self.where, key)
        path = os.path.join(self.dir, rel)
        if not os.path.isfile(path):
            self.where.fail(key, f"input file {src} not found")
        self.inputs.append(path)
        return path

    def result(self):
        if self.ss == 1:
            return self.base
        # Area averaging: an exact downsample that leaves no ringing halo for trimming to keep.
        return self.base.reduce(self.ss)


def _shift(layer, off):
    """A template layer moved by off: every point-like key is shifted."""
    dx, dy = off
    out = dict(layer)
    for k in ("rect",):
        if k in out and isinstance(out[k], list) and len(out[k]) == 4:
            r = out[k]
            out[k] = [r[0] + dx, r[1] + dy, r[2], r[3]]
    for k in ("center", "pos"):
        if k in out and isinstance(out[k], list) and len(out[k]) == 2:
            out[k] = [out[k][0] + dx, out[k][1] + dy]
    if "points" in out and isinstance(out["points"], list):
        out["points"] = [[p[0] + dx, p[1] + dy] for p in out["points"]]
    if out.get("type") == "use":
        o = out.get("offset", [0, 0])
        out["offset"] = [o[0] + dx, o[1] + dy]
    return out


def render_picture(desc, where, recipe_dir, templates, inputs=None, layers=None):
    """Draws a picture desc (size, layers, emoji or src shorthands); returns an RGBA image.
    `layers` adds layer types drawn elsewhere ({type: fn(painter, layer)})."""
    size = get_numbers(desc, "size", where, 2)
    if "src" in desc and "layers" not in desc and "emoji" not in desc:
        p = Painter(1, 1, where, recipe_dir, templates, inputs=inputs)
        path = p.input_path(desc["src"], "src")
        try:
            img = Image.open(path).convert("RGBA")
        except OSError as e:
            where.fail("src", f"cannot read {desc['src']}: {e}")
        if size:
            img = img.resize((int(size[0]), int(size[1])), Image.LANCZOS)
        return img
    if size is None:
        where.fail("size", "missing")
    w, h = int(size[0]), int(size[1])
    if w <= 0 or h <= 0 or w > 4096 or h > 4096:
        where.fail("size", f"{w} x {h} is out of range")
    ss = get(desc, "ss", where, int, 2 if w * h <= 1200 * 800 else 1)
    p = Painter(w, h, where, recipe_dir, templates, ss=ss, inputs=inputs, layers=layers)
    if "emoji" in desc:
        pad = get(desc, "pad", where, float, 0.06)
        p.layer_emoji({"char": desc["emoji"], "size": min(w, h) * (1 - 2 * pad), "center": [w / 2, h / 2],
                       "flip": desc.get("flip", False)})
    p.draw_layers(desc.get("layers", []))
    return p.result()
