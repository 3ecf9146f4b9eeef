"""Soak runs of the desktop program: each run an autoplayed course with mistakes and random
"monkey" input (taps anywhere, drags, back, background and foreground, the host's resume, and
now and then leaving the course by its exit question), against one of the embedded server's
situations, on a fresh data folder. A run passes when the program ends with status 0, prints no
sanitizer report and leaves a settings file that reads back.

    soak.py --hangul build-asan/desktop/hangul [--runs 100] [--jobs 8] [--first-seed 1]
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

# Most runs reach the course; the others end at the notice the situation shows.
SITUATIONS = ["normal"] * 10 + ["no-popups", "popup-no-img", "maintenance", "outdated",
                                "not-json", "empty", "no-status"]
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
           "SUMMARY: UndefinedBehaviorSanitizer", "ThreadSanitizer")
# The exit question's "yes" and the course's home button, in design coordinates.
EXIT_YES = (640, 277)
HOME_BUTTON = (965, 555)


def monkey_script(rng, until, leave_every=None):
    """Random input for one run, one command a line, in time order. Half the runs leave the
    course once, so that the home screen starts it again; the others play it to its end, which
    ends the run. With `leave_every` (a long run) the course is left that often."""
    lines = []
    t = rng.uniform(1, 6)
    leave_at = rng.uniform(20, 250) if rng.random() < 0.5 else until
    if leave_every:
        leave_at = leave_every
    while t < until:
        kind = rng.choices(["tap", "drag", "back", "background", "resume"],
                           weights=[10, 4, 2, 2, 1])[0]
        if t >= leave_at:
            kind = "leave"
            leave_at = leave_at + leave_every if leave_every else until
        if kind == "tap":
            lines.append(f"at {t:.3f} tap {rng.uniform(0, 1024):.0f} {rng.uniform(0, 614):.0f}")
        elif kind == "drag":
            points = " ".join(f"{rng.uniform(0, 1024):.0f} {rng.uniform(0, 614):.0f}"
                              for _ in range(2))
            lines.append(f"at {t:.3f} drag {points} {rng.uniform(0.1, 1.2):.2f}")
        elif kind == "back":
            lines.append(f"at {t:.3f} back")
        elif kind == "background":
            lines.append(f"at {t:.3f} background")
            t += rng.uniform(0.2, 3)
            lines.append(f"at {t:.3f} foreground")
        elif kind == "resume":
            lines.append(f"at {t:.3f} resume-host")
        else:  # the home button (or back), then "yes" before the autoplayed child says "no"
            if rng.random() < 0.5:
                lines.append(f"at {t:.3f} tap {HOME_BUTTON[0]} {HOME_BUTTON[1]}")
            else:
                lines.append(f"at {t:.3f} back")
            t += 0.3
            lines.append(f"at {t:.3f} tap {EXIT_YES[0]} {EXIT_YES[1]}")
        t += rng.expovariate(1 / 4.0)
    return "\n".join(lines) + "\n"


def settings_problem(data):
    """Why the data folder's settings file would not read back, or None."""
    path = os.path.join(data, "settings.xml")
    if any(name.endswith(".corrupt") for name in os.listdir(data)):
        return "a settings file was found unreadable and kept aside"
    if not os.path.exists(path):
        return None
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        return f"settings.xml does not parse: {e}"
    if root.tag != "settings":
        return "settings.xml has no <settings> element"
    for entry in root:
        if entry.tag not in ("bool", "int", "float", "string") or "key" not in entry.attrib:
            return f"settings.xml has a bad entry <{entry.tag}>"
    return None


def one_run(hangul, seed, until, keep):
    rng = random.Random(seed)
    data = tempfile.mkdtemp(prefix=f"hangul_soak_{seed}_")
    situation = rng.choice(SITUATIONS)
    script = os.path.join(data, "monkey.txt")
    with open(script, "w") as f:
        f.write(monkey_script(rng, until))
    args = [hangul, "--headless", "--autoplay", "--autoplay-mistakes", "0.3", "--seed", str(seed),
            "--data-dir", data, "--trace", os.path.join(data, "trace.jsonl"), "--script", script,
            # no --until: the run ends when the course has come back to its opening, or by a
            # notice's button; one that never ends is a finding (the timeout)
            "--server-answer", situation,
            # a recorded host: pages and the store are noted, not opened
            "--host", "wifi=1"]
    if rng.random() < 0.7:
        args += ["--set", "isCheckPrivacy=true"]
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env.setdefault("LSAN_OPTIONS", "suppressions=" + os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "lsan-suppressions.txt"))
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    started = time.monotonic()
    with open(os.path.join(data, "err.txt"), "wb") as err:
        try:
            status = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=err, env=env,
                                    timeout=600).returncode
        except subprocess.TimeoutExpired:
            status = "timeout"
    seconds = time.monotonic() - started
    with open(os.path.join(data, "err.txt"), errors="replace") as f:
        errors = f.read()
    problem = None
    report = next((r for r in REPORTS if r in errors), None)
    if report:
        problem = f"sanitizer: {report}"
    elif status != 0:
        problem = f"exit status {status}"
    else:
        problem = settings_problem(data)
    game_time = 0.0
    steps = 0
    try:
        with open(os.path.join(data, "trace.jsonl"), errors="replace") as f:
            for line in f:
                steps += '"type":"step"' in line
                last = line
        game_time = float(last.split('"t":', 1)[1].split(",", 1)[0])
    except (OSError, IndexError, ValueError, UnboundLocalError):
        pass
    if problem is None and not keep:
        shutil.rmtree(data, ignore_errors=True)
    return {"seed": seed, "situation": situation, "problem": problem, "seconds": seconds,
            "game_time": game_time, "steps": steps, "folder": data}


def last_time(trace):
    """The game time of the trace's last whole line, or None."""
    try:
        with open(trace, "rb") as f:
            f.seek(0, os.SEEK_END)
            f.seek(max(0, f.tell() - 4096))
            lines = f.read().split(b"\n")
        for line in reversed(lines[:-1]):
            if line.startswith(b'{"t":'):
                return float(line[5:].split(b",", 1)[0])
    except (OSError, ValueError):
        pass
    return None


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def long_run(hangul, seed, until, leave_every):
    """One process for `until` seconds of game time; its resident memory by game time."""
    rng = random.Random(seed)
    data = tempfile.mkdtemp(prefix="hangul_long_")
    script = os.path.join(data, "monkey.txt")
    with open(script, "w") as f:
        f.write(monkey_script(rng, until, leave_every))
    trace = os.path.join(data, "trace.jsonl")
    args = [hangul, "--headless", "--autoplay", "--autoplay-mistakes", "0.3", "--seed", str(seed),
            "--data-dir", data, "--trace", trace, "--script", script, "--until", str(until),
            "--host", "wifi=1", "--set", "isCheckPrivacy=true"]
    print(" ".join(args), flush=True)
    started = time.monotonic()
    samples = []  # (game time, KiB)
    with open(os.path.join(data, "err.txt"), "wb") as err:
        process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=err)
        while process.poll() is None:
            t, rss = last_time(trace), rss_kib(process.pid)
            if t is not None and rss is not None:
                samples.append((t, rss))
            time.sleep(0.01)
    status = process.returncode
    first_end = None
    courses = steps = 0
    with open(trace, errors="replace") as f:
        for line in f:
            if first_end is None and "initEndingScene" in line:
                first_end = float(line[5:].split(",", 1)[0])
            courses += '"scene":"GameKorean"' in line
            steps += '"type":"step"' in line
    print(f"exit status {status}, {time.monotonic() - started:.0f} s real, {courses} courses "
          f"begun, {steps} steps made, the first course ended at {first_end} s game time")
    if not samples or first_end is None:
        print("no memory figures")
        return 1
    # Resident memory swings with the screen on show; its highest value over a stretch of
    # twenty minutes of play (several courses) is what a leak would raise.
    window = 1200

    def peak(start, stop):
        return max((k for t, k in samples if start <= t < stop), default=None)

    for mark in range(0, int(until), 600):
        kib = peak(mark, mark + 600)
        if kib is not None:
            print(f"  {mark / 60:4.0f}-{(mark + 600) / 60:3.0f} min: highest {kib / 1024:6.1f} MiB")
    after_first = peak(first_end, first_end + window)
    end_time = samples[-1][0]
    end = peak(end_time - window, end_time + 1)
    growth = (end - after_first) / after_first * 100
    print(f"highest in the {window // 60} min after the first course {after_first / 1024:.1f} MiB, "
          f"in the last {window // 60} min {end / 1024:.1f} MiB ({growth:+.1f} %)")
    shutil.rmtree(data, ignore_errors=True)
    return 0 if status == 0 and growth <= 5 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--hangul", required=True)
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--jobs", type=int, default=min(8, int(os.environ.get("HANGUL_JOBS") or os.cpu_count() or 1)))
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--until", type=float, default=900,
                        help="game seconds of random input per run (a course takes about 300)")
    parser.add_argument("--keep", action="store_true", help="keep the data folder of every run")
    parser.add_argument("--long", type=float, metavar="SECONDS",
                        help="instead: one run of this much game time, its memory measured")
    a = parser.parse_args()
    if a.long:
        return long_run(a.hangul, a.first_seed, a.long, leave_every=330)

    started = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = [pool.submit(one_run, a.hangul, seed, a.until, a.keep)
                   for seed in range(a.first_seed, a.first_seed + a.runs)]
        for future in concurrent.futures.as_completed(futures):
            r = future.result()
            results.append(r)
            mark = "ok" if r["problem"] is None else "FAILED: " + r["problem"]
            print(f"seed {r['seed']:5d}  {r['situation']:13s} {r['game_time']:7.1f} s game  "
                  f"{r['steps']:3d} steps  {r['seconds']:6.1f} s  {mark}", flush=True)
    failed = [r for r in results if r["problem"]]
    total_game = sum(r["game_time"] for r in results)
    print(f"\n{len(results)} runs, {len(results) - len(failed)} passed, {len(failed)} failed; "
          f"{total_game / 3600:.2f} h of game time in {time.monotonic() - started:.0f} s")
    for r in sorted(failed, key=lambda r: r["seed"]):
        print(f"  seed {r['seed']}: {r['problem']} (kept in {r['folder']})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
