"""Fonts, emoji pictures and image encoding: the helpers every picture-making module shares."""

import functools
import io
import os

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


def encode_image(img, out, where, quality=88, trailer_byte=None):
    """The bytes of a PNG or JPEG (by out's extension); JPEG flattens onto white."""
    buf = io.BytesIO()
    ext = os.path.splitext(out)[1].lower()
    if ext == ".png":
        img.save(buf, "PNG")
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
