#!/usr/bin/python3
"""The asset builder on a small recipe set: formats, incremental and deterministic builds, errors."""

import array
import ast
import contextlib
import io
import json
import math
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

from PIL import Image, ImageDraw  # noqa: E402


def run_builder(content, out, *extra):
    """Runs the builder as the build does; returns (exit code, stdout, stderr)."""
    p = subprocess.run([PY, BUILDER, "--content", content, "--out", os.path.join(out, "assets"),
                        "--server-out", os.path.join(out, "server"), "--state", os.path.join(out, "state"),
                        "-j", "2", *extra], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def run_in_process(content, out):
    """The builder's main() on one process, for the many small error cases (no start-up cost)."""
    sys.path.insert(0, os.path.dirname(BUILDER))
    import build

    err, std = io.StringIO(), io.StringIO()
    with contextlib.redirect_stderr(err), contextlib.redirect_stdout(std):
        rc = build.main(["--content", content, "--out", os.path.join(out, "assets"), "--server-out",
                         os.path.join(out, "server"), "--state", os.path.join(out, "state"), "-j", "1"])
    return rc, std.getvalue(), err.getvalue()


def held(path):
    """The file holding a built output's bytes: its own, or the one the asset folder's index of
    shared copies (links.txt at its root) names for it."""
    d = os.path.dirname(path)
    while not os.path.exists(path) and d != os.path.dirname(d):
        index = os.path.join(d, "links.txt")
        if os.path.isfile(index):
            with open(index, encoding="utf-8") as f:
                links = dict(line.rstrip("\n").split("\t", 1) for line in f if "\t" in line)
            rel = os.path.relpath(path, d)
            return os.path.join(d, links[rel]) if rel in links else path
        d = os.path.dirname(d)
    return path


def tree_bytes(root):
    out = {}
    for d, _, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            with open(p, "rb") as fh:
                out[os.path.relpath(p, root)] = fh.read()
    return out


# The level each kind of sound is built to: RMS of the 20 ms windows above -50 dB, in dB; an
# entry's "level" names another (sounds that play in the frame a word is spoken).
LEVELS = {"speech": -20, "voice": -20, "tone": -24, "music": -29, "reaction": -31, "accent": -37}


def level_db(path):
    """The level of a decoded MP3, measured as the builder defines it."""
    raw = subprocess.run(["sox", held(path), "-t", "raw", "-r", "22050", "-e", "signed", "-b", "16", "-c", "1", "-"],
                         check=True, capture_output=True).stdout
    pcm = array.array("h", raw[:len(raw) // 2 * 2])
    if sys.byteorder == "big":
        pcm.byteswap()
    loud = []
    for i in range(0, len(pcm), 441):
        w = pcm[i:i + 441]
        ms = sum(v * v for v in w) / len(w) / 32768 ** 2
        if ms > 1e-5:
            loud.append(ms)
    return 10 * math.log10(sum(loud) / len(loud)) if loud else -math.inf


def level_faults(content, root):
    """Every sound that a recipe of `content` builds into `root`, against its kind's level."""
    sys.path.insert(0, os.path.dirname(BUILDER))
    import build

    jobs, _, errors = build.collect(content)
    faults, measured = list(errors), 0
    for job in jobs:
        kind = job.entry.get("kind")
        if kind not in LEVELS or job.tree != "assets":
            continue
        name = job.entry.get("level", kind)
        level = level_db(os.path.join(root, job.out))
        measured += 1
        if abs(level - LEVELS[name]) > 1.0:
            faults.append(f"{job.out} ({name}): {level:.1f} dB, not {LEVELS[name]}")
    return faults, measured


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
        return held(os.path.join(self.assets, rel))

    def test_build_succeeds_with_manifest_and_static_files(self):
        self.assertEqual(self.rc, 0, self.stderr)
        with open(self.path("data/hello.json"), "rb") as f, open(os.path.join(FIXTURE, "static/data/hello.json"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertTrue(os.path.isfile(os.path.join(self.out, "server", "event", "1.png")))
        self.assertFalse(os.path.exists(self.path("event/1.png")))

    def test_copies_keep_bytes_and_paths_below_the_glob(self):
        for rel, src in [("t/c/one.json", "data/a.json"), ("t/c/all/a.json", "data/a.json"),
                         ("t/c/all/sub/b.json", "data/sub/b.json")]:
            with open(self.path(rel), "rb") as f, open(os.path.join(FIXTURE, src), "rb") as g:
                self.assertEqual(f.read(), g.read(), rel)

    def test_pictures_have_their_size_and_format(self):
        for rel, fmt, size in [("t/panel.png", "PNG", (120, 80)), ("t/back.jpg", "JPEG", (64, 40))]:
            with Image.open(self.path(rel)) as im:
                self.assertEqual((im.format, im.size), (fmt, size), rel)
        # A posed character fills its box: feet near the bottom, head near the top, clear corners.
        with Image.open(self.path("t/pose.png")) as im:
            px = im.convert("RGBA")  # as the game reads it, a palette or not
            box = px.getchannel("A").getbbox()
            self.assertLessEqual(abs((box[3] - box[1]) - 110), 2)
            self.assertEqual(px.getpixel((0, 0))[3], 0)
        # An outline is a ring: red on the border, clear outside, and inside only the fill: none,
        # or a translucent one that keeps its own alpha (the outline colour does not show through).
        for rel, inside in [("t/ring.png", (0, 0, 0, 0)), ("t/glass.png", (0, 0, 255, 0x40))]:
            with Image.open(self.path(rel)) as im:
                px = im.convert("RGBA")
                centre = px.getpixel((20, 20))
                self.assertEqual(centre[3] and centre[:3], inside[3] and inside[:3], rel)
                self.assertLessEqual(abs(centre[3] - inside[3]), 2, rel)
                self.assertEqual(px.getpixel((20, 4))[:3], (255, 0, 0), rel)
                self.assertGreater(px.getpixel((20, 4))[3], 200, rel)
                self.assertEqual(px.getpixel((0, 20))[3], 0, rel)

    def test_face_trailer_byte(self):
        # Faces below 5 end in their signed offset byte after the PNG and still decode.
        for rel, byte in [("t/face3_1.png", -10), ("t/face4_2.png", 7), ("t/face7_1.png", None), ("t/face0_1.png", -12)]:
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
                self.assertEqual(im.size, (100, 100) if rel == "t/face0_1.png" else (32, 32))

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

    def read_atlas(self, rel):
        """libgdx text atlas -> (page file, page size, {region: (x, y, w, h, orig w, orig h)})."""
        with open(self.path(rel), encoding="utf-8") as f:
            lines = f.read().split("\n")
        lines = [l for l in lines if l.strip()]
        page, size = lines[0], [int(v) for v in lines[1].split(":")[1].split(",")]
        regions, cur = {}, None
        for line in lines[2:]:
            if not line.startswith(" ") and ":" not in line:
                cur = line
                regions[cur] = {}
            elif line.startswith(" "):
                k, v = line.strip().split(":", 1)
                regions[cur][k] = v.strip()
        out = {}
        for name, r in regions.items():
            x, y = (int(v) for v in r["xy"].split(","))
            w, h = (int(v) for v in r["size"].split(","))
            ow, oh = (int(v) for v in r.get("orig", r["size"]).split(","))
            self.assertEqual(r.get("rotate", "false"), "false")
            out[name] = (x, y, w, h, ow, oh)
        return page, size, out

    def check_skeleton(self, rel):
        """Every reference resolves; regions fit their page; keys ascend. Returns the JSON."""
        with open(self.path(rel + ".json"), encoding="utf-8") as f:
            skel = json.load(f)
        page, size, regions = self.read_atlas(rel + ".atlas")
        self.assertEqual(page, os.path.basename(rel) + ".png")
        with Image.open(self.path(os.path.join(os.path.dirname(rel), page))) as im:
            self.assertEqual(list(im.size), size)
        for name, (x, y, w, h, _, _) in regions.items():
            self.assertTrue(x >= 0 and y >= 0 and x + w <= size[0] and y + h <= size[1], name)
        bones = []
        for b in skel["bones"]:
            self.assertTrue("parent" in b or not bones, b)
            self.assertIn(b.get("parent", None) if bones else None, bones + [None])
            self.assertNotIn(b["name"], bones)
            bones.append(b["name"])
        slots = {s["name"]: s for s in skel["slots"]}
        atts = skel["skins"][0]["attachments"]
        for s in skel["slots"]:
            self.assertIn(s["bone"], bones)
            self.assertIn(s.get("attachment"), atts[s["name"]])
        for slot, by_name in atts.items():
            self.assertIn(slot, slots)
            for name, a in by_name.items():
                region = regions[a.get("path", name)]
                self.assertEqual((a["width"], a["height"]), region[4:], name)
        for an, anim in skel["animations"].items():
            for bone, tls in anim.get("bones", {}).items():
                self.assertIn(bone, bones, an)
                for kind, keys in tls.items():
                    self.assertIn(kind, ("rotate", "translate", "scale", "shear"))
                    times = [k["time"] for k in keys]
                    self.assertEqual(times, sorted(times), (an, bone, kind))
            for slot, tls in anim.get("slots", {}).items():
                for k in tls.get("attachment", []):
                    self.assertIn(k["name"], atts[slot], (an, slot))
        return skel

    @staticmethod
    def duration(anim):
        return max(k["time"] for part in ("bones", "slots") for tls in anim.get(part, {}).values()
                   for keys in tls.values() for k in keys)

    def test_character_skeleton(self):
        skel = self.check_skeleton("t/dodam")
        self.assertEqual({b["name"] for b in skel["bones"]},
                         {"root", "body", "head", "ear_l", "ear_r", "arm_l", "arm_r", "leg_l", "leg_r", "tail"})
        anims = skel["animations"]
        self.assertEqual({n: self.duration(a) for n, a in anims.items()}, {"1": 2, "2": 0.8, "3": 0.8, "4": 1.2, "5": 0.8, "think": 1.4})
        self.assertEqual(anims["5"], anims["3"])
        # The looping ones (idle, cheer) end where they begin; the short ones return to the setup pose.
        for name in ("1", "2", "3", "4", "think"):
            for bone, tls in anims[name]["bones"].items():
                for kind, keys in tls.items():
                    first, last = dict(keys[0]), dict(keys[-1])
                    for k in (first, last):
                        for extra in ("time", "curve", "c2", "c3", "c4"):
                            k.pop(extra, None)
                    if name in ("1", "3"):
                        self.assertEqual(first, last, (name, bone, kind))
                    else:
                        self.assertIn(last, ({"angle": 0}, {"x": 0, "y": 0}, {"x": 1, "y": 1}), (name, bone, kind))
        # Scale 0.5 halves the pictures and the bone offsets; flip mirrors at the root.
        small = self.check_skeleton("t/dodam_small")
        head = [b for b in skel["bones"] if b["name"] == "head"][0]
        small_head = [b for b in small["bones"] if b["name"] == "head"][0]
        self.assertAlmostEqual(small_head["y"], head["y"] / 2, places=2)
        self.assertEqual(small["bones"][0].get("scaleX"), -1)
        # A duration stretches the animation's keys; an alias may replace an animation.
        self.assertEqual(self.duration(small["animations"]["3"]), 1.2)
        self.assertEqual(small["animations"]["2"], small["animations"]["4"])
        w, h = skel["skins"][0]["attachments"]["body"]["body"]["width"], small["skins"][0]["attachments"]["body"]["body"]["width"]
        self.assertLessEqual(abs(h - w / 2), 1)

    def test_prop_skeleton(self):
        skel = self.check_skeleton("t/props")
        self.assertEqual([s["name"] for s in skel["slots"]], ["leaf", "sun"])  # z orders the slots
        sun = skel["animations"]["1"]["bones"]["sun"]
        angles = [k["angle"] for k in sun["rotate"]]
        self.assertEqual((angles[0], angles[-1]), (0, -360))
        # The runtime turns the short way between keys: a spin needs steps below 180 degrees.
        self.assertTrue(all(abs(b - a) < 180 for a, b in zip(angles, angles[1:])))
        bob = sun["translate"]
        self.assertEqual((bob[0]["time"], bob[-1]["time"]), (0, 4))
        self.assertAlmostEqual(bob[0]["y"], 5, places=2)  # phase 0.25 starts at the top
        self.assertAlmostEqual(bob[0]["y"], bob[-1]["y"], places=3)

    def test_sounds_decode_with_expected_lengths(self):
        table = [("t/click.mp3", 0.03, 0.3), ("t/ding.mp3", 0.6, 1.6), ("t/loop.mp3", 1.9, 2.2),
                 ("t/hi.mp3", 0.2, 2.5), ("t/hi_en.mp3", 0.2, 2.5), ("t/dodam_yaho.mp3", 0.2, 2.5), ("t/dodam_smile.mp3", 0.45, 2.5)]
        for rel, lo, hi in table:
            secs = mp3_seconds(self.path(rel), self.tmp)
            self.assertTrue(lo <= secs <= hi, f"{rel}: {secs:.2f} s")

    def test_every_sound_kind_sits_at_its_level(self):
        faults, measured = level_faults(self.content, self.assets)
        self.assertEqual(faults, [])
        self.assertEqual(measured, 7)

    def test_music_loops_without_a_click(self):
        # Decoded loop: the wrap from the last sample to the first is no bigger than a step inside the tune.
        wav = os.path.join(self.tmp, "loop.wav")
        subprocess.run(["mpg123", "-q", "-w", wav, self.path("t/loop.mp3")], check=True, capture_output=True)
        with wave.open(wav) as w:
            frames = w.readframes(w.getnframes())
            channels = w.getnchannels()
        samples = [int.from_bytes(frames[i:i + 2], "little", signed=True) for i in range(0, len(frames), 2 * channels)]
        steps = sorted(abs(b - a) for a, b in zip(samples, samples[1:]))
        typical = steps[int(len(steps) * 0.99)]
        self.assertLessEqual(abs(samples[-1] - samples[0]), typical)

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

    def test_outputs_alike_are_kept_once_and_named_in_the_index(self):
        red = lambda out: self.pic(out, "#ff0000")  # noqa: E731
        assets = os.path.join(self.out, "assets")
        links = os.path.join(assets, "links.txt")
        self.write("a.recipe.json", {"assets": [red("p/a.png"), red("q/b.png"), red("q/c.png"),
                                                self.pic("d.png", "#00ff00")]})
        self.write("manifest.txt", "p/a.png\nq/b.png\nq/c.png\nd.png\n")
        rc, _, stderr = run_builder(self.content, self.out)
        self.assertEqual(rc, 0, stderr)
        first = tree_bytes(assets)
        self.assertEqual(sorted(first), ["d.png", "links.txt", "p/a.png"])
        with open(links, encoding="utf-8") as f:
            self.assertEqual(f.read(), "q/b.png\tp/a.png\nq/c.png\tp/a.png\n")
        # Unchanged, nothing is made again; the copies count as built.
        rc, stdout, _ = run_builder(self.content, self.out, "-v")
        self.assertNotIn("built", stdout.replace("0 built", ""))
        self.assertEqual(tree_bytes(assets), first)
        # The kept file's recipe goes: the next name in order keeps the bytes; one that differs
        # now is a file of its own again.
        self.write("a.recipe.json", {"assets": [red("q/b.png"), red("q/c.png"), self.pic("d.png", "#0000ff")]})
        self.write("manifest.txt", "q/b.png\nq/c.png\n")
        rc, _, stderr = run_builder(self.content, self.out)
        self.assertEqual(rc, 0, stderr)
        now = tree_bytes(assets)
        self.assertEqual(sorted(now), ["d.png", "links.txt", "q/b.png"])
        self.assertEqual(now["q/b.png"], first["p/a.png"])
        self.assertEqual(now["links.txt"], b"q/c.png\tq/b.png\n")
        self.write("a.recipe.json", {"assets": [red("q/b.png"), self.pic("q/c.png", "#0000ff")]})
        self.assertEqual(run_builder(self.content, self.out)[0], 0)
        self.assertEqual(sorted(tree_bytes(assets)), ["links.txt", "q/b.png", "q/c.png"])
        self.assertEqual(tree_bytes(assets)["links.txt"], b"")

    def test_lexicon_changes_what_is_said_and_unused_entries_are_noted(self):
        self.write("a.recipe.json", {"assets": [{"kind": "speech", "out": "s.mp3", "text": "안녕"},
                                                {"kind": "speech", "out": "s_en.mp3", "text": "안녕"}]})
        self.assertEqual(run_builder(self.content, self.out)[0], 0)
        short = mp3_seconds(os.path.join(self.out, "assets", "s.mp3"), self.tmp)
        english = tree_bytes(self.out)[os.path.join("assets", "s_en.mp3")]
        # A Korean text is said in its spoken form; English speech is left alone; an entry that no
        # text uses is noted.
        self.write("speech/lexicon.txt", "# test\n안녕 = 안녕 안녕 안녕  # said three times\n고양이 = 고양이\n")
        rc, stdout, stderr = run_builder(self.content, self.out, "-v")
        self.assertEqual(rc, 0, stderr)
        self.assertIn("built assets:s.mp3", stdout)
        self.assertEqual(tree_bytes(self.out)[os.path.join("assets", "s_en.mp3")], english)
        self.assertGreater(mp3_seconds(os.path.join(self.out, "assets", "s.mp3"), self.tmp), short + 0.4)
        self.assertIn("note: lexicon entry 고양이 is used by no text", stdout)
        self.assertNotIn("lexicon entry 안녕", stdout)
        self.write("speech/lexicon.txt", "안녕 = 안녕\n\n안녕 하세요\n")
        rc, _, stderr = run_in_process(self.content, self.out)
        self.assertEqual(rc, 1)
        self.assertIn("content/speech/lexicon.txt: line 3: not `written = spoken`", stderr)

    def test_included_templates_are_inputs(self):
        self.write("lib/t.json", {"templates": {"dot": [{"type": "fill", "color": "$c"}]}})
        use = {"type": "use", "template": "dot", "vars": {"c": "#ff0000"}}
        self.write("a.recipe.json", {"include": ["lib/t.json"], "assets": [
            {"kind": "picture", "out": "a.png", "size": [4, 4], "layers": [use]}, self.pic("b.png", "#00ff00")]})
        self.assertEqual(run_builder(self.content, self.out)[0], 0)
        self.write("lib/t.json", {"templates": {"dot": [{"type": "fill", "color": "#0000ff"}]}})
        rc, stdout, stderr = run_builder(self.content, self.out, "-v")
        self.assertEqual(rc, 0, stderr)
        self.assertIn("built assets:a.png", stdout)
        self.assertNotIn("built assets:b.png", stdout)
        with Image.open(os.path.join(self.out, "assets", "a.png")) as im:
            self.assertEqual(im.convert("RGB").getpixel((1, 1)), (0, 0, 255))

    def test_frame_names_shared_by_two_sheets_are_noted(self):
        frame = dict(self.pic("x", "#ffffff"), name="same.png")
        other = dict(self.pic("x", "#ffffff"), name="other.png")
        self.write("a.recipe.json", {"assets": [{"kind": "sheet", "out": s, "frames": [f]} for s, f in
                                                [("s1", frame), ("A/s2", frame), ("A/s3", other), ("B/s3", other)]]})
        rc, stdout, stderr = run_builder(self.content, self.out)
        self.assertEqual(rc, 0, stderr)
        # A root sheet's name in an activity's sheet is noted; two activities may share names.
        self.assertIn("note: frame same.png is in A/s2.plist, s1.plist", stdout)
        self.assertNotIn("other.png", stdout)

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
            ({"kind": "picture", "out": "p.png", "size": [10, 10], "layers": [{"type": "line", "points": [[0, 0], [1, "x"]]}]},
             "content/bad.recipe.json: p.png: points: needs at least 2 [x, y] points of numbers"),
            ({"kind": "picture", "out": "p.png", "size": ["a", 10]}, "content/bad.recipe.json: p.png: size: must be a list of 2 numbers"),
            ({"kind": "picture", "out": "p.png", "size": [9, 9], "layers": [{"type": "fill", "rotate": "left", "shadow": 3}]},
             "content/bad.recipe.json: p.png: rotate: wrong type str"),
            ({"kind": "picture", "out": "p.png", "size": [10, 10], "trailer_byte": 300},
             "content/bad.recipe.json: p.png: trailer_byte: 300 is outside -128..127"),
            ({"kind": "picture", "out": "p.png", "src": "nope.png"}, "content/bad.recipe.json: p.png: src: input file nope.png not found"),
            ({"kind": "picture", "out": "../p.png", "size": [1, 1]}, "content/bad.recipe.json: ../p.png: out: '../p.png' must be a relative path"),
            ({"kind": "tone", "out": "s.mp3", "notes": "C5 H9"}, "content/bad.recipe.json: s.mp3: notes: bad note 'H9'"),
            ({"kind": "music", "out": "m.mp3", "melody": "C5 D5", "bass": "C3"}, "content/bad.recipe.json: m.mp3: bass: 1 steps, the melody has 2"),
            ({"kind": "tone", "out": "s.mp3", "preset": "tap", "level": "loud"}, "content/bad.recipe.json: s.mp3: level: unknown level 'loud'"),
            ({"kind": "tone", "out": "s.mp3", "preset": "tap", "level": "music"}, "content/bad.recipe.json: s.mp3: level: unknown level 'music'"),
            ({"kind": "speech", "out": "s.mp3", "text": "가", "lead": -1}, "content/bad.recipe.json: s.mp3: lead: -1 is outside 0..5 seconds"),
            ({"kind": "voice", "out": "v.mp3", "character": "nobody", "say": "yaho"}, "content/bad.recipe.json: v.mp3: character: unknown character 'nobody'"),
            ({"kind": "sheet", "out": "s", "frames": [{"name": "a.png", "size": [4, 4]}, {"name": "a.png", "size": [4, 4]}]},
             "content/bad.recipe.json: s: frames.a.png: frame name used twice"),
            ({"kind": "fancy", "out": "f"}, "content/bad.recipe.json: f: kind: unknown kind 'fancy'"),
            ({"kind": "picture", "out": "dir/", "size": [4, 4]}, "content/bad.recipe.json: dir/: out: names a folder"),
            ({"kind": "skeleton", "out": "k", "character": "dodam", "aliases": {"9": "7"}},
             "content/bad.recipe.json: k: aliases.9: no animation '7' to copy"),
            ({"kind": "skeleton", "out": "k", "character": "dodam", "durations": {"3": 0}},
             "content/bad.recipe.json: k: durations.3: 0 is not a number of seconds in 0.2..10"),
            ({"kind": "skeleton", "out": "k", "parts": [{"name": "a", "parent": "b", "size": [4, 4]}], "animations": {}},
             "content/bad.recipe.json: k: parts.a.parent: no earlier part named 'b'"),
            ({"kind": "skeleton", "out": "k", "parts": [{"name": "a", "size": [4, 4]}],
              "animations": {"1": {"duration": 3, "parts": {"a": [{"motion": "sway", "period": 2}]}}}},
             "content/bad.recipe.json: k: animations.1.parts.a[0].period: the animation's duration 3 is not a whole number"),
            ({"kind": "picture", "out": "p.png", "size": [10, 10], "layers": [{"type": "character", "character": "dodam", "expr": "sad"}]},
             "content/bad.recipe.json: p.png: expr: unknown expression 'sad'"),
            ({"kind": "picture", "out": "p.png", "size": [10, 10], "layers": [{"type": "character", "character": "dodam", "body": True, "anim": "9"}]},
             "content/bad.recipe.json: p.png: anim: unknown animation '9'"),
        ]
        for entry, message in cases:
            with self.subTest(message=message):
                self.write("bad.recipe.json", {"assets": [entry]})
                rc, _, stderr = run_in_process(self.content, self.out)
                self.assertEqual(rc, 1)
                self.assertIn(message, stderr)
                self.assertNotIn("Traceback", stderr)
        self.write("bad.recipe.json", "{not json")
        rc, _, stderr = run_in_process(self.content, self.out)
        self.assertIn("content/bad.recipe.json: not valid JSON", stderr)
        self.write("bad.recipe.json", {"assets": [self.pic("a.png", "#fff")]})
        self.write("other.recipe.json", {"assets": [self.pic("a.png", "#000")]})
        rc, _, stderr = run_in_process(self.content, self.out)
        self.assertEqual(rc, 1)
        self.assertIn("out: a.png is also written by content/bad.recipe.json: a.png", stderr)


class BitRates(unittest.TestCase):
    """Each kind of sound at its stored rate keeps the length and, within 0.5 LU, the loudness
    it has at 64 kbit/s, the rate every sound was stored at before."""

    def test_sounds_keep_their_length_and_loudness(self):
        sys.path.insert(0, os.path.dirname(BUILDER))
        import sound
        from recipes import Where

        with tempfile.TemporaryDirectory() as tmp:
            speech = os.path.join(tmp, "speech.wav")
            subprocess.run(["espeak-ng", "-v", "ko", "-w", os.path.join(tmp, "raw.wav"), "--", "안녕, 나는 도담이야"],
                           check=True, capture_output=True, env=dict(os.environ, XDG_RUNTIME_DIR=tmp))
            subprocess.run(["sox", os.path.join(tmp, "raw.wav"), "-r", str(RATE), "-c", "1", "-b", "16", speech],
                           check=True, capture_output=True)
            tone = os.path.join(tmp, "tone.wav")
            sound.to_wav(sound.tone("square", 523.25, 0.4), tone)
            for kind, wav in [("speech", speech), ("voice", speech), ("tone", tone), ("music", tone)]:
                with self.subTest(kind):
                    stored = os.path.join(tmp, kind + ".mp3")
                    with open(stored, "wb") as f:
                        f.write(sound.encode_mp3(wav, kind, Where("t", kind), "kind"))
                    before = os.path.join(tmp, kind + "-64.mp3")
                    subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", "--noreplaygain", wav, before], check=True)
                    with wave.open(wav) as w:
                        frames = w.getnframes()
                    self.assertAlmostEqual(mp3_seconds(stored, tmp), frames / RATE, delta=0.001)
                    self.assertLess(os.path.getsize(stored), os.path.getsize(before))
                    self.assertLessEqual(abs(lufs(decoded(stored)) - lufs(decoded(before))), 0.5)


class Fonts(unittest.TestCase):
    """A built font holds every character a text of the game may have (all of Hangul, Latin,
    punctuation) with the whole face's outlines and advances, and no hinting program; what no
    text has stays out. (The engine's test FontFaceTest.TheBuiltFacesDrawAsTheirSources holds
    the pixels.)"""

    def test_a_font_keeps_what_texts_hold_with_its_outlines(self):
        sys.path.insert(0, os.path.dirname(BUILDER))
        import kinds
        from fontTools.ttLib import TTFont

        face = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
        if not os.path.exists(face):
            self.skipTest("no NanumGothic (fonts-nanum)")
        with tempfile.TemporaryDirectory() as tmp:
            cut = os.path.join(tmp, "cut.ttf")
            with open(cut, "wb") as f:
                f.write(kinds.subset_font(face))
            whole, kept = TTFont(face), TTFont(cut)
            cmap = kept.getBestCmap()
            for c in list(range(0xAC00, 0xD7A4)) + list(range(0x20, 0x7F)) + [0x3131, 0x318E, 0x2026, 0x00B7]:
                self.assertIn(c, cmap, hex(c))
            self.assertNotIn(0x4E00, cmap)  # a Hanja
            self.assertLess(os.path.getsize(cut), os.path.getsize(face) // 3)
            for table in ("fpgm", "prep", "cvt "):
                self.assertNotIn(table, kept)
            for c in map(ord, "한글 친구들 다섯 친구의 글자 여행 앱스토어 가기 Go to Store 123!? 뷁 똠 ㄱㄴㄷ ㅏㅑ …"):
                outline = []
                for font in (whole, kept):
                    name = font.getBestCmap()[c]
                    glyf = font["glyf"]
                    coords, ends, flags = glyf[name].getCoordinates(glyf)
                    outline.append((list(coords), list(ends), [f & 1 for f in flags], font["hmtx"][name]))
                self.assertEqual(outline[0], outline[1], chr(c))


class Palettes(unittest.TestCase):
    """A PNG takes a palette only where no one can see it: what it decodes to keeps a structural
    similarity of at least 0.98 to the full-colour picture, or it stays in full colour, exactly."""

    def test_a_palette_only_where_the_picture_stays_as_it_was(self):
        sys.path.insert(0, os.path.dirname(BUILDER))
        import images
        import random

        rnd = random.Random(7)
        noise = Image.new("RGBA", (96, 64))
        noise.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
                       for _ in range(96 * 64)])
        # Shapes with outlines and smooth edges, as the builder draws them.
        drawn = Image.new("RGBA", (800, 480), (0, 0, 0, 0))
        pen = ImageDraw.Draw(drawn)
        for i in range(12):
            pen.ellipse((20 + i * 50, 30 + i * 20, 300 + i * 40, 300 + i * 12),
                        fill=(30 + i * 18, 200 - i * 10, 90 + i * 12, 255), outline=(40, 20, 10, 255), width=6)
        cartoon = drawn.resize((400, 240), Image.LANCZOS)
        ramp = Image.new("RGBA", (256, 64))
        ramp.putdata([(x, (x * 3 + y) % 256, 255 - x, 128 + y) for y in range(64) for x in range(256)])
        # Noise cannot take a palette, a drawing does; the others may, when it is the smaller file.
        cases = [("a drawing", cartoon, True), ("noise", noise, False), ("a ramp", ramp, None),
                 ("one texel", Image.new("RGBA", (1, 1), (1, 2, 3, 4)), None),
                 ("clear", Image.new("RGBA", (40, 40), (0, 0, 0, 0)), None)]
        palettes = 0
        for name, picture, palette in cases:
            with self.subTest(name):
                with Image.open(io.BytesIO(images.png_bytes(picture))) as back:
                    shown = back.convert("RGBA")
                    if palette is not None:
                        self.assertEqual(back.mode == "P", palette)
                    if back.mode == "P":
                        palettes += 1
                        self.assertGreaterEqual(images.ssim(picture, shown), images.MIN_SSIM)
                    else:
                        self.assertEqual(list(shown.getdata()), list(picture.getdata()))
        self.assertGreater(palettes, 0)
        self.assertEqual(images.MIN_SSIM, 0.98)


@unittest.skipUnless(os.path.isdir(os.environ.get("HANGUL_ASSET_DIR", "")), "HANGUL_ASSET_DIR not built")
class BuiltLevels(unittest.TestCase):
    """The course's own asset folder: every sound at its kind's level, so that no voice is drowned
    by music or drowned out by another voice."""

    def test_every_built_sound_sits_at_its_level(self):
        faults, measured = level_faults(os.path.join(ROOT, "content"), os.environ["HANGUL_ASSET_DIR"])
        self.assertEqual(faults, [])
        self.assertGreater(measured, 100)

    def test_every_word_stays_clear_over_what_plays_with_it(self):
        # Mixed as the games time them, the word is at least 8 LU over the rest while both are
        # heard; what starts with it begins with a rise, not a burst.
        faults, games, starts = [], set(), set()
        for game, word, rest in course_overlaps(os.environ["HANGUL_ASSET_DIR"]):
            margin = word_over_rest(decoded(word), [(decoded(f), at) for f, at in rest])
            if margin is None:
                continue
            games.add(game)
            if margin < 8:
                faults.append(f"{os.path.basename(word)} with {[os.path.basename(f) for f, _ in rest]}: {margin:.1f} LU")
            starts.update(f for f, at in rest if at == 0)
        self.assertEqual(faults, [])
        self.assertEqual(games, {"A", "B", "C", "D"})

        def rms(samples):
            return 10 * math.log10(max(1e-12, math.fsum(v * v for v in samples) / len(samples)))

        w = RATE // 100
        for f in sorted(starts):
            samples = decoded(f)
            at = next(i for i, v in enumerate(samples) if abs(v) > 0.003)
            loudest = max(rms(samples[i:i + w]) for i in range(at, len(samples) - w, w))
            self.assertLess(rms(samples[at:at + w]), loudest - 10, f"{f} starts with a burst")


# -- loudness (ITU-R BS.1770, K-weighted) through Debian's libebur128

_EBUR128 = None


def ebur128():
    global _EBUR128
    if _EBUR128 is None:
        import ctypes
        lib = ctypes.CDLL("libebur128.so.1")
        lib.ebur128_init.restype = ctypes.c_void_p
        lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_size_t]
        lib.ebur128_set_max_window.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.ebur128_loudness_window.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_double)]
        lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        _EBUR128 = lib
    return _EBUR128


RATE = 22050


_METER = None
_MAX_MS = 10000


def lufs(samples):
    """The loudness of the whole stretch (up to 10 s), in LUFS (ungated: every sample counts)."""
    import ctypes
    global _METER
    lib = ebur128()
    if _METER is None:  # one meter for every measure: setting its window is slow
        _METER = ctypes.c_void_p(lib.ebur128_init(1, RATE, 1))  # momentary mode
        lib.ebur128_set_max_window(_METER, _MAX_MS)
    # Silence first lets the weighting filters settle; the window then reads the stretch alone.
    quiet = [0.0] * (RATE // 2) + list(samples)
    lib.ebur128_add_frames_float(_METER, (ctypes.c_float * len(quiet))(*quiet), len(quiet))
    out = ctypes.c_double()
    lib.ebur128_loudness_window(_METER, max(1, min(_MAX_MS, len(samples) * 1000 // RATE)), ctypes.byref(out))
    return out.value


_DECODED = {}


def decoded(path):
    if path not in _DECODED:
        raw = subprocess.run(["sox", held(path), "-t", "f32", "-r", str(RATE), "-c", "1", "-"],
                             check=True, capture_output=True).stdout
        pcm = array.array("f", raw[:len(raw) // 4 * 4])
        if sys.byteorder == "big":
            pcm.byteswap()
        _DECODED[path] = pcm.tolist()
    return _DECODED[path]


def sounding(samples):
    """(first, last) sample of the 20 ms windows above -50 dB, the part that is heard."""
    w = RATE // 50
    loud = [i for i in range(0, len(samples), w) if math.fsum(v * v for v in samples[i:i + w]) / w > 1e-5]
    return (loud[0], min(len(samples), loud[-1] + w)) if loud else None


def placed(parts):
    """[(samples, start seconds)] mixed into one stretch starting at 0."""
    out = []
    for samples, at in parts:
        start = int(round(at * RATE))
        if len(out) < start + len(samples):
            out.extend([0.0] * (start + len(samples) - len(out)))
        for i, v in enumerate(samples):
            out[start + i] += v
    return out


def word_over_rest(word, rest):
    """How far the word (starting at 0) is above the sounds `rest` [(samples, start)] while both
    are heard: the loudness of each over the stretch where they overlap, in LU; None when they
    do not overlap."""
    w = sounding(word)
    spans = [(s[0] + int(round(at * RATE)), s[1] + int(round(at * RATE))) for samples, at in rest
             for s in [sounding(samples)] if s]
    if not w or not spans:
        return None
    a, b = max(w[0], min(x for x, _ in spans)), min(w[1], max(y for _, y in spans))
    if b - a < RATE // 50:
        return None
    mixed = placed(rest)
    mixed.extend([0.0] * max(0, b - len(mixed)))
    return lufs(word[a:b]) - lufs(mixed[a:b])


FRIENDS = ["bamsi", "dodam", "nyara", "gomu", "halla"]
# Game A's jump sound waits for each friend's jump in its cheer.
JUMP_DELAY = {"bamsi": 0.7, "dodam": 0.0, "nyara": 1.0, "gomu": 0.0, "halla": 1.0}


def animation_seconds(skeleton_json, name):
    with open(held(skeleton_json), encoding="utf-8") as f:
        anim = json.load(f)["animations"][name]
    times = [k["time"] for part in ("bones", "slots") for tl in anim.get(part, {}).values()
             for keys in tl.values() for k in keys]
    return max(times)


def course_overlaps(assets):
    """Every moment of the course where a word is said together with other sounds, as the
    games time them: (game, word file, [(other file, start seconds)]). A, B and D say the word
    in the frame the friend's voice and the sparkle start; A's jump sound follows each jump of
    the cheer; D's hit sound starts with them; C says the card's word with its friend's cheer,
    the sparkle and the scene's sound, and the whole phrase one cheer loop later."""
    course = os.path.join(assets, "game9_1")
    voice = lambda c, k: os.path.join(course, "sound", f"{c}_{k}.mp3")  # noqa: E731
    sparkle = (os.path.join(assets, "sound", "ui_base_4.mp3"), 0.0)
    out = []
    with open(held(os.path.join(course, "A", "data.json")), encoding="utf-8") as f:
        a = json.load(f)
    cheer = animation_seconds(os.path.join(course, "A", "2_dodam.json"), "3")
    for play in (1, 2):
        for n in range(1, len(a[f"2-A-{play}"]) + 1):
            for c in FRIENDS:
                for kind in ("yaho", "smile"):
                    jumps = [(os.path.join(assets, "sound", "snd_jump.mp3"), JUMP_DELAY[c] + k * cheer) for k in (0, 1)]
                    out.append(("A", os.path.join(course, "A", f"2_a_{play}_{n}.mp3"), [(voice(c, kind), 0.0), sparkle] + jumps))
    with open(held(os.path.join(course, "B", "data.json")), encoding="utf-8") as f:
        b = json.load(f)["data"]
    for play in (1, 2):
        for n in range(1, len(b[2 + play - 1]["list"]) + 1):
            for c in FRIENDS:
                out.append(("B", os.path.join(course, "B", f"2_b_{play}_{n}.mp3"), [(voice(c, "smile"), 0.0), sparkle]))
    loop = animation_seconds(os.path.join(course, "C", "character", "dodam.json"), "3")
    for play in (1, 2):
        with open(held(os.path.join(course, "C", str(play), "data.json")), encoding="utf-8") as f:
            questions = json.load(f)["data"]
        for q in questions:
            stem = os.path.join(course, "C", f"2_c_{play}_{q['snd_idx']}")
            scene = (os.path.join(course, "C", q["spine"]["name"] + ".mp3"), 0.0)
            for c in ("bamsi", "dodam", "halla", "nyara"):
                out.append(("C", stem + "_01.mp3", [(voice(c, "yaho"), 0.0), sparkle, scene, (stem + ".mp3", loop)]))
    hit = (os.path.join(assets, "sound", "game_base_5.mp3"), 0.0)
    for n in range(1, 19):
        for c in ("bamsi", "dodam"):
            for kind in ("yaho", "smile"):
                out.append(("D", os.path.join(course, "D", f"icon2_{n}.mp3"), [(voice(c, kind), 0.0), sparkle, hit]))
    return out


class CourseSpeech(unittest.TestCase):
    """What the course's speech says where its spelling hides the standard pronunciation."""

    SAID = {
        "빈칸에 들어갈 글자를": "빈칸에 드러갈 끌짜를",  # tensing after the adnominal -ㄹ
        "해 질 녘,": "해 질 력,",  # ㄹ + ㄴ is said ㄹㄹ
        "글자 카드를": "글짜 카드를",
        "재미있는 낱말을": "재미있는 난말을",
        "나 옆에 비를 놓자": "나 옆에 비를 노차",
    }

    def test_course_phrases_are_said_as_standard_speech_says_them(self):
        sys.path.insert(0, os.path.dirname(BUILDER))
        import build
        import sound

        content = os.path.join(ROOT, "content")
        jobs, _, errors = build.collect(content)
        self.assertEqual(errors, [])
        texts = [j.entry["text"] for j in jobs if j.entry.get("kind") == "speech"]
        lexicon = sound.read_lexicon(content)
        for written, said in self.SAID.items():
            self.assertTrue(any(written in t for t in texts), f"the course no longer says {written}")
            self.assertEqual(sound.speak_as(written, lexicon), said)


class Layers(unittest.TestCase):
    # Bottom first: a module imports only modules before it; nothing imports the two programs.
    ORDER = ["recipes", "images", "pack", "sound", "draw", "skeleton", "kinds", "course", "coursecheck", "build", "preview"]
    PROGRAMS = ("build", "preview")

    def test_modules_import_downward_and_keep_out_of_each_others_privates(self):
        here = os.path.dirname(BUILDER)
        names = sorted(f[:-3] for f in os.listdir(here) if f.endswith(".py"))
        self.assertEqual(names, sorted(self.ORDER), "place every builder module in ORDER")
        faults = []
        for name in names:
            with open(os.path.join(here, name + ".py"), encoding="utf-8") as f:
                tree = ast.parse(f.read())
            imported = set()
            for node in ast.walk(tree):  # function-level imports count too
                if isinstance(node, ast.Import):
                    imported.update(a.name for a in node.names if a.name in names)
                elif isinstance(node, ast.ImportFrom) and node.module in names:
                    imported.add(node.module)
            for dep in sorted(imported):
                if dep in self.PROGRAMS or self.ORDER.index(dep) >= self.ORDER.index(name):
                    faults.append(f"{name} imports {dep}")
            for node in ast.walk(tree):
                if (isinstance(node, ast.Attribute) and isinstance(node.value, ast.Name)
                        and node.value.id in imported):
                    if isinstance(node.ctx, ast.Store):
                        faults.append(f"{name} sets {node.value.id}.{node.attr}")
                    elif node.attr.startswith("_"):
                        faults.append(f"{name} uses {node.value.id}.{node.attr}")
        self.assertEqual(faults, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
