"""Sounds: espeak-ng speech and character voices, synthesised effects and looping music, all MP3."""

import array
import math
import os
import random
import re
import subprocess
import tempfile
import wave

from recipes import Where, get, load_characters

RATE = 22050
# Fixed encoder settings: the same samples give the same bytes. Mono MP3 at 22.05 kHz, at the
# average bit rate listening tests usually find transparent for such a sound: 32 kbit/s for
# speech (espeak-ng's voice, band-limited below 11 kHz, the friends' voices), 48 kbit/s for
# music and effects, whose tones and noise carry more of the band. Average, not constant: at
# these rates a constant one's frames are too small for the encoder's tag, and without it a
# decoder plays its padding too (70 ms longer, and quieter as measured).
LAME = ["lame", "--quiet", "-m", "m", "--noreplaygain", "--resample", "22.05", "--abr"]
BIT_RATES = {"speech": "32", "voice": "32", "tone": "48", "music": "48"}


# -- notes

_NOTE = re.compile(r"^([A-Ga-g])([#b]?)(-?\d)$")
_SEMI = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


def note_freq(name):
    m = _NOTE.match(name)
    if not m:
        return None
    semi = _SEMI[m.group(1).lower()] + {"#": 1, "b": -1, "": 0}[m.group(2)]
    midi = 12 * (int(m.group(3)) + 1) + semi
    return 440.0 * 2 ** ((midi - 69) / 12)


def parse_notes(text, where, key):
    """"C5 E5:2 r | G5" -> [(freq or None, steps)]."""
    if not isinstance(text, str):
        where.fail(key, "must be a string of notes")
    out = []
    for tok in text.split():
        if tok == "|":
            continue
        name, _, steps = tok.partition(":")
        try:
            n = int(steps) if steps else 1
        except ValueError:
            where.fail(key, f"bad length in {tok!r}")
        if n < 1:
            where.fail(key, f"bad length in {tok!r}")
        if name.lower() == "r":
            out.append((None, n))
            continue
        f = note_freq(name)
        if f is None:
            where.fail(key, f"bad note {tok!r} (C5, F#4, Bb3, r for a rest)")
        out.append((f, n))
    if not out:
        where.fail(key, "no notes")
    return out


# -- oscillators (one note, with its envelope, as a list of floats)

WAVES = ("sine", "triangle", "square", "bell")


def tone(wave_, freq, dur, tail=0.08, freq_end=None, level=1.0):
    """A note of `dur` seconds plus a release tail; freq may glide to freq_end."""
    n_on = int(dur * RATE)
    n = n_on + int(tail * RATE)
    out = [0.0] * n
    phase = 0.0
    two_pi = 2 * math.pi
    attack = max(1, int(0.006 * RATE))
    for i in range(n):
        t = i / RATE
        f = freq if freq_end is None else freq + (freq_end - freq) * min(1.0, i / max(1, n_on))
        phase += two_pi * f / RATE
        if wave_ == "sine":
            v = math.sin(phase)
        elif wave_ == "triangle":
            v = 2 / math.pi * math.asin(math.sin(phase))
        elif wave_ == "square":  # a few odd harmonics: round, not buzzy
            v = (math.sin(phase) + math.sin(3 * phase) / 3 + math.sin(5 * phase) / 5 + math.sin(7 * phase) / 7) * 0.8
        else:  # bell: a bright partial that dies fast over a sine
            v = math.sin(phase) * math.exp(-2.5 * t) + 0.35 * math.sin(2.76 * phase) * math.exp(-7 * t)
        if i < attack:
            env = i / attack
        elif wave_ == "bell":
            env = 1.0
        else:
            env = 0.65 + 0.35 * math.exp(-(i - attack) / (0.08 * RATE))
        if i >= n_on:
            env *= math.exp(-(i - n_on) / (0.25 * tail * RATE + 1))
        out[i] = v * env * level
    return out


def noise(dur, seed, decay=None, smooth=0.0, level=1.0, sweep=None):
    """White noise through a one-pole low-pass (smooth 0..1, or a sweep (from, to)); exp decay."""
    rng = random.Random(seed)
    n = int(dur * RATE)
    out = [0.0] * n
    y = 0.0
    for i in range(n):
        a = smooth if sweep is None else sweep[0] + (sweep[1] - sweep[0]) * i / n
        y = a * y + (1 - a) * rng.uniform(-1, 1)
        env = math.exp(-i / (decay * RATE)) if decay else math.sin(math.pi * i / n)
        out[i] = y * env * level
    return out


def mix_into(buf, src, at, circular=False):
    n = len(buf)
    for i, v in enumerate(src):
        j = at + i
        if j >= n:
            if not circular:
                buf.extend([0.0] * (j - n + 1))
                n = len(buf)
            else:
                j %= n
        buf[j] += v


def sequence(notes, tempo, wave_, level=0.6):
    step = 60.0 / tempo
    buf = []
    t = 0
    for f, steps in notes:
        if f is not None:
            mix_into(buf, tone(wave_, f, steps * step * 0.92, level=level), int(t * RATE))
        t += steps * step
    if len(buf) < int(t * RATE):
        buf.extend([0.0] * (int(t * RATE) - len(buf)))
    return buf


def _concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def _layer(*parts):
    out = []
    for p in parts:
        mix_into(out, p, 0)
    return out


# Effects made of notes or sweeps; each a function of nothing, fixed seeds.
PRESETS = {
    "click": lambda: _layer(tone("sine", 1500, 0.02, 0.03, 900, 0.8), noise(0.03, 1, decay=0.006, level=0.3)),
    "tap": lambda: tone("sine", 900, 0.04, 0.05, 700, 0.8),
    "pop": lambda: tone("sine", 900, 0.08, 0.05, 280, 0.9),
    "jump": lambda: tone("square", 260, 0.25, 0.06, 880, 0.5),
    "bomb": lambda: _layer(noise(0.9, 2, decay=0.25, smooth=0.85, level=1.2), tone("sine", 90, 0.5, 0.3, 40, 0.8)),
    "sparkle": lambda: sequence(parse_notes("C7 E7 G7 C8 E8", None, ""), 900, "bell", 0.5),
    "wrong": lambda: sequence(parse_notes("E4:2 C4:3", None, ""), 420, "square", 0.5),
    "correct": lambda: sequence(parse_notes("C6 E6 G6:3", None, ""), 480, "bell", 0.6),
    "whoosh": lambda: noise(0.45, 3, sweep=(0.95, 0.55), level=0.9),
    "jingle": lambda: _layer(sequence(parse_notes("C5 E5 G5 C6 r E6:2 C6:4", None, ""), 330, "bell", 0.6),
                             sequence(parse_notes("C4:4 G3:2 C4:4", None, ""), 330, "triangle", 0.35)),
    "fanfare": lambda: sequence(parse_notes("G4 C5 E5 G5:2 E5 G5:4", None, ""), 400, "triangle", 0.6),
    "finish": lambda: _layer(sequence(parse_notes("C5 E5 G5 C6 E6 G6 C7:4", None, ""), 480, "bell", 0.6),
                             sequence(parse_notes("C4:6 C3:4", None, ""), 480, "triangle", 0.3)),
    "start": lambda: sequence(parse_notes("G5 C6:3", None, ""), 300, "bell", 0.6),
}


# The level of each kind in dB below full scale: the RMS of the 20 ms windows that are louder
# than -50 dB (so that leading and trailing quiet, the encoder's padding included, does not count).
# Speech and voices share one level, effects sit a little below it and music, which plays under
# the voices, well below, so that it never covers them.
# Sounds that start in the frame a word is spoken sit well under speech, so that the word stays
# clear over them: a friend's little voice (`"level": "reaction"`) and the short effects beside it,
# the sparkle, the jump, the hit (`"accent"`). Both begin with a short rise instead of a burst
# that would mask the word's first sound.
LEVELS = {"speech": -20.0, "voice": -20.0, "tone": -24.0, "music": -29.0, "reaction": -31.0, "accent": -37.0}
UNDER_SPEECH = ("reaction", "accent")
RISE = 0.06  # seconds
_WINDOW = RATE // 50
_GATE = 10 ** (-50 / 10)
_CEILING = 0.89  # -1 dBFS
_KNEE = 0.7


def rms_db(buf):
    windows = []
    for i in range(0, len(buf), _WINDOW):
        w = buf[i:i + _WINDOW]
        windows.append(math.fsum(v * v for v in w) / len(w))
    loud = [ms for ms in windows if ms > _GATE]
    return 10 * math.log10(sum(loud) / len(loud)) if loud else -math.inf


def _limit(v):
    """Peaks above the knee bend softly towards the ceiling instead of clipping."""
    a = abs(v)
    if a <= _KNEE:
        return v
    a = _KNEE + (_CEILING - _KNEE) * math.tanh((a - _KNEE) / (_CEILING - _KNEE))
    return a if v > 0 else -a


def set_level(buf, target_db):
    """buf scaled to an RMS level of target_db; when peaks had to be limited the gain is settled
    again, since limiting takes a little of the level away."""
    for _ in range(3):
        level = rms_db(buf)
        if level == -math.inf:
            return buf
        k = 10 ** ((target_db - level) / 20)
        if abs(k - 1) < 1e-4:
            return buf
        buf = [v * k for v in buf]
        if max(map(abs, buf)) <= _KNEE:
            return buf
        buf = [_limit(v) for v in buf]
    return buf


def level_of(job):
    """The level name of an entry: its `level`, or its kind's."""
    e, where = job.entry, job.where
    name = get(e, "level", where, str, e["kind"])
    if name not in LEVELS or (name == "music") != (e["kind"] == "music"):
        where.fail("level", f"unknown level {name!r} ({', '.join(n for n in LEVELS if n != 'music')})")
    return name


def rise(buf, seconds=RISE):
    """The sound's onset (its first sample above the quiet) brought in over `seconds`, smoothly."""
    start = next((i for i, v in enumerate(buf) if abs(v) > 0.003), len(buf))
    n = max(1, int(seconds * RATE))
    for i in range(start, min(len(buf), start + n)):
        buf[i] *= 0.5 - 0.5 * math.cos(math.pi * (i - start) / n)
    return buf


def leveled(buf, name):
    return set_level(rise(buf) if name in UNDER_SPEECH else buf, LEVELS[name])


def fade_edges(buf, ms=4):
    n = min(len(buf) // 2, int(RATE * ms / 1000))
    for i in range(n):
        buf[i] *= i / n
        buf[-1 - i] *= i / n
    return buf


def from_wav(path):
    with wave.open(path, "rb") as w:
        pcm = array.array("h", w.readframes(w.getnframes()))
    return [v / 32768 for v in pcm]


def to_wav(buf, path):
    pcm = array.array("h", (int(max(-1.0, min(1.0, v)) * 32767) for v in buf))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def run(cmd, where, key, env=None):
    try:
        p = subprocess.run(cmd, capture_output=True, env=env)
    except FileNotFoundError:
        where.fail(key, f"{cmd[0]} is not installed (scripts/setup)")
    if p.returncode != 0:
        where.fail(key, f"{cmd[0]} failed: {p.stderr.decode(errors='replace').strip()[:300]}")


def encode_mp3(wav_path, kind, where, key):
    mp3 = wav_path + ".mp3"
    run(LAME + [BIT_RATES.get(kind, "48"), wav_path, mp3], where, key)
    with open(mp3, "rb") as f:
        return f.read()


# -- kinds

def build(job, res):
    kind = job.entry["kind"]
    with tempfile.TemporaryDirectory(prefix="hangul-sound-") as tmp:
        wav = os.path.join(tmp, "s.wav")
        if kind in ("tone", "music"):
            buf = build_tone(job) if kind == "tone" else build_music(job)
            to_wav(buf, wav)
        else:
            build_speech(job, res, wav, tmp)
        res.files[job.out] = encode_mp3(wav, kind, job.where, "kind")


def build_tone(job):
    e, where = job.entry, job.where
    if "preset" in e:
        p = get(e, "preset", where, str)
        if p not in PRESETS:
            where.fail("preset", f"unknown preset {p!r} ({', '.join(sorted(PRESETS))})")
        buf = PRESETS[p]()
    else:
        w = get(e, "wave", where, str, "sine")
        if w not in WAVES:
            where.fail("wave", f"unknown wave {w!r} ({', '.join(WAVES)})")
        tempo = get(e, "tempo", where, float, 240)
        if tempo <= 0:
            where.fail("tempo", "must be positive")
        buf = sequence(parse_notes(get(e, "notes", where, str, required=True), where, "notes"), tempo, w)
    return fade_edges(leveled(buf, level_of(job)))


def build_music(job):
    """The pattern rendered on a circle so note tails wrap to the start, then cut at a zero crossing."""
    e, where = job.entry, job.where
    tempo = get(e, "tempo", where, float, 200)
    if tempo <= 0:
        where.fail("tempo", "must be positive")
    w = get(e, "wave", where, str, "triangle")
    if w not in WAVES:
        where.fail("wave", f"unknown wave {w!r} ({', '.join(WAVES)})")
    repeat = get(e, "repeat", where, int, 1)
    if repeat < 1:
        where.fail("repeat", "must be at least 1")
    melody = parse_notes(get(e, "melody", where, str, required=True), where, "melody")
    lines = [(melody, w, 0.45)]
    if "bass" in e:
        bass = parse_notes(get(e, "bass", where, str), where, "bass")
        if sum(s for _, s in bass) != sum(s for _, s in melody):
            where.fail("bass", f"{sum(s for _, s in bass)} steps, the melody has {sum(s for _, s in melody)}")
        lines.append((bass, get(e, "bass_wave", where, str, "sine"), 0.35))
    step = 60.0 / tempo
    steps = sum(s for _, s in melody)
    total = int(round(steps * step * RATE)) * repeat
    buf = [0.0] * total
    for r in range(repeat):
        for notes, wv, level in lines:
            t = r * steps * step
            for f, n in notes:
                if f is not None:
                    mix_into(buf, tone(wv, f, n * step * 0.9, tail=0.15, level=level), int(t * RATE), circular=True)
                t += n * step
        if get(e, "drums", where, bool, True):
            for k in range(0, steps, 2):
                at = int((r * steps + k) * step * RATE)
                mix_into(buf, noise(0.05, 7 + k, decay=0.012, level=0.18 if k % 4 else 0.3), at, circular=True)
    buf = set_level(buf, LEVELS["music"])
    # The circle has no seam; cut it at its quietest point just before the first beat (not on a
    # drum hit or a note's attack), so the file's wrap from end to start stays smooth.
    n = len(buf)
    lo, hi = n - int(0.06 * RATE), n - int(0.004 * RATE)
    win = int(0.002 * RATE)

    def roughness(i):
        return sum(abs(buf[(j + 1) % n] - buf[j % n]) + abs(buf[j % n]) for j in range(i - win, i + win))

    cut = min(range(max(0, lo), hi), key=lambda i: (roughness(i), i))
    return buf[cut:] + buf[:cut]


def voice_of(entry, out, chars, where):
    """What a speech or voice entry says and how: (text, lang, pitch, speed, shift, sox effects)."""
    e = entry
    if e["kind"] == "voice":
        key = get(e, "character", where, str, required=True)
        say = get(e, "say", where, str, required=True)
        if key not in chars or "words" not in chars[key]:
            where.fail("character", f"unknown character {key!r} ({', '.join(k for k in chars if 'words' in chars[k])})")
        if say not in ("smile", "yaho", "cry", "think"):
            where.fail("say", f"unknown voice kind {say!r} (smile, yaho, cry, think)")
        base = chars[key]["voice"]
        text = get(e, "text", where, str, chars[key]["words"].get(say))
        if not text:
            where.fail("text", f"no words for {say!r} in characters.json")
        # A child's voice: higher, and the kind sets the pace and the wobble.
        style = {"smile": (1.25, 8, ["tremolo", "9", "35"]), "yaho": (1.1, 12, []),
                 "cry": (0.75, 4, ["tremolo", "5", "55"]), "think": (0.8, 0, [])}[say]
        pitch = min(99, base["pitch"] + style[1])
        speed = int(base["speed"] * style[0])
        shift = base.get("shift", 0) + 150
        lang, extra = get(e, "lang", where, str, "ko"), style[2]
    else:
        text = get(e, "text", where, str, required=True)
        voice = get(e, "voice", where, str, "narrator")
        if voice not in chars:
            where.fail("voice", f"unknown voice {voice!r} (narrator or a character key)")
        base = chars[voice]["voice"]
        pitch = get(e, "pitch", where, int, base["pitch"])
        speed = get(e, "speed", where, int, base["speed"])
        shift = get(e, "shift", where, float, base.get("shift", 0))
        lang = get(e, "lang", where, str, "en" if out.endswith("_en.mp3") else "ko")
        extra = []
    if not text.strip():
        where.fail("text", "is empty")
    if not 0 <= pitch <= 99:
        where.fail("pitch", f"{pitch} is outside 0..99")
    return text, lang, pitch, speed, shift, extra


# -- the pronunciation lexicon

LEXICON = os.path.join("speech", "lexicon.txt")


def read_lexicon(content, inputs=None):
    """content/speech/lexicon.txt: `written = spoken` a line, # starts a comment. Korean speech
    is said as written, so the lexicon gives the standard pronunciation where spelling hides a
    sound change (글자 = 글짜). No file: an empty lexicon."""
    path = os.path.join(content, LEXICON)
    where = Where("content/" + LEXICON.replace(os.sep, "/"))
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return {}
    except (OSError, UnicodeDecodeError) as e:
        where.fail(None, f"cannot read it: {e}")
    if inputs is not None:
        inputs.add(path)
    lexicon = {}
    for n, line in enumerate(lines, 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        written, eq, spoken = (x.strip() for x in line.partition("="))
        if not eq or not written or not spoken:
            where.fail(f"line {n}", "not `written = spoken`")
        if written in lexicon:
            where.fail(f"line {n}", f"{written} is given twice")
        lexicon[written] = spoken
    return lexicon


def lexicon_pattern(lexicon):
    # Longest first, so that 나뭇잎이 wins over 나뭇잎.
    return re.compile("|".join(re.escape(w) for w in sorted(lexicon, key=lambda w: (-len(w), w))))


def speak_as(text, lexicon):
    """The text with every written form of the lexicon replaced by its spoken form."""
    if not lexicon:
        return text
    return lexicon_pattern(lexicon).sub(lambda m: lexicon[m.group(0)], text)


def unused_entries(lexicon, texts):
    """The written forms that no text uses (as the replacement would find them)."""
    if not lexicon:
        return []
    pattern = lexicon_pattern(lexicon)
    used = {m.group(0) for t in texts for m in pattern.finditer(t)}
    return sorted(w for w in lexicon if w not in used)


def build_speech(job, res, wav, tmp):
    where = job.where
    chars = load_characters(job.content, where, res.inputs)
    text, lang, pitch, speed, shift, extra = voice_of(job.entry, job.out, chars, where)
    if lang == "ko":
        text = speak_as(text, read_lexicon(job.content, res.inputs))
    lead = get(job.entry, "lead", where, float, 0.0)
    if not 0 <= lead <= 5:
        where.fail("lead", f"{lead} is outside 0..5 seconds")
    raw = os.path.join(tmp, "raw.wav")
    # espeak-ng starts a sound client even to write a file: its runtime folder is the scratch one
    # (else it would be a folder of its own in /tmp, left there).
    run(["espeak-ng", "-v", lang, "-p", str(pitch), "-s", str(max(80, speed)), "-w", raw, "--", text],
        where, "text", env=dict(os.environ, XDG_RUNTIME_DIR=tmp))
    # Resample, shift the pitch (cents) and trim the silence espeak leaves at both ends.
    trimmed = os.path.join(tmp, "trimmed.wav")
    run(["sox", "-R", raw, "-r", str(RATE), "-c", "1", "-b", "16", trimmed, "pitch", str(int(shift))] + extra
        + ["silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%", "reverse",
           "pad", f"{0.03 + lead:.3f}", "0.08"], where, "text")
    to_wav(leveled(from_wav(trimmed), level_of(job)), wav)
