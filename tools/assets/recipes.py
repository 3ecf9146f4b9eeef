"""Reading recipe files: loops, templates, value checks and the error every step reports."""

import glob
import itertools
import json
import os
import re


class RecipeError(Exception):
    """An input is wrong; the message names the recipe file, the output and the key."""

    def __init__(self, where, key, what):
        self.where = where
        self.key = key
        self.what = what
        super().__init__(f"{where}: {key}: {what}" if key else f"{where}: {what}")


class Where:
    """Names the place an entry comes from, for error messages."""

    def __init__(self, recipe, out=None):
        self.recipe = recipe
        self.out = out

    def __str__(self):
        return f"{self.recipe}: {self.out}" if self.out else str(self.recipe)

    def fail(self, key, what):
        raise RecipeError(str(self), key, what)


_WHOLE_VAR = re.compile(r"^\$([A-Za-z_][A-Za-z0-9_]*)$")
_INNER_VAR = re.compile(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}|\$([A-Za-z_][A-Za-z0-9_]*)")


def substitute(value, env, where):
    """Replaces $name / ${name} in every string of a JSON value."""
    if not env:
        return value
    if isinstance(value, str):
        whole = _WHOLE_VAR.match(value)
        if whole and whole.group(1) in env:
            return env[whole.group(1)]

        def repl(m):
            name = m.group(1) or m.group(2)
            if name not in env:
                return m.group(0)
            v = env[name]
            if isinstance(v, float) and v.is_integer():
                v = int(v)
            return str(v)

        return _INNER_VAR.sub(repl, value)
    if isinstance(value, list):
        return [substitute(v, env, where) for v in value]
    if isinstance(value, dict):
        return {k: substitute(v, env, where) for k, v in value.items()}
    return value


def _values(desc, name, where):
    if isinstance(desc, dict) and "range" in desc:
        r = desc["range"]
        if not (isinstance(r, list) and len(r) == 2 and all(isinstance(x, int) for x in r)):
            where.fail(f"for.{name}.range", "must be [first, last] integers")
        return list(range(r[0], r[1] + 1))
    if not isinstance(desc, list):
        where.fail(f"for.{name}", "must be a list of values or {\"range\": [a, b]}")
    return desc


def expand_list(items, where, env=None):
    """Expands loop items ({"for"/"zip": {...}, "do": item}) in a list, recursively."""
    env = env or {}
    out = []
    for item in items:
        if isinstance(item, dict) and "do" in item and ("for" in item or "zip" in item):
            combos = []
            if "for" in item:
                names = list(item["for"].keys())
                lists = [_values(item["for"][n], n, where) for n in names]
                combos = [dict(zip(names, c)) for c in itertools.product(*lists)]
            if "zip" in item:
                names = list(item["zip"].keys())
                lists = [_values(item["zip"][n], n, where) for n in names]
                if len({len(x) for x in lists}) > 1:
                    where.fail("zip", "lists of different lengths")
                zipped = [dict(zip(names, c)) for c in zip(*lists)]
                combos = [dict(a, **b) for a in (combos or [{}]) for b in zipped]
            for combo in combos:
                inner = dict(env, **combo)
                body = item["do"]
                body_list = body if isinstance(body, list) else [body]
                out.extend(expand_list([substitute(b, inner, where) for b in body_list], where, inner))
        else:
            out.append(expand_value(item, where, env))
    return out


def expand_value(value, where, env):
    if isinstance(value, list):
        return expand_list(value, where, env)
    if isinstance(value, dict):
        return {k: expand_value(v, where, env) for k, v in value.items()}
    return value


class RecipeFile:
    """One *.recipe.json file: its entries with `out` made absolute to the output root."""

    def __init__(self, path, rel, tree):
        self.path = path  # file system path
        self.rel = rel  # shown in errors: content/...
        self.tree = tree  # "assets", "server" or "web"
        self.dir = os.path.dirname(path)
        where = Where(rel)
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except json.JSONDecodeError as e:
            where.fail(None, f"not valid JSON: {e}")
        if not isinstance(data, dict):
            where.fail(None, "must be a JSON object")
        self.base = data.get("base", "")
        if not isinstance(self.base, str):
            where.fail("base", "must be a string")
        own = data.get("templates", {})
        if not isinstance(own, dict):
            where.fail("templates", "must be an object")
        # Shared templates from other files (relative to this one); the file's own win.
        self.templates = read_templates(data.get("include", []), self.dir, where)
        self.templates.update(own)
        assets = data.get("assets")
        if not isinstance(assets, list):
            where.fail("assets", "missing or not a list")
        self.entries = []
        for entry in expand_list(assets, where):
            if not isinstance(entry, dict):
                where.fail("assets", "every entry must be an object")
            out = entry.get("out")
            if not isinstance(out, str) or not out:
                where.fail("out", f"missing in an entry of kind {entry.get('kind')!r}")
            full = safe_relpath(self.base + out, Where(rel, out), "out")
            if full.endswith("/") and not (entry.get("kind") == "copy" and "files" in entry):
                Where(rel, out).fail("out", "names a folder; only a copy of `files` writes into one")
            entry = dict(entry, out=full)
            self.entries.append(entry)


def read_templates(includes, folder, where):
    """The "templates" objects of the JSON files `includes` names (relative to `folder`)."""
    templates = {}
    if not isinstance(includes, list) or not all(isinstance(i, str) for i in includes):
        where.fail("include", "must be a list of file names")
    for inc in includes:
        path = os.path.normpath(os.path.join(folder, inc.replace("\\", "/")))
        try:
            with open(path, encoding="utf-8") as f:
                lib = json.load(f)
        except (OSError, ValueError) as e:
            where.fail("include", f"cannot read {inc}: {e}")
        if not isinstance(lib, dict) or not isinstance(lib.get("templates"), dict):
            where.fail("include", f"{inc} has no \"templates\" object")
        templates.update(lib["templates"])
    return templates


def safe_relpath(path, where, key):
    """Output and input paths stay inside their root: no absolute paths, no '..'."""
    norm = path.replace("\\", "/")
    keep_slash = norm.endswith("/")
    parts = [p for p in norm.split("/") if p not in ("", ".")]
    if norm.startswith("/") or any(p == ".." for p in parts) or not parts:
        where.fail(key, f"{path!r} must be a relative path inside its folder")
    return "/".join(parts) + ("/" if keep_slash else "")


def copy_matches(entry, recipe_dir, where):
    """(relative output below `out`, source path) for a copy entry with a `files` glob."""
    pattern = get(entry, "files", where, str, required=True)
    pattern = safe_relpath(pattern, where, "files")
    fixed = []
    for part in pattern.split("/"):
        if any(c in part for c in "*?["):
            break
        fixed.append(part)
    base = os.path.join(recipe_dir, *fixed)
    out = []
    for path in sorted(glob.glob(os.path.join(recipe_dir, pattern), recursive=True)):
        if os.path.isfile(path):
            out.append((os.path.relpath(path, base).replace(os.sep, "/"), path))
    if not out:
        where.fail("files", f"{pattern!r} matches no file")
    return out


def load_characters(content, where, inputs):
    """content/characters/characters.json, recorded as an input of the entry that reads it."""
    path = os.path.join(content, "characters", "characters.json")
    inputs.append(path) if isinstance(inputs, list) else inputs.add(path)
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        where.fail("character", f"cannot read content/characters/characters.json: {e}")


# Small typed getters used by every kind.

def get(entry, key, where, types, default=None, required=False):
    if key not in entry:
        if required:
            where.fail(key, "missing")
        return default
    v = entry[key]
    if types is float:
        types = (int, float)
    if isinstance(v, bool) and bool not in (types if isinstance(types, tuple) else (types,)):
        where.fail(key, f"wrong type {type(v).__name__}")
    if not isinstance(v, types):
        where.fail(key, f"wrong type {type(v).__name__}")
    return v


def get_numbers(entry, key, where, count, default=None, required=False):
    v = entry.get(key, default)
    if v is None:
        if required:
            where.fail(key, "missing")
        return None
    if (not isinstance(v, list) or len(v) != count
            or not all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v)):
        where.fail(key, f"must be a list of {count} numbers")
    return [float(x) for x in v]
