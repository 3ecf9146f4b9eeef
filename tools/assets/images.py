"""Fonts, emoji pictures and image encoding: the helpers every picture-making module shares."""

import functools
import io
import os

import numpy
from PIL import Image, ImageChops, ImageDraw, ImageFont

EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
NANUM = "/usr/share/fonts/truetype/nanum/"
FONT_FACES = {
    # Fallback chains: the first file that exists wins.
    "round": ["NanumSquareRoundB.ttf", "NanumGothicExtraBold.ttf", "NanumGothicBold.ttf"],
    "plain": ["NanumGothic.ttf", "NanumBarunGothic.ttf"],
    "bold": ["NanumGothicBold.ttf", "NanumSquareB.ttf"],
}


def font_file(face, where, key="font"):
    if face not in FONT_FACES:
        where.fail(key, f"unknown font face {face!r} (round, plain, bold)")
    for name in FONT_FACES[face]:
        path = os.path.join(NANUM, name)
        if os.path.exists(path):
            return path
    where.fail(key, f"no font file for face {face!r} in {NANUM} (install fonts-nanum)")


@functools.lru_cache(maxsize=64)
def font(path, size):
    return ImageFont.truetype(path, size)


@functools.lru_cache(maxsize=512)
def emoji_image(ch):
    """The emoji font's colour picture of ch, trimmed; None when the font has no glyph."""
    img = Image.new("RGBA", (160 * max(1, len(ch)), 160), (0, 0, 0, 0))
    ImageDraw.Draw(img).text((8, 8), ch, font=font(EMOJI_FONT, 109), embedded_color=True)
    bbox = img.getbbox()
    if not bbox:
        return None
    img = img.crop(bbox)
    # A missing glyph draws a plain box; real emoji have colour.
    if img.convert("RGB").getextrema() and _is_grey(img):
        return None
    return img


def _is_grey(img):
    rgb = img.convert("RGB")
    r, g, b = rgb.split()
    return ImageChops.difference(r, g).getbbox() is None and ImageChops.difference(g, b).getbbox() is None


# A PNG is stored with a palette of at most 256 colours (libimagequant) where no one can see it:
# its structural similarity to the full-colour picture, as the game shows it (colours
# premultiplied by alpha, and the alpha), is at least this on every channel; else in full colour.
MIN_SSIM = 0.98
_SSIM_WINDOW = 8


def ssim(a, b):
    """The lowest mean structural similarity (Wang et al., 8 x 8 windows) over the channels of
    two RGBA pictures of one size, each premultiplied by its alpha as the game draws it."""
    def channels(img):
        px = numpy.asarray(img.convert("RGBA"), dtype=numpy.float64)
        alpha = px[..., 3:4] / 255.0
        return numpy.concatenate([px[..., :3] * alpha, px[..., 3:4]], axis=2)

    def window_means(x):
        # Sums over every 8 x 8 window through an integral image; pictures smaller than a window
        # are one window.
        w = min(_SSIM_WINDOW, x.shape[0], x.shape[1])
        c = numpy.pad(x.cumsum(0).cumsum(1), ((1, 0), (1, 0)))
        return (c[w:, w:] - c[:-w, w:] - c[w:, :-w] + c[:-w, :-w]) / (w * w)

    x, y = channels(a), channels(b)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    lowest = 1.0
    for k in range(4):
        p, q = x[..., k], y[..., k]
        mp, mq = window_means(p), window_means(q)
        vp = window_means(p * p) - mp * mp
        vq = window_means(q * q) - mq * mq
        cov = window_means(p * q) - mp * mq
        score = ((2 * mp * mq + c1) * (2 * cov + c2)) / ((mp * mp + mq * mq + c1) * (vp + vq + c2))
        lowest = min(lowest, float(score.mean()))
    return lowest


def png_bytes(img):
    """The smaller of the picture in full colour and with a palette that passes MIN_SSIM, both
    compressed as far as the encoder goes (the same picture gives the same bytes)."""
    rgba = img.convert("RGBA")
    full = io.BytesIO()
    rgba.save(full, "PNG", optimize=True)
    best = full.getvalue()
    palette = rgba.quantize(256, method=Image.Quantize.LIBIMAGEQUANT)
    if ssim(rgba, palette.convert("RGBA")) >= MIN_SSIM:
        small = io.BytesIO()
        palette.save(small, "PNG", optimize=True)
        if len(small.getvalue()) < len(best):
            best = small.getvalue()
    return best


def encode_image(img, out, where, quality=88, trailer_byte=None):
    """The bytes of a PNG (see png_bytes) or JPEG (by out's extension); JPEG flattens onto
    white."""
    buf = io.BytesIO()
    ext = os.path.splitext(out)[1].lower()
    if ext == ".png":
        buf.write(png_bytes(img))
    elif ext in (".jpg", ".jpeg"):
        rgb = Image.new("RGB", img.size, (255, 255, 255))
        rgb.paste(img, mask=img.getchannel("A") if img.mode == "RGBA" else None)
        rgb.save(buf, "JPEG", quality=quality, optimize=True)
    else:
        where.fail("out", f"a picture must end in .png or .jpg, not {ext!r}")
    data = buf.getvalue()
    if trailer_byte is not None:
        if ext != ".png":
            where.fail("trailer_byte", "only a PNG can carry a trailer byte")
        data += bytes([trailer_byte & 0xFF])
    return data
