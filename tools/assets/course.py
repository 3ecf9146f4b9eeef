"""A course file (content/courses/game9_N.yaml): read with the line of every value, and turned
into the recipe entries that build the whole course folder game9_N/ (see README.md)."""

import copy
import json
import os
import re

import yaml

from recipes import RecipeError, Where, expand_list, expand_value, substitute

COURSES = "courses"  # the folder of content/ that holds the course files
FILE_NAME = re.compile(r"^game9_([1-9][0-9]?)\.yaml$")
KIT = "kit.json"  # beside the course files: what every course shares
FRIENDS = ("bamsi", "dodam", "nyara", "gomu", "halla")
GAP = "___"
SCREEN = [1024, 614]


class Source:
    """A course file's value and the line each part of it was written on."""

    def __init__(self, path, shown, value, lines, problems):
        self.path = path
        self.shown = shown  # content/courses/game9_1.yaml
        self.value = value
        self.lines = lines  # path tuple -> line
        self.problems = problems  # what reading found: duplicate keys
        m = FILE_NAME.match(os.path.basename(path))
        self.index = int(m.group(1)) if m else None  # the course index, from the file name

    def line(self, path):
        path = tuple(path)
        while path not in self.lines and path:
            path = path[:-1]
        return self.lines.get(path, 1)

    def message(self, path, what):
        return f"{self.shown}:{self.line(path)}: {field_name(path) or '(file)'}: {what}"


def field_name(path):
    """pages[2].stage[1].friend: list items count from 1, as a teacher counts them."""
    out = ""
    for p in path:
        out += f"[{p + 1}]" if isinstance(p, int) else (f".{p}" if out else str(p))
    return out


class CourseError(RecipeError):
    def __init__(self, message):
        Exception.__init__(self, message)
        self.where, self.key, self.what = message, None, message


def load(path, shown):
    """Reads a course file; raises CourseError naming the line of a YAML fault."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise CourseError(f"{shown}: cannot read it: {e}")
    loader = yaml.SafeLoader(text)
    try:
        node = loader.get_single_node()
        value = loader.construct_document(node) if node is not None else None
    except yaml.MarkedYAMLError as e:
        mark = e.problem_mark or e.context_mark
        line = mark.line + 1 if mark else 1
        raise CourseError(f"{shown}:{line}: not valid YAML: {e.problem or e.context}")
    finally:
        loader.dispose()
    lines, problems = {}, []
    if node is not None:
        _index(node, (), lines, problems, shown)
    return Source(path, shown, value, lines, problems)


def _index(node, path, lines, problems, shown):
    lines.setdefault(path, node.start_mark.line + 1)
    if isinstance(node, yaml.MappingNode):
        seen = {}
        for k, v in node.value:
            key = k.value
            if key in seen:
                problems.append(f"{shown}:{k.start_mark.line + 1}: {field_name(path + (key,))}: "
                                f"given twice (also on line {seen[key]}); the second one counts")
            seen[key] = k.start_mark.line + 1
            lines[path + (key,)] = k.start_mark.line + 1
            _index(v, path + (key,), lines, problems, shown)
    elif isinstance(node, yaml.SequenceNode):
        for i, v in enumerate(node.value):
            _index(v, path + (i,), lines, problems, shown)


def read_kit(content):
    path = os.path.join(content, COURSES, KIT)
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise CourseError(f"content/{COURSES}/{KIT}: cannot read it: {e}")


# -- what the course says, in the words of the game's data

def spoken(text):
    """How a narration shown on screen is said: one breath per line, a pause before a quote,
    the quotation marks themselves unsaid."""
    return (text.replace("\n", " ").replace(' "', ", ").replace('"', "").replace("'", "")).strip()


def picture_spec(pic):
    """A picture as written: one emoji, {emoji}, or {size, layers}."""
    if isinstance(pic, str):
        return {"emoji": pic}
    return pic


def scale_layers(layers, f, dx=0.0, dy=0.0):
    """The layers of a picture drawn f times as large, moved by (dx, dy)."""
    if f == 1 and dx == 0 and dy == 0:
        return copy.deepcopy(layers)

    def r1(v):
        return round(v, 1)

    def length(v):
        return [r1(x * f) for x in v] if isinstance(v, list) else r1(v * f)

    def point(p):
        return [r1(p[0] * f + dx), r1(p[1] * f + dy)]

    def layer(lay):
        out = {}
        for k, v in lay.items():
            if k == "rect" and isinstance(v, list) and len(v) == 4:
                out[k] = point(v[:2]) + [r1(v[2] * f), r1(v[3] * f)]
            elif k in ("center", "pos") and isinstance(v, list):
                out[k] = point(v)
            elif k == "points" and isinstance(v, list):
                out[k] = [point(p) for p in v]
            elif k in ("r", "width", "size", "radius", "border_width", "max_width", "spacing", "blur"):
                out[k] = length(v)
            elif k == "offset" and isinstance(v, list):
                out[k] = length(v)
            elif k in ("outline", "shadow") and isinstance(v, dict):
                out[k] = layer(v)
            else:
                out[k] = copy.deepcopy(v)
        return out

    return [layer(lay) for lay in layers]


def fitted_layers(pic, box, center):
    """A word's picture as layers inside a square box of `box` pixels around `center`."""
    spec = picture_spec(pic)
    if "emoji" in spec:
        return [{"type": "emoji", "char": spec["emoji"], "center": list(center), "size": box}]
    w, h = spec["size"]
    f = box / max(w, h)
    layers = []
    for lay in spec["layers"]:  # a layer that fills the whole picture fills only its box here
        if lay.get("type") == "fill":
            lay = {"type": "rect", "rect": [0, 0, w, h], "fill": lay.get("color")}
        elif lay.get("type") == "gradient" and "rect" not in lay:
            lay = dict(lay, rect=[0, 0, w, h])
        layers.append(lay)
    return scale_layers(layers, f, center[0] - w * f / 2, center[1] - h * f / 2)


def frame(name, pic, size):
    """A sheet frame of a word's picture, filling a square frame of `size`."""
    spec = picture_spec(pic)
    if "emoji" in spec:
        return {"name": name, "size": [size, size], "emoji": spec["emoji"]}
    w, h = spec["size"]
    if [w, h] == [size, size]:
        return {"name": name, "size": [size, size], "layers": copy.deepcopy(spec["layers"])}
    return {"name": name, "size": [size, size], "layers": fitted_layers(pic, size, (size / 2, size / 2))}


def b_groups(index, plays, distractors):
    """Game B's groups: each play's answers at the group the game reads for it, the distractors
    spread in order over the groups it draws them from (never 4 or 6)."""
    own = {index * 2 + p: words for p, words in enumerate(plays)}
    count = max(8, max(own) + 1)
    slots = [g for g in range(count) if g not in own and g not in (4, 6)]
    groups = [[] for _ in range(count)]
    for g, words in own.items():
        groups[g] = list(words)
    per, extra = divmod(len(distractors), len(slots))
    at = 0
    for i, g in enumerate(slots):
        take = per + (1 if i < extra else 0)
        groups[g] = list(distractors[at:at + take])
        at += take
    return groups


def b_distractors(index, groups, play):
    """The words game B offers as distractors in a play (1 or 2), as the game picks them."""
    g = index * 2 + play - 1
    return [w for i, words in enumerate(groups) if i != g and i not in (4, 6) for w in words]


# -- the entries

class Expansion:
    def __init__(self, src, kit):
        self.src = src
        self.kit = kit
        self.base = f"game9_{src.index}/"
        self.n = src.index + 1  # what the game numbers the course's files with
        self.entries = []  # (entry, path in the course file)

    def add(self, entry, path):
        where = Where(f"{self.src.shown}:{self.src.line(path)}", entry["out"])
        entry = expand_value(dict(entry, out=self.base + entry["out"]), where, {})
        self.entries.append((entry, tuple(path)))

    def speech(self, out, text, path, **extra):
        self.add(dict({"kind": "speech", "out": out, "text": text, "voice": "narrator"}, **extra), path)

    def picture(self, out, pic, path, size=None, **extra):
        spec = picture_spec(pic)
        entry = {"kind": "picture", "out": out, "size": spec.get("size", size or SCREEN)}
        if "emoji" in spec:
            entry["emoji"] = spec["emoji"]
        else:
            entry["layers"] = spec["layers"]
        entry.update(extra)
        self.add(entry, path)

    def data(self, out, value, path):
        self.add({"kind": "data", "out": out, "json": value}, path)


def expand(src, kit):
    """The recipe entries of a checked course: [(entry, line)]."""
    c, x = src.value, Expansion(src, kit)
    n = x.n
    narr = dict(kit["narrations"])
    op = c["opening"]
    faces = dict(kit["faces"], **op.get("faces", {}))
    x.data("strings.json", {"opText": op["text"], "edText": c["ending"], "opVal": faces["opening"],
                            "opSubVal": faces["opening_sub"], "edVal": faces["ending"]}, ["opening"])
    x.picture("op.jpg", op["picture"], ["opening", "picture"], quality=90)
    x.speech("narr_op.mp3", op["narration"], ["opening", "narration"])
    x.speech("title.mp3", c["title"], ["title"])
    x.speech("title_en.mp3", c["title_en"], ["title_en"])
    card = substitute(kit["card"], {"title": c["title"]}, None)
    card["layers"] = card["layers"] + fitted_layers(c["card"], card["picture_box"], card["picture_center"])
    x.add({"kind": "picture", "out": "card.png", "size": card["size"], "layers": card["layers"]}, ["card"])
    for entry in expand_list(substitute(kit["assets"], {"ending": c["ending"]}, None), Where(f"content/{COURSES}/{KIT}")):
        x.add(entry, [])

    pictures = c.get("pictures", {})
    for p, page in enumerate(c["pages"], 1):
        path = ["pages", p - 1]
        folder = f"0{p}/"
        x.picture(folder + "bg.jpg", page["background"], path + ["background"])
        record = {"bg": "bg.jpg"}
        if "background2" in page:
            x.picture(folder + "bg2.png", page["background2"], path + ["background2"])
            record["bg2"] = "bg2.png"
        record["speed"] = page.get("scroll", 0)
        record["music"] = page.get("music", 1)
        used = {}
        own = page.get("pictures", {})  # a page's own pictures, before the course's
        for key in ("scenery", "stage"):
            items = []
            for i, item in enumerate(page.get(key, [])):
                ipath = path + [key, i]
                if "friend" in item:
                    name = item["friend"]
                    if name not in used:
                        used[name] = ipath
                        x.add({"kind": "skeleton", "out": folder + name, "character": name,
                               "aliases": {"2": "4"}}, ipath)
                    items.append(stage_record(name, item, friend=True))
                    continue
                name = item["picture"]
                pic, ppath = (own[name], path + ["pictures", name]) if name in own else (pictures[name], ["pictures", name])
                if "skeleton" in pic:
                    if name not in used:
                        used[name] = ipath
                        x.add(dict(pic["skeleton"], kind="skeleton", out=folder + name), ppath)
                    items.append(stage_record(name, item, friend=False) if key == "stage"
                                 else {k: (name if k == "name" else item.get(k, 5)) for k in ("name", "x", "y", "z")})
                else:
                    file = name + ".png"
                    if name not in used:
                        used[name] = ipath
                        x.picture(folder + file, pic, ppath)
                    items.append(dict({"name": file, "isSpr": 1}, **{k: item[k] for k in ("x", "y", "z")}))
            if key == "scenery" and items:
                record["bg_obj"] = items
            elif key == "stage":
                record["data"] = items
        record["narr"] = {"text": page["narration"], "snd": f"narr{n}_{p + 1}.mp3"}
        x.data(folder + "data.json", record, path)
        x.speech(f"sound/story/narr{n}_{p + 1}.mp3", page.get("say", spoken(page["narration"])), path + ["narration"])
    for name, pic in pictures.items():
        if "sound" in pic:
            x.add(dict(pic["sound"], kind="tone", out=f"sound/story/{name}.mp3"), ["pictures", name, "sound"])
    for name in FRIENDS:
        x.add({"kind": "voice", "character": name, "say": "smile", "text": c["friends"][name],
               "out": f"sound/story/{name}.mp3"}, ["friends", name])

    # Game A: a picture, its word's syllables in boxes, four tiles for the empty box.
    a, frames, data, syllables = c["game_a"], list(kit["sheets"]["A/data_item"]), {}, set()
    for p, words in enumerate(a["plays"], 1):
        boxes = []
        for i, w in enumerate(words, 1):
            wpath = ["game_a", "plays", p - 1, i - 1]
            frames.append(frame(f"a_{n}-{p}_{i}.png", w["picture"], 190))
            x.speech(f"A/{n}_a_{p}_{i}.mp3", w.get("say", w["word"]), wpath + ["word"])
            boxes.append([{"correct": s, "list": list(t)} for s, t in zip(w["word"], w["tiles"])])
            # Every tile's syllable, said when the tile is picked up.
            for tiles in w["tiles"]:
                for s in tiles:
                    if s not in syllables:
                        syllables.add(s)
                        x.speech(f"A/syllable/{s}.mp3", s, wpath + ["tiles"])
        data[f"{n}-A-{p}"] = boxes
    x.add({"kind": "sheet", "out": "A/data_item", "frames": frames}, ["game_a"])
    x.data("A/data.json", data, ["game_a"])
    x.speech("A/narr_game_a.mp3", a.get("narration", narr["game_a"]), ["game_a"])

    # Game B: three pictures of a play's group, its words under the five friends.
    b, big, small, plays = c["game_b"], [], [], []
    for p, words in enumerate(b["plays"], 1):
        for j, w in enumerate(words, 1):
            wpath = ["game_b", "plays", p - 1, j - 1]
            big.append(frame(f"b_{n}-{p}_{j}.png", w["picture"], 112))
            small.append(frame(f"s_b_{n}-{p}_{j}.png", w["picture"], 52))
            x.speech(f"B/{n}_b_{p}_{j}.mp3", w.get("say", w["word"]), wpath + ["word"])
        plays.append([w["word"] for w in words])
    x.add({"kind": "sheet", "out": "B/data_item_big", "frames": big}, ["game_b"])
    x.add({"kind": "sheet", "out": "B/data_item_small", "frames": small}, ["game_b"])
    groups = b_groups(src.index, plays, b["distractors"])
    x.data("B/data.json", {"data": [{"list": g} for g in groups]}, ["game_b"])
    # A distractor's word, said when its button is tapped: word j of group g has the sound the
    # play of that group names its words with.
    for g, words in enumerate(groups):
        if g in (src.index * 2, src.index * 2 + 1) or g in (4, 6):
            continue
        for j, w in enumerate(words, 1):
            x.speech(f"B/{g // 2 + 1}_b_{g % 2 + 1}_{j}.mp3", w,
                     ["game_b", "distractors", b["distractors"].index(w)])
    x.speech("B/narr_game_b.mp3", b.get("narration", narr["game_b"]), ["game_b"])

    # Game C: a phrase with a gap, acted out in a small scene, and four words for the gap.
    gc = c["game_c"]
    for p, phrases in enumerate(gc["plays"], 1):
        entries = []
        for q, ph in enumerate(phrases, 1):
            qpath = ["game_c", "plays", p - 1, q - 1]
            scene, actor = ph["scene"], ph["actor"]
            x.picture(f"C/{p}/bg_{q}.jpg", scene, qpath + ["scene"])
            before, _, after = ph["phrase"].partition(GAP)
            x.add({"kind": "picture", "out": f"C/{p}/text_{q}.png", "size": [760, 96], "layers": [
                {"type": "use", "template": "phrase", "vars": {"a": before.strip(), "b": after.strip()}}]},
                qpath + ["phrase"])
            name = actor["name"]
            preset = kit["actors"].get(actor.get("motion"), {})
            skel = actor.get("skeleton") or substitute(preset["skeleton"], {"e": actor["emoji"]}, None)
            x.add(dict(skel, kind="skeleton", out=f"C/{p}/{name}"), qpath + ["actor"])
            x.add(dict(actor.get("sound") or preset["sound"], kind="tone", out=f"C/{p}/{name}.mp3"), qpath + ["actor"])
            words = [ph["answer"]] + list(ph["wrong"])
            x.speech(f"C/{n}_c_{p}_{q}.mp3", ph.get("say", ph["phrase"].replace(GAP, ph["answer"])),
                     qpath + ["phrase"], lead=0.7)
            for k, w in enumerate(words, 1):
                x.speech(f"C/{n}_c_{p}_{q}_0{k}.mp3", w, qpath + (["answer"] if k == 1 else ["wrong", k - 2]))
            bg = {"name": f"{p}/bg_{q}.jpg"}
            bg.update({k: scene[k] for k in ("x", "y", "moveX", "moveY", "loop", "speed", "speed_val") if k in scene})
            spine = {"name": f"{p}/{name}"}
            spine.update({k: actor[k] for k in ("x", "y", "ani", "moveX", "moveY", "speed") if k in actor})
            entries.append({"bg": bg, "spine": spine, "text": {"name": f"{p}/text_{q}.png"},
                            "leaf": {"cnt": q, "x": 80, "y": 62}, "str": words, "snd_idx": q})
        x.data(f"C/{p}/data.json", {"data": entries}, ["game_c", "plays", p - 1])
    x.speech("C/narr_game_c.mp3", gc.get("narration", narr["game_c"]), ["game_c"])

    # Game D: eighteen bubbles, each a picture and its written word.
    d, frames = c["game_d"], []
    for i, w in enumerate(d["words"], 1):
        wpath = ["game_d", "words", i - 1]
        frames.append({"name": f"icon{n}_{i}.png", "size": [150, 150], "layers": fitted_layers(w["picture"], 84, (75, 60))})
        frames.append({"name": f"t_icon{n}_{i}.png", "size": [150, 150], "layers": [
            {"type": "text", "text": w["word"], "font": "round", "size": 30, "center": [75, 122], "color": "#3a2a80",
             "outline": {"color": "#ffffff", "width": 4}}]})
        x.speech(f"D/icon{n}_{i}.mp3", w.get("say", w["word"]), wpath + ["word"])
    x.add({"kind": "sheet", "out": "D/data_item", "frames": frames}, ["game_d"])
    x.speech("D/ed.mp3", c["ending"], ["ending"])
    x.speech("D/narr_game_d.mp3", d.get("narration", narr["game_d"]), ["game_d"])
    return [(e, src.line(p)) for e, p in x.entries]


def stage_record(name, item, friend):
    """A friend or an animated picture on a story page, as the page's data names it."""
    rec = {"name": name, "x": item["x"], "y": item["y"], "z": item.get("z", 5)}
    rec["special"] = {"idle": 0, "still": 1, "hidden": 2}[item.get("start", "idle")]
    if item.get("react") is False:
        rec["isAni"] = -1
    if friend or "range" in item:
        rec["range"] = item.get("range", 160)
    if "walk" in item:
        rec["moveX"] = item["walk"]
        rec["speed"] = item.get("speed", 100)
    return rec


def course_files(content):
    """The course files of content/courses/, by name."""
    folder = os.path.join(content, COURSES)
    try:
        names = sorted(os.listdir(folder))
    except OSError:
        return []
    return [os.path.join(folder, f) for f in names if f.endswith(".yaml")]
