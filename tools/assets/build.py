#!/usr/bin/python3
"""Builds the asset folder from content/: recipes, static files and manifests (see README.md)."""

import argparse
import fnmatch
import hashlib
import json
import multiprocessing
import os
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import course  # noqa: E402
import coursecheck  # noqa: E402
import sound  # noqa: E402
from recipes import RecipeError, RecipeFile, Where, copy_matches, load_characters, read_templates  # noqa: E402

# Kinds that read content/characters/characters.json, and those that read the lexicon.
CHARACTER_KINDS = ("skeleton", "speech", "voice")
LEXICON_KINDS = ("speech", "voice")
STATE_VERSION = 1
# The asset folder's index of left-out copies (the engine's LinkedReader reads it).
LINKS = "links.txt"


def sha(data):
    return hashlib.sha256(data).hexdigest()


def file_sha(path):
    try:
        with open(path, "rb") as f:
            return sha(f.read())
    except OSError:
        return None


def builder_sha():
    h = hashlib.sha256()
    for name in sorted(os.listdir(HERE)):
        if name.endswith(".py") and name != "preview.py":
            with open(os.path.join(HERE, name), "rb") as f:
                h.update(name.encode() + b"\0" + f.read())
    return h.hexdigest()


class Job:
    """One recipe entry (or one static file) and what it needs to be built in a worker."""

    def __init__(self, tree, recipe, entry, recipe_dir, templates, content):
        self.tree = tree  # "assets", "server" or "web"
        self.recipe = recipe  # content/... for messages
        self.entry = entry
        self.dir = recipe_dir
        self.templates = templates
        self.content = content
        self.out = entry["out"]
        self.key = f"{tree}:{self.out}"

    @property
    def where(self):
        return Where(self.recipe, self.out)

    def declared_outputs(self):
        """Output paths known before building (for duplicates and --only)."""
        kind = self.entry.get("kind")
        if kind == "sheet":
            return [self.out + ".plist", self.out + ".png"]
        if kind == "skeleton":
            return [self.out + ".json", self.out + ".atlas", self.out + ".png"]
        if kind == "copy" and "files" in self.entry:
            return [self.out + rel for rel, _ in copy_matches(self.entry, self.dir, self.where)]
        return [self.out]

    def hash(self, code_sha, characters_sha, lexicon_sha):
        h = hashlib.sha256()
        h.update(code_sha.encode())
        h.update(json.dumps(self.entry, sort_keys=True, ensure_ascii=False).encode())
        used = used_templates(self.entry, self.templates)
        h.update(json.dumps({n: self.templates[n] for n in sorted(used)}, sort_keys=True, ensure_ascii=False).encode())
        if self.entry.get("kind") in CHARACTER_KINDS:
            h.update((characters_sha or "").encode())
        if self.entry.get("kind") in LEXICON_KINDS:
            h.update((lexicon_sha or "").encode())
        return h.hexdigest()


def used_templates(value, templates):
    """Names of the templates an entry draws, following templates that use others."""
    found, todo = set(), [value]
    while todo:
        v = todo.pop()
        if isinstance(v, dict):
            name = v.get("template")
            if v.get("type") == "use":
                if not isinstance(name, str) or name not in templates:
                    return set(templates)  # a name made from variables: take them all
                if name not in found:
                    found.add(name)
                    todo.append(templates[name])
            todo.extend(v.values())
        elif isinstance(v, list):
            todo.extend(v)
    return found


class Result:
    def __init__(self):
        self.files = {}  # relative output path -> bytes
        self.inputs = set()  # file system paths read
        self.pictures = []  # relative paths of pictures, for the contact sheet


def build_job(job):
    """Builds one job into a Result (runs in a worker process)."""
    import kinds  # imported here so a worker pays for PIL only when it draws

    res = Result()
    kinds.build(job, res)
    return res


def _worker(args):
    job, roots = args
    t0 = time.time()
    try:
        res = build_job(job)
    except RecipeError as e:
        return job.key, None, str(e), 0
    except Exception:  # a fault in the builder itself: name the entry, keep the trace
        return job.key, None, f"{job.where}: builder fault:\n{traceback.format_exc()}", 0
    outputs = {}
    for rel, data in res.files.items():
        write_if_changed(os.path.join(roots[job.tree], rel), data)
        outputs[rel] = sha(data)
    inputs = {p: file_sha(p) for p in sorted(res.inputs)}
    return job.key, {"outputs": outputs, "inputs": inputs}, None, time.time() - t0


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def collect(content):
    """Walks content/: returns (jobs, manifests [(path, tree)], errors)."""
    jobs, manifests, errors = [], [], []
    for dirpath, dirnames, filenames in os.walk(content):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, content).replace(os.sep, "/")
            shown = "content/" + rel
            top = rel.split("/", 1)[0]
            tree = top if top in ("server", "web") else "assets"
            if top == "static":
                entry = {"kind": "static", "out": rel[len("static/"):], "src": path}
                jobs.append(Job("assets", shown, entry, dirpath, {}, content))
            elif name.endswith(".recipe.json"):
                try:
                    rf = RecipeFile(path, shown, tree)
                except RecipeError as e:
                    errors.append(str(e))
                    continue
                for entry in rf.entries:
                    jobs.append(Job(tree, shown, entry, rf.dir, rf.templates, content))
            elif name == "manifest.txt":
                manifests.append((path, tree))
    for job_list, problems in (course_jobs(content, path) for path in course.course_files(content)):
        jobs.extend(job_list)
        errors.extend(problems)
    return jobs, manifests, errors


def course_jobs(content, path):
    """The jobs of one course file, once the checker finds nothing wrong in it."""
    shown = "content/" + os.path.relpath(path, content).replace(os.sep, "/")
    try:
        src = course.load(path, shown)
        problems = coursecheck.check(src, content)
        if problems:
            return [], problems
        kit = course.read_kit(content)
        templates = read_templates(kit.get("include", []), os.path.dirname(path), Where(shown))
        templates.update(kit["templates"])
        templates.update(src.value.get("templates", {}))
        return [Job("assets", f"{shown}:{line}", entry, os.path.dirname(path), templates, content)
                for entry, line in course.expand(src, kit)], []
    except RecipeError as e:
        return [], [str(e)]


def expand_braces(line):
    """`a{1..3}b` and `{x,y}` expansion, left to right."""
    start = line.find("{")
    if start < 0:
        return [line]
    end = line.find("}", start)
    if end < 0:
        return [line]
    body = line[start + 1:end]
    if ".." in body and "," not in body:
        a, b = body.split("..", 1)
        try:
            values = [str(v) for v in range(int(a), int(b) + 1)]
        except ValueError:
            values = [body]
    else:
        values = body.split(",")
    return [x for v in values for x in expand_braces(line[:start] + v + line[end + 1:])]


def read_manifest(path):
    items = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if line:
                items.extend((n, x) for x in expand_braces(line))
    return items


def check_manifest(path, shown, root, links):
    """Returns the missing entries of one manifest as messages."""
    import plistlib

    missing = []
    plists = {}
    for n, item in read_manifest(path):
        file_, _, frame = item.partition(":")
        full = held_at(root, file_, links)
        if not os.path.isfile(full):
            missing.append(f"{shown}:{n}: {item}: not produced")
            continue
        if frame:
            if file_ not in plists:
                try:
                    with open(full, "rb") as f:
                        plists[file_] = plistlib.load(f).get("frames", {})
                except Exception as e:  # a plist we cannot read is as bad as a missing frame
                    plists[file_] = {}
                    missing.append(f"{shown}:{n}: {file_}: unreadable plist: {e}")
            if frame not in plists[file_]:
                missing.append(f"{shown}:{n}: {item}: no such frame")
    return missing


def shared_frame_names(entries, roots, links):
    """Notes for frame names that a sheet at the folder's root shares with another sheet. The
    engine's frame cache holds one frame per name, and the root sheets stay loaded while an
    activity loads and unloads its own: a shared name would be replaced, then removed. (Sheets of
    different activity folders are never loaded together, so they may share names.)"""
    import plistlib

    owners = {}
    for key, e in sorted(entries.items()):
        tree = key.split(":", 1)[0]
        for o in sorted(e["outputs"]):
            if not o.endswith(".plist"):
                continue
            try:
                with open(held_at(roots[tree], o, links if tree == "assets" else {}), "rb") as f:
                    names = plistlib.load(f).get("frames", {})
            except Exception:
                continue
            for n in names:
                owners.setdefault((tree, n), []).append(o)
    return [f"note: frame {n} is in {', '.join(sheets)}" for (tree, n), sheets in sorted(owners.items())
            if len(sheets) > 1 and any("/" not in sh for sh in sheets)]


def unused_lexicon_entries(jobs, content, lexicon):
    """Notes for lexicon entries that no Korean speech of the build says."""
    if not lexicon:
        return []
    try:
        chars = load_characters(content, Where("content/characters/characters.json"), [])
    except RecipeError:
        return []  # every speech job has failed and said why
    texts = []
    for job in jobs:
        if job.entry.get("kind") in LEXICON_KINDS:
            try:
                text, lang = sound.voice_of(job.entry, job.out, chars, job.where)[:2]
            except RecipeError:
                continue
            if lang == "ko":
                texts.append(text)
    return [f"note: lexicon entry {w} is used by no text" for w in sound.unused_entries(lexicon, texts)]


def load_state(path):
    try:
        with open(path, encoding="utf-8") as f:
            state = json.load(f)
        if state.get("version") == STATE_VERSION:
            return state
    except (OSError, ValueError):
        pass
    return {"version": STATE_VERSION, "entries": {}}


def save_state(path, state):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    write_if_changed(path, json.dumps(state, sort_keys=True, indent=0).encode())


def up_to_date(old, hash_, root, links):
    if not old or old.get("hash") != hash_:
        return False
    for rel, s in old["outputs"].items():
        if file_sha(held_at(root, rel, links)) != s:
            return False
    return all(file_sha(p) == s for p, s in old["inputs"].items())


def held_at(root, rel, links):
    """The file that holds an output's bytes: its own, or the one it is a copy of."""
    return os.path.join(root, links.get(rel, rel))


def read_links(root):
    links = {}
    try:
        with open(os.path.join(root, LINKS), encoding="utf-8") as f:
            for line in f:
                name, tab, target = line.rstrip("\n").partition("\t")
                if tab:
                    links[name] = target
    except OSError:
        pass
    return links


def share_copies(entries, root, links):
    """Keeps one file of every set of outputs that are byte for byte the same (the first name in
    order) and writes the index that names each left-out copy beside the file holding its
    bytes; returns the new index. `links` is the index the folder has now."""
    names = {}
    for key, e in entries.items():
        if key.split(":", 1)[0] == "assets":
            for rel, s in e["outputs"].items():
                names.setdefault(s, set()).add(rel)
    new = {}
    for s, same in names.items():
        keep, *copies = sorted(same)
        kept = os.path.join(root, keep)
        if file_sha(kept) != s:  # a copy until now: take the bytes from where they are
            for rel in copies:
                if file_sha(held_at(root, rel, links)) == s:
                    with open(held_at(root, rel, links), "rb") as f:
                        write_if_changed(kept, f.read())
                    break
        for rel in copies:
            if os.path.isfile(os.path.join(root, rel)):
                os.remove(os.path.join(root, rel))
            new[rel] = keep
    write_if_changed(os.path.join(root, LINKS),
                     "".join(f"{n}\t{t}\n" for n, t in sorted(new.items())).encode())
    return new


def contact_sheet(paths, out):
    """One PNG with a labelled thumbnail of every picture."""
    from PIL import Image, ImageDraw

    import images

    cell, label_h, cols = 160, 28, 10
    paths = sorted(paths)
    rows = (len(paths) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * cell, max(1, rows) * (cell + label_h)), (60, 60, 70))
    d = ImageDraw.Draw(sheet)
    font = images.font(images.font_file("plain", Where("contact sheet")), 11)
    for i, (root, rel) in enumerate(paths):
        x, y = (i % cols) * cell, (i // cols) * (cell + label_h)
        try:
            im = Image.open(os.path.join(root, rel)).convert("RGBA")
        except OSError:
            continue
        im.thumbnail((cell - 8, cell - 8))
        bg = Image.new("RGBA", (cell - 4, cell - 4), (200, 200, 200, 255))
        for cy in range(0, bg.height, 12):  # checkerboard so transparency shows
            for cx in range(0, bg.width, 12):
                if (cx // 12 + cy // 12) % 2:
                    ImageDraw.Draw(bg).rectangle((cx, cy, cx + 11, cy + 11), fill=(235, 235, 235, 255))
        bg.alpha_composite(im, ((bg.width - im.width) // 2, (bg.height - im.height) // 2))
        sheet.paste(bg.convert("RGB"), (x + 2, y + 2))
        name = rel if len(rel) <= 26 else "…" + rel[-25:]
        d.text((x + 4, y + cell + 4), name, font=font, fill=(255, 255, 255))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    sheet.save(out)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--content", required=True)
    ap.add_argument("--out", required=True, help="asset folder")
    ap.add_argument("--server-out", help="development server's picture folder (default: OUT/../server-assets)")
    ap.add_argument("--web-out", help="the web page's own pictures, its icons (default: OUT/../web-assets)")
    ap.add_argument("--state", help="state file of the incremental build (default: OUT/../assets-state.json)")
    ap.add_argument("-j", type=int, default=2)
    ap.add_argument("--only", action="append", default=[], help="build only outputs matching this glob")
    ap.add_argument("--contact-sheet", help="write a PNG with every built picture")
    ap.add_argument("-v", action="store_true", help="list what is rebuilt")
    args = ap.parse_args(argv)

    t0 = time.time()
    content = os.path.abspath(args.content)
    out = os.path.abspath(args.out)
    server_out = os.path.abspath(args.server_out or os.path.join(out, "..", "server-assets"))
    web_out = os.path.abspath(args.web_out or os.path.join(out, "..", "web-assets"))
    state_path = os.path.abspath(args.state or os.path.join(out, "..", "assets-state.json"))
    roots = {"assets": out, "server": server_out, "web": web_out}
    for r in roots.values():
        os.makedirs(r, exist_ok=True)

    jobs, manifests, errors = collect(content)
    try:
        lexicon = sound.read_lexicon(content)
    except RecipeError as e:
        errors.append(str(e))
    owners = {}
    for job in jobs:
        try:
            outs = job.declared_outputs()
        except RecipeError as e:
            errors.append(str(e))
            continue
        for o in outs:
            k = (job.tree, o)
            if k in owners:
                errors.append(f"{job.where}: out: {o} is also written by {owners[k]}")
            owners[k] = str(job.where)
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1

    if args.only:
        jobs = [j for j in jobs
                if any(fnmatch.fnmatch(o, p) for o in j.declared_outputs() for p in args.only)]

    code_sha = builder_sha()
    characters_sha = file_sha(os.path.join(content, "characters", "characters.json"))
    lexicon_sha = file_sha(os.path.join(content, sound.LEXICON))
    state = load_state(state_path)
    old_entries = state["entries"]
    links = read_links(out)
    todo, new_entries = [], {}
    for job in jobs:
        h = job.hash(code_sha, characters_sha, lexicon_sha)
        old = old_entries.get(job.key)
        if up_to_date(old, h, roots[job.tree], links if job.tree == "assets" else {}):
            new_entries[job.key] = old
        else:
            todo.append((job, h))

    # The slow kinds first so the two workers finish together.
    weight = {"skeleton": 0, "music": 1, "sheet": 2, "speech": 3, "voice": 3}
    todo.sort(key=lambda jh: (weight.get(jh[0].entry.get("kind"), 9), jh[0].key))
    by_key = {j.key: (j, h) for j, h in todo}
    if todo:
        if args.j > 1 and len(todo) > 1:
            ctx = multiprocessing.get_context("fork")
            with ctx.Pool(args.j) as pool:
                results = list(pool.imap_unordered(_worker, [(j, roots) for j, _ in todo], chunksize=1))
        else:
            results = [_worker((j, roots)) for j, _ in todo]
        for key, rec, err, secs in sorted(results, key=lambda r: r[0]):
            if err:
                errors.append(err)
                continue
            rec["hash"] = by_key[key][1]
            new_entries[key] = rec
            if args.v:
                print(f"built {key} ({secs:.2f} s)")

    if args.only:
        # A partial build keeps what it did not look at.
        merged = dict(old_entries)
        merged.update(new_entries)
        new_entries = merged
    # Before what is no longer declared goes: a kept file may take its bytes from there.
    links = share_copies(new_entries, out, links)
    if not args.only:
        # Outputs that no recipe declares any more go away.
        declared = set(owners)
        for key, e in old_entries.items():
            tree = key.split(":", 1)[0]
            for o in e["outputs"]:
                path = os.path.join(roots[tree], o)
                if (tree, o) not in declared and os.path.isfile(path):
                    os.remove(path)
                    if args.v:
                        print(f"removed {tree}:{o}")
    state["entries"] = new_entries
    save_state(state_path, state)

    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1

    if not args.only:
        missing = []
        for path, tree in manifests:
            shown = "content/" + os.path.relpath(path, content).replace(os.sep, "/")
            missing.extend(check_manifest(path, shown, roots[tree], links if tree == "assets" else {}))
        if missing:
            print("manifest entries missing after the build:\n" + "\n".join(missing), file=sys.stderr)
            return 1

    if not args.only:
        for note in shared_frame_names(new_entries, roots, links) + unused_lexicon_entries(jobs, content, lexicon):
            print(note)

    if args.contact_sheet:
        pics = [(roots[k.split(":", 1)[0]], links.get(o, o) if k.startswith("assets:") else o)
                for k, e in sorted(new_entries.items()) for o in e["outputs"] if o.endswith((".png", ".jpg"))]
        contact_sheet(pics, args.contact_sheet)

    n_built = len(todo)
    print(f"assets: {n_built} built, {len(jobs) - n_built} up to date, {time.time() - t0:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
