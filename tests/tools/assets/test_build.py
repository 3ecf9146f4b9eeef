#!/usr/bin/python3
"""The asset builder on a small recipe set: formats, incremental and deterministic builds, errors."""

import json
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILDER = os.path.join(ROOT, "tools", "assets", "build.py")
FIXTURE = os.path.join(ROOT, "tests", "fixtures", "tools", "content")
PY = "/usr/bin/python3"

from PIL import Image  # noqa: E402


def run_builder(content, out, *extra):
    """Runs the builder as the build does; returns (exit code, stdout, stderr)."""
    p = subprocess.run([PY, BUILDER, "--content", content, "--out", os.path.join(out, "assets"),
                        "--server-out", os.path.join(out, "server"), "--state", os.path.join(out, "state"),
                        "-j", "2", *extra], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def tree_bytes(root):
    out = {}
    for d, _, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            with open(p, "rb") as fh:
                out[os.path.relpath(p, root)] = fh.read()
    return out


def parse_rect(s):
    return [int(float(v)) for v in re.findall(r"-?[\d.]+", s)]


def mp3_seconds(path, tmp):
    wav = os.path.join(tmp, "decoded.wav")
    subprocess.run(["mpg123", "-q", "-w", wav, path], check=True, capture_output=True)
    with wave.open(wav) as w:
        return w.getnframes() / w.getframerate()


class FixtureBuild(unittest.TestCase):
    """One build of the fixture set, shared by the checks of what it produced."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="assets-test-")
        cls.content = os.path.join(cls.tmp, "content")
        shutil.copytree(FIXTURE, cls.content)
        cls.out = os.path.join(cls.tmp, "out")
        cls.rc, cls.stdout, cls.stderr = run_builder(cls.content, cls.out)
        cls.assets = os.path.join(cls.out, "assets")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.assets, rel)

    def test_build_succeeds_with_manifest_and_static_files(self):
        self.assertEqual(self.rc, 0, self.stderr)
        with open(self.path("data/hello.json"), "rb") as f, open(os.path.join(FIXTURE, "static/data/hello.json"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertTrue(os.path.isfile(os.path.join(self.out, "server", "event", "1.png")))
        self.assertFalse(os.path.exists(self.path("event/1.png")))

    def test_pictures_have_their_size_and_format(self):
        for rel, fmt, size in [("t/panel.png", "PNG", (120, 80)), ("t/back.jpg", "JPEG", (64, 40))]:
            with Image.open(self.path(rel)) as im:
                self.assertEqual((im.format, im.size), (fmt, size), rel)

    def test_face_trailer_byte(self):
        # Faces below 5 end in their signed offset byte after the PNG and still decode.
        for rel, byte in [("t/face3_1.png", -10), ("t/face4_2.png", 7), ("t/face7_1.png", None)]:
            with open(self.path(rel), "rb") as f:
                data = f.read()
            iend = data.rindex(b"IEND") + 8
            if byte is None:
                self.assertEqual(len(data), iend, rel)
            else:
                self.assertEqual(len(data), iend + 1, rel)
                self.assertEqual(int.from_bytes(data[-1:], "big", signed=True), byte, rel)
            with Image.open(self.path(rel)) as im:
                im.load()
                self.assertEqual(im.size, (32, 32))

    def test_sheet_frames_fit_their_page_and_do_not_overlap(self):
        with open(self.path("t/sheet.plist"), "rb") as f:
            doc = plistlib.load(f)
        meta = doc["metadata"]
        self.assertEqual(meta["format"], 2)
        self.assertEqual(meta["textureFileName"], "sheet.png")
        with Image.open(self.path("t/sheet.png")) as page:
            self.assertEqual(parse_rect(meta["size"]), list(page.size))
            pw, ph = page.size
            alpha = page.convert("RGBA").getchannel("A")
        frames = doc["frames"]
        self.assertEqual(sorted(frames), ["apple.png", "box.png", "star0.png", "star1.png", "star2.png", "star3.png"])
        rects = {}
        for name, fr in frames.items():
            x, y, w, h = parse_rect(fr["frame"])
            sw, sh = parse_rect(fr["sourceSize"])
            cx, cy, cw, ch = parse_rect(fr["sourceColorRect"])
            self.assertFalse(fr["rotated"])
            self.assertTrue(0 <= x and 0 <= y and x + w <= pw and y + h <= ph, name)
            self.assertEqual((cw, ch), (w, h), name)
            self.assertTrue(0 <= cx and 0 <= cy and cx + w <= sw and cy + h <= sh, name)
            rects[name] = (x, y, w, h)
        names = sorted(rects)
        for i, a in enumerate(names):
            ax, ay, aw, ah = rects[a]
            for b in names[i + 1:]:
                bx, by, bw, bh = rects[b]
                self.assertFalse(ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah, (a, b))
        # Trimming: the 40x20 box inside a 50x30 frame is packed as 40x20, offset zero (centred).
        self.assertEqual(rects["box.png"][2:], (40, 20))
        self.assertEqual(frames["box.png"]["offset"], "{0,0}")
        self.assertEqual(parse_rect(frames["box.png"]["sourceSize"]), [50, 30])
        # The packed pixels are the frame's: the apple is opaque in the middle of its rect.
        x, y, w, h = rects["apple.png"]
        self.assertGreater(alpha.getpixel((x + w // 2, y + h // 2)), 200)

    def test_sounds_decode_with_expected_lengths(self):
        table = [("t/click.mp3", 0.03, 0.3), ("t/ding.mp3", 0.6, 1.6), ("t/loop.mp3", 1.9, 2.2),
                 ("t/hi.mp3", 0.2, 2.5), ("t/hi_en.mp3", 0.2, 2.5), ("t/dodam_yaho.mp3", 0.2, 2.5)]
        for rel, lo, hi in table:
            secs = mp3_seconds(self.path(rel), self.tmp)
            self.assertTrue(lo <= secs <= hi, f"{rel}: {secs:.2f} s")

    def test_second_build_changes_nothing_and_same_sources_give_same_bytes(self):
        before = tree_bytes(self.assets)
        rc, stdout, stderr = run_builder(self.content, self.out, "-v")
        self.assertEqual(rc, 0, stderr)
        self.assertNotIn("built ", stdout.replace("0 built", ""))
        self.assertRegex(stdout, r"assets: 0 built, \d+ up to date")
        self.assertTrue(tree_bytes(self.assets) == before)
        # A fresh folder from the same sources holds the same bytes.
        other = os.path.join(self.tmp, "other")
        rc, _, stderr = run_builder(self.content, other)
        self.assertEqual(rc, 0, stderr)
        after = tree_bytes(os.path.join(other, "assets"))
        self.assertEqual(sorted(after), sorted(before))
        self.assertEqual([k for k in before if after[k] != before[k]], [])


class Incremental(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="assets-test-")
        self.content = os.path.join(self.tmp, "content")
        os.makedirs(os.path.join(self.content, "characters"))
        shutil.copy(os.path.join(FIXTURE, "characters", "characters.json"), os.path.join(self.content, "characters"))
        self.out = os.path.join(self.tmp, "out")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write(self, rel, data):
        p = os.path.join(self.content, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8") as f:
            f.write(data if isinstance(data, str) else json.dumps(data, ensure_ascii=False))

    def pic(self, out, color):
        return {"kind": "picture", "out": out, "size": [8, 8], "layers": [{"type": "fill", "color": color}]}

    def test_changed_entry_rebuilds_alone_and_dropped_output_is_removed(self):
        self.write("a.recipe.json", {"assets": [self.pic("a.png", "#ff0000"), self.pic("b.png", "#00ff00")]})
        self.assertEqual(run_builder(self.content, self.out)[0], 0)
        self.write("a.recipe.json", {"assets": [self.pic("a.png", "#0000ff")]})
        rc, stdout, stderr = run_builder(self.content, self.out, "-v")
        self.assertEqual(rc, 0, stderr)
        self.assertIn("built assets:a.png", stdout)
        self.assertIn("removed assets:b.png", stdout)
        self.assertFalse(os.path.exists(os.path.join(self.out, "assets", "b.png")))
        with Image.open(os.path.join(self.out, "assets", "a.png")) as im:
            self.assertEqual(im.convert("RGB").getpixel((4, 4)), (0, 0, 255))
        # An output edited or deleted behind the builder's back is made again.
        os.remove(os.path.join(self.out, "assets", "a.png"))
        rc, stdout, _ = run_builder(self.content, self.out, "-v")
        self.assertIn("built assets:a.png", stdout)

    def test_only_builds_matching_outputs(self):
        self.write("a.recipe.json", {"assets": [self.pic("a.png", "#ff0000"), self.pic("sub/b.png", "#00ff00")]})
        rc, stdout, stderr = run_builder(self.content, self.out, "--only", "sub/*")
        self.assertEqual(rc, 0, stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.out, "assets", "sub", "b.png")))
        self.assertFalse(os.path.exists(os.path.join(self.out, "assets", "a.png")))

    def test_manifest_names_every_missing_file(self):
        self.write("a.recipe.json", {"assets": [self.pic("a.png", "#ff0000"),
                                                {"kind": "sheet", "out": "s", "frames": [dict(self.pic("x", "#ffffff"), name="f1.png")]}]})
        self.write("manifest.txt", "a.png\nmissing{1..2}.png  # two\ns.plist:f{1,2}.png\n")
        rc, _, stderr = run_builder(self.content, self.out)
        self.assertEqual(rc, 1)
        for line in ["content/manifest.txt:2: missing1.png", "content/manifest.txt:2: missing2.png",
                     "content/manifest.txt:3: s.plist:f2.png: no such frame"]:
            self.assertIn(line, stderr)
        self.assertNotIn("a.png", stderr)
        self.assertNotIn("f1.png", stderr)

    def test_errors_name_file_output_and_key(self):
        cases = [
            ({"kind": "picture", "out": "p.png", "size": [10, 10], "layers": [{"type": "fill", "color": "red!"}]},
             "content/bad.recipe.json: p.png: color: bad colour 'red!'"),
            ({"kind": "picture", "out": "p.png", "size": [10, 10], "layers": [{"type": "blob"}]},
             "content/bad.recipe.json: p.png: layers.type: unknown layer type 'blob'"),
            ({"kind": "picture", "out": "p.gif", "size": [10, 10]}, "content/bad.recipe.json: p.gif: out:"),
            ({"kind": "picture", "out": "p.png", "size": [10, 10], "trailer_byte": 300},
             "content/bad.recipe.json: p.png: trailer_byte: 300 is outside -128..127"),
            ({"kind": "picture", "out": "p.png", "src": "nope.png"}, "content/bad.recipe.json: p.png: src: input file nope.png not found"),
            ({"kind": "picture", "out": "../p.png", "size": [1, 1]}, "content/bad.recipe.json: ../p.png: out: '../p.png' must be a relative path"),
            ({"kind": "tone", "out": "s.mp3", "notes": "C5 H9"}, "content/bad.recipe.json: s.mp3: notes: bad note 'H9'"),
            ({"kind": "music", "out": "m.mp3", "melody": "C5 D5", "bass": "C3"}, "content/bad.recipe.json: m.mp3: bass: 1 steps, the melody has 2"),
            ({"kind": "voice", "out": "v.mp3", "character": "nobody", "say": "yaho"}, "content/bad.recipe.json: v.mp3: character: unknown character 'nobody'"),
            ({"kind": "sheet", "out": "s", "frames": [{"name": "a.png", "size": [4, 4]}, {"name": "a.png", "size": [4, 4]}]},
             "content/bad.recipe.json: s: frames.a.png: frame name used twice"),
            ({"kind": "fancy", "out": "f"}, "content/bad.recipe.json: f: kind: unknown kind 'fancy'"),
        ]
        for entry, message in cases:
            with self.subTest(message=message):
                self.write("bad.recipe.json", {"assets": [entry]})
                rc, _, stderr = run_builder(self.content, self.out)
                self.assertEqual(rc, 1)
                self.assertIn(message, stderr)
                self.assertNotIn("Traceback", stderr)
        self.write("bad.recipe.json", "{not json")
        rc, _, stderr = run_builder(self.content, self.out)
        self.assertIn("content/bad.recipe.json: not valid JSON", stderr)
        self.write("bad.recipe.json", {"assets": [self.pic("a.png", "#fff")]})
        self.write("other.recipe.json", {"assets": [self.pic("a.png", "#000")]})
        rc, _, stderr = run_builder(self.content, self.out)
        self.assertEqual(rc, 1)
        self.assertIn("out: a.png is also written by content/bad.recipe.json: a.png", stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
