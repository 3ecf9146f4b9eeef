"""What each recipe kind produces: the bytes of its output files."""

import io
import json
import os

import draw
import pack
import skeleton
import sound
from images import encode_image, font_file
from recipes import Where, copy_matches, get, safe_relpath


def build(job, res):
    kind = job.entry.get("kind")
    fn = KINDS.get(kind)
    if fn is None:
        job.where.fail("kind", f"unknown kind {kind!r} ({', '.join(sorted(k for k in KINDS if k != 'static'))})")
    fn(job, res)


def read_input(job, res, src, key="src"):
    rel = safe_relpath(src, job.where, key)
    path = os.path.join(job.dir, rel)
    if not os.path.isfile(path):
        job.where.fail(key, f"input file {src} not found")
    res.inputs.add(path)
    with open(path, "rb") as f:
        return f.read()


def kind_picture(job, res):
    e, where = job.entry, job.where
    inputs = []
    img = draw.render_picture(e, where, job.dir, job.templates, inputs=inputs,
                              layers=skeleton.picture_layers(job.content))
    res.inputs.update(inputs)
    trailer = get(e, "trailer_byte", where, int)
    if trailer is not None and not -128 <= trailer <= 127:
        where.fail("trailer_byte", f"{trailer} is outside -128..127")
    quality = get(e, "quality", where, int, 88)
    res.files[job.out] = encode_image(img, job.out, where, quality, trailer)
    res.pictures.append(job.out)


def render_frames(job, frames, res, key="frames"):
    """Draws the frames of a sheet or an atlas: [(name, image)] in list order, names unique."""
    where = job.where
    if not isinstance(frames, list) or not frames:
        where.fail(key, "must be a non-empty list")
    out, seen = [], set()
    layers = skeleton.picture_layers(job.content)
    for i, fr in enumerate(frames):
        if not isinstance(fr, dict):
            where.fail(f"{key}[{i}]", "must be an object")
        name = get(fr, "name", where, str, required=True)
        if name in seen:
            where.fail(f"{key}.{name}", "frame name used twice")
        seen.add(name)
        inputs = []
        fw = Where(where.recipe, f"{where.out}:{name}")
        img = draw.render_picture(fr, fw, job.dir, job.templates, inputs=inputs, layers=layers)
        res.inputs.update(inputs)
        out.append((name, img))
    return out


def kind_sheet(job, res):
    e, where = job.entry, job.where
    padding = get(e, "padding", where, int, 2)
    do_trim = get(e, "trim", where, bool, True)
    items, info = [], {}
    for name, img in render_frames(job, e.get("frames"), res):
        if do_trim:
            cropped, (tx, ty) = pack.trim(img)
        else:
            cropped, (tx, ty) = img, (0, 0)
        items.append((name, cropped))
        info[name] = (cropped.width, cropped.height, img.width, img.height, tx, ty)
    size, pos = pack.pack(items, padding)
    if max(size) > 4096:
        where.fail("frames", f"the sheet would be {size[0]} x {size[1]}, larger than 4096")
    page = pack.compose(size, items, pos)
    png = os.path.basename(job.out) + ".png"
    frames = {n: (pos[n][0], pos[n][1]) + info[n] for n in info}
    res.files[job.out + ".plist"] = pack.plist_bytes(png, size, frames)
    res.files[job.out + ".png"] = encode_image(page, job.out + ".png", where)
    res.pictures.append(job.out + ".png")


def kind_font(job, res):
    face = get(job.entry, "face", job.where, str, required=True)
    path = font_file(face, job.where, "face")
    res.inputs.add(path)
    res.files[job.out] = subset_font(path)


# What a text of the game can hold: Latin, Hangul (syllables, jamo, compatibility jamo and their
# extensions), punctuation, symbols, circled and fullwidth forms. The fonts' Hanja and other
# scripts, which no text of the game has, stay out, and so do a font's hinting sources (VTT's
# TSI tables) and its TrueType hinting programs: the engine loads glyphs with light hinting,
# which FreeType does with its auto-hinter whatever the font holds, and stb_truetype does not
# hint, so no renderer of ours runs them. The outlines stay as they are.
FONT_UNICODES = ("U+0000-024F,U+1100-11FF,U+2000-206F,U+20A0-20CF,U+2100-218F,U+2190-21FF,"
                 "U+2460-24FF,U+25A0-25FF,U+2600-26FF,U+3000-303F,U+3130-318F,U+3200-32FF,"
                 "U+A960-A97F,U+AC00-D7A3,U+D7B0-D7FF,U+FF00-FFEF")


def subset_font(path):
    from fontTools import subset

    options = subset.Options()
    options.layout_features = ["*"]
    options.hinting = False
    options.drop_tables += ["TSI0", "TSI1", "TSI2", "TSI3", "TSI5"]
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(FONT_UNICODES))
    subsetter.subset(font)
    out = io.BytesIO()
    subset.save_font(font, out, options)
    return out.getvalue()


def kind_copy(job, res):
    e = job.entry
    if "files" in e:
        if not job.out.endswith("/"):
            job.where.fail("out", "must end in / when `files` is a glob")
        for rel, path in copy_matches(e, job.dir, job.where):
            res.inputs.add(path)
            with open(path, "rb") as f:
                res.files[job.out + rel] = f.read()
        return
    src = get(e, "src", job.where, str, required=True)
    res.files[job.out] = read_input(job, res, src)


def kind_data(job, res):
    """A data file the game reads, written from the entry's `json` value."""
    if "json" not in job.entry:
        job.where.fail("json", "missing")
    res.files[job.out] = (json.dumps(job.entry["json"], ensure_ascii=False, indent=2) + "\n").encode()


def kind_static(job, res):
    path = job.entry["src"]
    res.inputs.add(path)
    with open(path, "rb") as f:
        res.files[job.out] = f.read()


KINDS = {
    "picture": kind_picture,
    "sheet": kind_sheet,
    "font": kind_font,
    "copy": kind_copy,
    "data": kind_data,
    "static": kind_static,
    "skeleton": skeleton.build,
    "speech": sound.build,
    "voice": sound.build,
    "tone": sound.build,
    "music": sound.build,
}
