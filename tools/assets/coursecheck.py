"""The checks of a course file before it is built: its keys against course.schema.json, then what
the game and the content rules need of its words. Every problem names the file, the line and the
field, in words a teacher can act on."""

import json
import os

import course
import sound
from recipes import RecipeError, Where, load_characters

SCHEMA = "course.schema.json"
TYPES = {"string": "a text", "integer": "a whole number", "number": "a number", "array": "a list",
         "object": "a set of keys (key: value)", "boolean": "true or false"}
# What game B must not show under the friends: each friend's own animal.
ANIMAL_WORDS = {"hedgehog": ["고슴도치"], "puppy": ["강아지", "개", "멍멍이"], "cat": ["고양이", "야옹이"],
                "bear": ["곰"], "rabbit": ["토끼"]}
# Who a mini-game shows: game A one friend drawn at random, B all five, C four, D two.
GAME_CAST = {"game_a": course.FRIENDS, "game_b": course.FRIENDS, "game_c": ("bamsi", "dodam", "nyara", "halla"),
             "game_d": ("bamsi", "dodam")}
# Steps of the course after each story page (1-7): the mini-game that follows it.
AFTER_PAGE = {1: ("game_a", 1), 2: ("game_b", 1), 3: ("game_c", 1), 4: ("game_a", 2), 5: ("game_b", 2),
              6: ("game_c", 2), 7: ("game_d", 1)}


def check(src, content):
    """Every problem of a course file, as "file:line: field: what" lines; none when it builds."""
    problems = list(src.problems)
    if src.index is None:
        problems.append(f"{src.shown}:1: (file): a course file is named game9_N.yaml, N the course's number (1, 2, ...)")
    problems += schema_problems(src, content)
    if problems:
        return problems  # the rules below read the keys the schema asks for
    try:
        lexicon = sound.read_lexicon(content)
        chars = load_characters(content, Where("content/characters/characters.json"), [])
        kit = course.read_kit(content)
    except RecipeError as e:
        return [str(e)]
    rules = Rules(src, lexicon, chars, kit)
    rules.run()
    return rules.problems


def schema_problems(src, content):
    import jsonschema

    path = os.path.join(content, course.COURSES, SCHEMA)
    try:
        with open(path, encoding="utf-8") as f:
            schema = json.load(f)
    except (OSError, ValueError) as e:
        return [f"content/{course.COURSES}/{SCHEMA}: cannot read it: {e}"]
    validator = jsonschema.Draft202012Validator(schema)
    out = [m for err in validator.iter_errors(src.value) for m in schema_message(src, err)]
    return sorted(set(out), key=lambda m: (int(m.split(":")[1]) if m.split(":")[1].isdigit() else 0, m))


def schema_message(src, err):
    path = list(err.absolute_path)
    v, val = err.validator, err.validator_value
    if v == "additionalProperties" and isinstance(err.instance, dict):
        known = set(err.schema.get("properties", {}))
        return [src.message(path + [k], f"unknown key (known here: {', '.join(sorted(known))})")
                for k in err.instance if k not in known] or [src.message(path, err.message)]
    if v == "required":
        missing = [k for k in val if k not in err.instance]
        return [src.message(path, f"missing `{k}:`") for k in missing]
    if v == "type":
        return [src.message(path, f"must be {TYPES.get(val, val)}")]
    if v == "enum":
        return [src.message(path, f"must be one of: {', '.join(map(str, val))}")]
    if v in ("minItems", "maxItems"):
        n = len(err.instance)
        lo, hi = err.schema.get("minItems"), err.schema.get("maxItems")
        want = f"exactly {lo}" if lo == hi else (f"at least {lo}" if v == "minItems" else f"at most {hi}")
        return [src.message(path, f"needs {want} items, has {n}")]
    if v == "minLength":
        return [src.message(path, "is empty")]
    desc = err.schema.get("description")
    if v in ("oneOf", "anyOf", "pattern") and desc:
        return [src.message(path, f"must be {desc}")]
    return [src.message(path, err.message)]


# -- Hangul

def syllable(ch):
    """(lead, vowel, tail) of a Hangul syllable, or None."""
    code = ord(ch) - 0xAC00
    if not 0 <= code < 11172:
        return None
    return code // 588, code % 588 // 28, code % 28


def is_syllables(text):
    return bool(text) and all(syllable(ch) for ch in text)


VOWEL_SAID = {5: 1, 7: 3, 11: 10, 15: 10}  # ㅔ as ㅐ, ㅖ as ㅒ, ㅚ and ㅞ as ㅙ
TAIL_SAID = {2: 1, 3: 1, 9: 1, 24: 1, 5: 4, 6: 4, 19: 7, 20: 7, 22: 7, 23: 7, 25: 7, 27: 7, 10: 16,
             11: 8, 12: 8, 13: 8, 15: 8, 14: 17, 18: 17, 26: 17}
LEAD_NG = 11  # ㅇ as a lead: the tail before it moves over


def said(text):
    """A rough key of how a text sounds: vowels that standard speech merges merged, a final
    consonant said as its plain stop unless a vowel follows."""
    out = []
    chars = list(text)
    for i, ch in enumerate(chars):
        s = syllable(ch)
        if not s:
            out.append(ch)
            continue
        lead, vowel, tail = s
        nxt = syllable(chars[i + 1]) if i + 1 < len(chars) else None
        if not (nxt and nxt[0] == LEAD_NG):
            tail = TAIL_SAID.get(tail, tail)
        out.append((lead, VOWEL_SAID.get(vowel, vowel), tail))
    return tuple(out)


def sound_alike(a, b):
    return a != b and said(a) == said(b)


# Sound changes at a syllable boundary that standard speech makes, the spelling hides and
# espeak-ng does not make by itself (it does make ㄷ ㅅ ㅆ ㅈ ㅊ ㅌ before ㄴ ㅁ, and carries a final
# consonant over to a vowel): (tails, leads) -> what the tail becomes, or the lead.
K_TAILS, P_TAILS = {1, 2, 3, 9, 24}, {11, 14, 17, 18, 26}
NASAL_LEADS = {2, 6}  # ㄴ ㅁ
LEAD_R, LEAD_N = 5, 2


def hidden_change(a, b):
    """The pair of syllables a, b as said, when espeak-ng would say them as spelled and wrong."""
    sa, sb = syllable(a), syllable(b)
    if not (sa and sb):
        return None
    (la, va, ta), (lb, vb, tb) = sa, sb

    def make(lead, vowel, tail):
        return chr(0xAC00 + lead * 588 + vowel * 28 + tail)

    if ta in K_TAILS and lb in NASAL_LEADS:
        return make(la, va, 21) + b  # ㄱ before ㄴ ㅁ: ㅇ
    if ta in P_TAILS and lb in NASAL_LEADS:
        return make(la, va, 16) + b  # ㅂ before ㄴ ㅁ: ㅁ
    if ta == 4 and lb == LEAD_R:
        return make(la, va, 8) + b  # ㄴ before ㄹ: ㄹ
    if ta in (8, 13, 15) and lb == LEAD_N:
        return a + make(LEAD_R, vb, tb)  # ㄴ after ㄹ: ㄹ
    if ta in (16, 21) and lb == LEAD_R:
        return a + make(LEAD_N, vb, tb)  # ㄹ after ㅁ ㅇ: ㄴ
    if (ta in K_TAILS or ta in P_TAILS) and lb == LEAD_R:
        return make(la, va, 21 if ta in K_TAILS else 16) + make(LEAD_N, vb, tb)
    return None


class Rules:
    def __init__(self, src, lexicon, chars, kit):
        self.src, self.c = src, src.value
        self.lexicon, self.chars, self.kit = lexicon, chars, kit
        self.problems = []

    def fail(self, path, what):
        self.problems.append(self.src.message(path, what))

    def run(self):
        self.story()
        self.cast()
        self.game_a()
        self.game_b()
        self.game_c()
        self.game_d()
        self.speech()

    # Story pages: the pictures they name.
    def story(self):
        lib = self.c.get("pictures", {})
        for p, page in enumerate(self.c["pages"]):
            own = page.get("pictures", {})
            for key in ("scenery", "stage"):
                for i, item in enumerate(page.get(key, [])):
                    name = item.get("picture")
                    if name is not None and name not in own and name not in lib:
                        self.fail(["pages", p, key, i, "picture"],
                                  f"no picture {name!r} in `pictures:` of the course or of this page")
                    if key == "scenery" and "friend" in item:
                        self.fail(["pages", p, key, i, "friend"], "friends stand on the stage, not in the scenery")

    # Who appears must have been named by the story before.
    def cast(self):
        names = {f: self.chars.get(f, {}).get("name", f) for f in course.FRIENDS}
        named = set()
        for p, page in enumerate(self.c["pages"], 1):
            named |= {f for f, n in names.items() if n in page["narration"]}
            for i, item in enumerate(page["stage"]):
                f = item.get("friend")
                if f and f not in named:
                    named.add(f)  # told once, where the friend first appears
                    self.fail(["pages", p - 1, "stage", i, "friend"],
                              f"{names[f]} ({f}) appears before the story names them: say {names[f]} in this page's "
                              f"narration or an earlier one")
            game, play = AFTER_PAGE[p]
            missing = [f for f in GAME_CAST[game] if f not in named]
            if missing:
                named.update(missing)
                self.fail([game], f"play {play} comes after page {p} and shows {', '.join(names[f] for f in missing)}, "
                                  f"whom no page up to {p} names")

    def words_problem(self, path, word):
        if not is_syllables(word):
            self.fail(path, f"{word!r} must be written in Hangul syllables only (no spaces, letters or signs)")
            return True
        return False

    def game_a(self):
        for p, words in enumerate(self.c["game_a"]["plays"]):
            for i, w in enumerate(words):
                path = ["game_a", "plays", p, i]
                word = w["word"]
                if self.words_problem(path + ["word"], word):
                    continue
                if len(word) > 4:
                    self.fail(path + ["word"], f"{word} has {len(word)} syllables; game A has room for 4 boxes")
                if len(w["tiles"]) != len(word):
                    self.fail(path + ["tiles"], f"{word} has {len(word)} syllables, one box each, but "
                                                f"{len(w['tiles'])} tile lists: give one list of four tiles for each box")
                    continue
                for b, (syl, tiles) in enumerate(zip(word, w["tiles"])):
                    tpath = path + ["tiles", b]
                    bad = [t for t in tiles if not is_syllables(t) or len(t) != 1]
                    if bad:
                        self.fail(tpath, f"a tile is one Hangul syllable: {', '.join(bad)}")
                        continue
                    if syl not in tiles:
                        self.fail(tpath, f"box {b + 1} of {word} is {syl}, which its tiles {' '.join(tiles)} do not hold")
                    if len(set(tiles)) != len(tiles):
                        self.fail(tpath, f"the tiles {' '.join(tiles)} repeat one")
                    for t in tiles:
                        if sound_alike(t, syl):
                            self.fail(tpath, f"the tile {t} sounds like {syl}, the right one: a child who hears the word cannot tell them apart")

    def game_b(self):
        b, index = self.c["game_b"], self.src.index
        animals = {}
        for f in course.FRIENDS:
            for word in ANIMAL_WORDS.get(self.chars.get(f, {}).get("animal"), []):
                animals[word] = f
        entries = [(["game_b", "plays", p, j, "word"], w["word"]) for p, ws in enumerate(b["plays"]) for j, w in enumerate(ws)]
        entries += [(["game_b", "distractors", i], w) for i, w in enumerate(b["distractors"])]
        for path, word in entries:
            if self.words_problem(path, word):
                continue
            if word in animals:
                f = animals[word]
                self.fail(path, f"{word} is {self.chars[f].get('name', f)}'s own animal: the friends stand above the words, "
                                f"so the word would name a friend; choose another")
        plays = [[w["word"] for w in ws] for ws in b["plays"]]
        groups = course.b_groups(index, plays, b["distractors"])
        for p, answers in enumerate(plays, 1):
            if len(set(answers)) != len(answers):
                self.fail(["game_b", "plays", p - 1], f"a word is given twice: {' '.join(answers)}")
            offered = [w for w in course.b_distractors(index, groups, p) if w not in answers]
            if len(set(offered)) < 2:
                self.fail(["game_b", "distractors"], f"play {p} finds {len(set(offered))} different words besides its own; "
                                                     f"it needs at least two for the friends without a picture")
            for w in sorted(set(offered)):
                for a in answers:
                    if sound_alike(w, a):
                        path = (["game_b", "distractors", b["distractors"].index(w)] if w in b["distractors"]
                                else ["game_b", "plays", 2 - p])
                        self.fail(path, f"{w} sounds like {a}, a word of play {p}: the child hears {a} and cannot tell them apart")

    def game_c(self):
        for p, phrases in enumerate(self.c["game_c"]["plays"]):
            names = {}
            for q, ph in enumerate(phrases):
                path = ["game_c", "plays", p, q]
                words = [ph["answer"]] + list(ph["wrong"])
                for k, w in enumerate(words):
                    self.words_problem(path + (["answer"] if k == 0 else ["wrong", k - 1]), w)
                if len(set(words)) != 4:
                    self.fail(path + ["wrong"], f"the four words {' '.join(words)} repeat one: each card needs its own")
                for k, w in enumerate(ph["wrong"]):
                    if sound_alike(w, ph["answer"]):
                        self.fail(path + ["wrong", k], f"{w} sounds like {ph['answer']}, the right word")
                name = ph["actor"]["name"]
                if name in names:
                    self.fail(path + ["actor", "name"], f"{name} acts in phrase {names[name] + 1} of this play already: "
                                                        f"give each actor of a play its own name")
                names.setdefault(name, q)

    def game_d(self):
        seen = {}
        for i, w in enumerate(self.c["game_d"]["words"]):
            path = ["game_d", "words", i, "word"]
            if self.words_problem(path, w["word"]):
                continue
            if w["word"] in seen:
                self.fail(path, f"{w['word']} is bubble {seen[w['word']] + 1} already: the eighteen bubbles are eighteen words")
            seen.setdefault(w["word"], i)

    # Everything said in Korean, as espeak-ng will be given it.
    def spoken(self):
        c = self.c
        yield ["title"], c["title"]
        yield ["opening", "narration"], c["opening"]["narration"]
        yield ["ending"], c["ending"]
        for f in course.FRIENDS:
            yield ["friends", f], c["friends"][f]
        for p, page in enumerate(c["pages"]):
            yield (["pages", p, "say"] if "say" in page else ["pages", p, "narration"]), page.get("say", course.spoken(page["narration"]))
        for game in ("game_a", "game_b", "game_c", "game_d"):
            if "narration" in c[game]:
                yield [game, "narration"], c[game]["narration"]
        for game in ("game_a", "game_b"):
            for p, ws in enumerate(c[game]["plays"]):
                for j, w in enumerate(ws):
                    yield [game, "plays", p, j, "say" if "say" in w else "word"], w.get("say", w["word"])
        for i, w in enumerate(c["game_b"]["distractors"]):
            yield ["game_b", "distractors", i], w
        for p, phrases in enumerate(c["game_c"]["plays"]):
            for q, ph in enumerate(phrases):
                path = ["game_c", "plays", p, q]
                yield path + (["say"] if "say" in ph else ["phrase"]), ph.get("say", ph["phrase"].replace(course.GAP, ph["answer"]))
                for k, w in enumerate(ph["wrong"]):
                    yield path + ["wrong", k], w
        for i, w in enumerate(c["game_d"]["words"]):
            yield ["game_d", "words", i, "say" if "say" in w else "word"], w.get("say", w["word"])

    def speech(self):
        told = set()
        for path, text in self.spoken():
            said_text = sound.speak_as(text, self.lexicon)
            for word in said_text.split():
                for a, b in zip(word, word[1:]):
                    right = hidden_change(a, b)
                    if right and (a + b, tuple(path[:2])) not in told:
                        told.add((a + b, tuple(path[:2])))
                        whole = "".join(ch for ch in word if syllable(ch))
                        self.fail(path, f"{a}{b} in {whole} is said {right}, which espeak-ng does not know: add a line "
                                        f"`{whole} = ...` (said as standard speech says it) to content/speech/lexicon.txt, "
                                        f"or give a `say:`")
