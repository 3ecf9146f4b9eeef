"""The game in a real browser: builds the web version (reusing its objects), serves the page on
loopback beside the development server, opens it in headless chromium and drives it through the
same automation interface as the desktop program (a script, autoplay and the JSON Lines trace,
here through the page's query string and console). Checks the story from the splash to the
first story page, and compares the consent scene with the desktop program's headless
screenshot of the same frame. Then, in windows that letterbox the canvas (1280 x 800,
1920 x 1080, 800 x 600), presses small targets near their lower right corner with real mouse
events (press, moves, release): the consent's rows and button, the popups' close buttons, the
start button, the opening's picture and a drag in game A. Around these, the page kept for
play with no network (offline.py): the first visit's download broken off and taken up again,
nothing fetched twice, every file kept whole, the second visit from what was kept with the tab
hidden and shown, a browser started again with the network off playing into the course, a
second build taking over whole, and a browser with no room to store playing on. Skips (77) where emcc or chromium is missing."""

import argparse
import base64
import concurrent.futures
import io
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cdp  # noqa: E402
import offline  # noqa: E402

SKIP = 77

# The consent scene's picture; the page's own mouse and touch then tick its rows and accept
# (Korean panel, design points from the bottom left), and autoplay takes the home screen and
# the course.
SCRIPT = "at 4.5 screenshot /tmp/consent.png\n"
CONSENT = [("mouse", 400, 362), ("touch", 400, 274), ("mouse", 512, 176)]
# On the home screen: the back key, then the question's yes (네); the tab is hidden and shown
# before.
EXIT_SCRIPT = "at 8 back\nat 9 tap 640 277\n"
UNTIL = 17  # game seconds: the first story page has begun by then


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def build_web(source, build_dir, assets, jobs):
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    started = time.monotonic()
    # Configured every time (a second): the folder's build files are then surely emcc's.
    subprocess.run(["emcmake", "cmake", "-S", source, "-B", build_dir,
                    "-DCMAKE_BUILD_TYPE=Release", "-DHANGUL_ASSET_DIR=" + assets],
                   check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--parallel", str(jobs)], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    print("web build: %.1f s" % (time.monotonic() - started))
    return os.path.join(build_dir, "page")


def press_consent(browser):
    """Once the consent scene is up and its picture taken, presses its rows and button as a
    child would: real mouse and touch events on the canvas, which is 1024 x 614 CSS pixels."""
    shown = browser.wait_for(
        "typeof hangulPage !== 'undefined' && hangulPage.timings.firstFrame !== undefined", 300)
    if not shown:
        return False
    # The page runs slower than the wall clock on a busy machine: wait for the picture itself.
    if not browser.wait_for("FS.analyzePath('/tmp/consent.png').exists", 300):
        return False
    for kind, x, y in CONSENT:
        px, py = x, 614 - y
        if kind == "mouse":
            for event in ("mousePressed", "mouseReleased"):
                browser.call("Input.dispatchMouseEvent", {"type": event, "x": px, "y": py,
                             "button": "left", "clickCount": 1}, session=True)
        else:
            browser.call("Input.dispatchTouchEvent",
                         {"type": "touchStart", "touchPoints": [{"x": px, "y": py, "id": 7}]},
                         session=True)
            browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []},
                         session=True)
        browser.pump(0.4)
    return True


# Real mouse gestures (press, moves, release) at window sizes that letterbox the canvas, on
# small targets and off their centres, from the consent scene to a drag in game A: each must
# land where it is drawn.
SIZES = [(1280, 800), (1920, 1080), (800, 600)]


def walk(node, ancestors=()):
    yield node, ancestors
    for child in node.get("children", []):
        yield from walk(child, ancestors + (node.get("type"),))


def find_node(tree, test):
    for node, ancestors in walk(tree or {}):
        if test(node, ancestors):
            return node
    return None


def near_corner(bbox, fx, fy):
    """A design point inside the box, fx of its width from the left and fy of its height from
    the bottom (0.9, 0.1: in its lower right part)."""
    x, y, w, h = bbox
    return x + fx * w, y + fy * h


class Gestures:
    """Aims the page's real mouse at what the game draws, wherever the page puts the canvas."""

    def __init__(self, browser, label):
        self.browser = browser
        self.label = label
        self.failures = []
        self.seen = 0  # console lines looked at

    def tree(self):
        text = self.browser.evaluate(
            "typeof hangulPage !== 'undefined' && hangulPage.tree ? hangulPage.tree() : null")
        return json.loads(text) if text else None

    def settled(self, test, timeout=90):
        """The node once it is there and keeps its box between two looks (a pop-in is over)."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            node = find_node(self.tree(), test)
            if node and last and node["bbox"] == last["bbox"]:
                return node
            last = node
            self.browser.pump(0.25)
        return None

    def to_page(self, x, y):
        r = json.loads(self.browser.evaluate(
            "JSON.stringify(document.getElementById('canvas').getBoundingClientRect())"))
        return (r["left"] + x / 1024.0 * r["width"], r["top"] + (614 - y) / 614.0 * r["height"])

    def mouse(self, kind, x, y):
        px, py = self.to_page(x, y)
        self.browser.call("Input.dispatchMouseEvent",
                          {"type": kind, "x": px, "y": py, "button": "left",
                           "buttons": 0 if kind == "mouseReleased" else 1, "clickCount": 1},
                          session=True)

    def drag(self, start, end, moves=8):
        self.mouse("mousePressed", *start)
        for i in range(1, moves + 1):
            self.mouse("mouseMoved", start[0] + (end[0] - start[0]) * i / moves,
                       start[1] + (end[1] - start[1]) * i / moves)
            self.browser.pump(0.02)
        self.mouse("mouseReleased", *end)

    def press(self, node, fx=0.9, fy=0.1):
        """Press, a small move and the release, all inside the node near its lower right."""
        start = near_corner(node["bbox"], fx - 0.05, fy + 0.05)
        self.drag(start, near_corner(node["bbox"], fx, fy), moves=2)

    def traced(self, test, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            lines = trace_of(self.browser.console)
            for i in range(self.seen, len(lines)):
                if test(lines[i]):
                    self.seen = i + 1
                    return lines[i]
            if time.monotonic() > deadline:
                return None
            self.browser.pump(0.2)

    def step(self, what, node, done=None, fx=0.9, fy=0.1):
        """Presses the node and waits until done() holds (None: nothing to wait for); a failure
        is noted by name."""
        if node is None:
            self.failures.append("%s: %s: not on the screen" % (self.label, what))
            return False
        self.press(node, fx, fy)
        deadline = time.monotonic() + 30
        while done and not done():
            if time.monotonic() > deadline:
                self.failures.append("%s: %s at (%.0f, %.0f) of %s did nothing" %
                                     (self.label, what, *near_corner(node["bbox"], fx, fy),
                                      node["bbox"]))
                return False
            self.browser.pump(0.2)
        return True


def item(tag, owner):
    return lambda n, a: n.get("tag") == tag and "enabled" in n and owner in a and n.get("enabled")


def mouse_at_size(chromium, url, width, height):
    label = "%dx%d" % (width, height)
    with cdp.Browser(chromium, width, height) as browser:
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                     session=True)
        browser.open(url)
        g = Gestures(browser, label)

        def traced(test):
            return lambda: g.traced(test, timeout=0.2)

        def setting(prefix):
            return traced(lambda e: e["type"] == "setting" and e["key"].startswith(prefix))

        def gone(kind):
            return lambda: find_node(g.tree(), lambda n, a: n.get("type") == kind) is None

        # The consent's two rows (70 high); its button is pressable once both are ticked.
        for tag in (2, 3):
            g.step("consent row %d" % tag, g.settled(item(tag, "PrivacyPopupScene")))
        if not g.step("consent button", g.settled(item(8, "PrivacyPopupScene"), timeout=10),
                      setting("isCheckPrivacy")):
            return g.failures
        # The two events' and the promotion's close buttons (68 x 68).
        for event in ("event_winter_gift", "event_new_friend"):
            if not g.step("close of " + event, g.settled(item(100, "EventAppPopup")),
                          setting(event)):
                return g.failures
        if not g.step("close of the promotion", g.settled(item(100, "AdAppPopup")),
                      gone("AdAppPopup")):
            return g.failures
        start = g.settled(lambda n, a: n.get("image") == "start_bar2.png" and n.get("enabled"))
        if not g.step("start button", start,
                      traced(lambda e: e["type"] == "scene" and e["scene"] == "GameKorean")):
            return g.failures
        picture = g.settled(lambda n, a: n.get("name") == "start" and n.get("enabled"))
        if not g.step("opening's picture", picture,
                      traced(lambda e: e["type"] == "step" and e["activity"] == "KoreanGameA")):
            return g.failures
        # Game A: the right tile dragged to the gap, let go near the gap box's lower right.
        for _ in range(8):  # the tiles take a drag once the game's narration lets them
            tile = g.settled(lambda n, a: n.get("tag") == 1 and n.get("image") == "1_b.png")
            gap = g.settled(lambda n, a: n.get("image") == "1_d.png" and any(
                c.get("visible") is False for c in n.get("children", [])))
            if not tile or not gap:
                break
            g.drag(near_corner(tile["bbox"], 0.8, 0.3), near_corner(gap["bbox"], 0.9, 0.1))
            answer = g.traced(lambda e: e["type"] == "answer", timeout=3)
            if answer:
                if not answer["right"]:
                    g.failures.append("%s: game A took the drag as %s" % (label, answer))
                return g.failures
        g.failures.append("%s: game A's drag to the gap was never taken" % label)
        return g.failures


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def trace_of(console):
    lines = []
    for _, kind, text in console:
        if kind == "log" and text.startswith("{"):
            lines.append(json.loads(text))
    return lines


def story_problems(trace):
    """What is missing from splash, consent, home after the server's answer, start, opening
    and the first story page, in that order."""
    problems = []
    at = 0

    def find(what, test):
        nonlocal at
        for i in range(at, len(trace)):
            if test(trace[i]):
                at = i + 1
                return trace[i]
        problems.append("no " + what + " (after line %d)" % at)
        return None

    def scene(name):
        return lambda e: e["type"] == "scene" and e["scene"] == name

    find("splash", scene("LogoScene"))
    find("splash sound", lambda e: e["type"] == "sound" and e.get("file") == "mobix.mp3")
    # Its end needs the browser to have decoded it (Web Audio) and the frame loop to end it.
    find("the splash sound's end",
         lambda e: e["type"] == "sound-end" and e.get("file") == "mobix.mp3")
    find("consent", scene("PrivacyPopupScene"))
    find("consent saved", lambda e: e["type"] == "setting" and e["key"] == "isCheckPrivacy")
    find("home screen", scene("MainScene"))
    done = find("the server's answer",
                lambda e: e["type"] == "http-done" and "/init/" in e["url"])
    if done and not done["ok"]:
        problems.append("the server's answer failed: %s" % done)
    find("start", scene("GameKorean"))
    find("first story page", lambda e: e["type"] == "step" and e["step"] == 0 and
         e["activity"] == "KoreanStory")
    return problems


def compare(desktop_png, web_png):
    from PIL import Image, ImageChops
    a = Image.open(io.BytesIO(desktop_png)).convert("RGB")
    b = Image.open(io.BytesIO(web_png)).convert("RGB")
    if a.size != b.size:
        return None, None, "sizes differ: %s and %s" % (a.size, b.size)
    diff = ImageChops.difference(a, b)
    histogram = diff.histogram()  # 3 x 256 bins
    pixels = a.size[0] * a.size[1] * 3
    total = sum((i % 256) * n for i, n in enumerate(histogram))
    mean = total / pixels
    big = sum(n for i, n in enumerate(histogram) if i % 256 > 32) / pixels
    return mean, big, None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--desktop", required=True, help="the desktop program")
    parser.add_argument("--server", required=True, help="hangul-server")
    parser.add_argument("--jobs", type=int, default=min(8, int(os.environ.get("HANGUL_JOBS") or os.cpu_count() or 1)))
    args = parser.parse_args()

    if not shutil.which("emcc") or not shutil.which("emcmake"):
        skip("no emcc (Debian's emscripten package; scripts/setup installs it)")
    chromium = cdp.find_chromium()
    if not chromium:
        skip("no chromium (Debian's chromium package; scripts/setup installs it)")
    try:
        import PIL  # noqa: F401
    except ImportError:
        skip("no PIL (python3-pil) to compare screenshots")

    # Scripts an earlier version of this test left in the page folder, which the page's
    # service worker would list as the page's own.
    for name in ("browser-test-script.txt", "browser-test-exit.txt"):
        path = os.path.join(args.build_dir, "page", name)
        if os.path.exists(path):
            os.remove(path)
    page_dir = build_web(args.source, args.build_dir, args.assets, args.jobs)
    sys.path.insert(0, os.path.join(args.source, "web"))
    import serve  # noqa: E402

    work = tempfile.mkdtemp(prefix="hangul-browser-")
    failures = []
    try:
        # The scripts are the test's, served beside the page (under /test/), not of it.
        test_dir = os.path.join(work, "served")
        os.makedirs(os.path.join(test_dir, "test"))
        with open(os.path.join(test_dir, "test", "script.txt"), "w") as f:
            f.write(SCRIPT)
        with open(os.path.join(test_dir, "test", "exit.txt"), "w") as f:
            f.write(EXIT_SCRIPT)
        http = offline.make_server(serve, page_dir, test_dir)
        threading.Thread(target=http.serve_forever, daemon=True).start()
        port = http.server_address[1]
        dev_port = free_port()
        dev = serve.start_dev_server(args.server, port, port=dev_port,
                                     db=os.path.join(work, "reports.sqlite"), quiet=True)
        try:
            # The desktop's picture of the same frame: same script, same seed.
            desktop_script = os.path.join(work, "desktop-script.txt")
            with open(desktop_script, "w") as f:
                f.write(SCRIPT.replace("/tmp/consent.png", os.path.join(work, "desktop.png")))
                f.write("".join("at %.1f tap %d %d\n" % (5 + 0.2 * i, x, y)
                                for i, (_, x, y) in enumerate(CONSENT)))
            subprocess.run([args.desktop, "--headless", "--autoplay", "--seed", "7",
                            "--data-dir", os.path.join(work, "desktop-data"),
                            "--script", desktop_script, "--until", "5"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120)
            with open(os.path.join(work, "desktop.png"), "rb") as f:
                desktop_png = f.read()

            url = ("http://127.0.0.1:%d/index.html?script=test/script.txt&trace=-"
                   "&autoplay&seed=7&until=%d&server=http://127.0.0.1:%d" % (port, UNTIL, dev_port))
            # Kept from one browser to the next, as a device keeps its browser's storage.
            profile = os.path.join(work, "profile")
            with cdp.Browser(chromium, profile=profile) as browser:
                browser.call("Emulation.setDeviceMetricsOverride",
                             {"width": 1024, "height": 614, "deviceScaleFactor": 1,
                              "mobile": False}, session=True)
                started = time.monotonic()
                # The download of the asset folder's rest breaks off in one part, then goes on.
                http.cut_path, size = offline.part_to_cut(page_dir)
                http.cut = size * 2 // 5
                browser.open(url)
                offline.interrupted_first_download(browser, http, page_dir, failures)
                if not press_consent(browser):
                    failures.append("the consent scene never came")
                status = browser.wait_for(
                    "typeof hangulPage !== 'undefined' && hangulPage.status !== null"
                    " ? String(hangulPage.status) : ''", timeout=600)
                elapsed = time.monotonic() - started
                timings = browser.evaluate("JSON.stringify(hangulPage.timings)")
                print("page: %s; %.1f s of wall time for %d s of game" %
                      (timings, elapsed, UNTIL))
                if status != "0":
                    failures.append("the page ended with status %r" % status)
                for error in browser.errors:
                    failures.append("page error: " + error)
                for _, kind, text in browser.console:
                    if "not a sound the browser decodes" in text:
                        failures.append(text)
                trace = trace_of(browser.console)
                failures += story_problems(trace)
                web_png = base64.b64decode(browser.evaluate(
                    "hangulPage.readFile('/tmp/consent.png')") or "")
                failures += offline.kept_whole(browser, page_dir, "first visit")

                # The consent was stored in the browser's IndexedDB: a second visit goes from
                # the splash to the home screen, all of it from what the first visit kept.
                # There, with no server to answer (so no popup over it), the tab is hidden and
                # shown, then the back key's question and its yes end the game.
                first = len(browser.console)
                mark = len(http.log)
                visit = time.monotonic()
                browser.open("http://127.0.0.1:%d/index.html?script=test/exit.txt"
                             "&trace=-&until=15&server=http://127.0.0.1:%d" % (port, free_port()))
                offline.hidden_and_shown(browser, lambda: trace_of(browser.console[first:]),
                                         failures)
                status = offline.wait_end(browser, 400)
                second = trace_of(browser.console[first:])
                print("second visit, from what was kept, the tab hidden and shown: %.1f s" %
                      (time.monotonic() - visit))
                asked = sorted({p for _, p, _ in offline.requests_since(http, mark)})
                if asked != ["/sw.js", "/test/exit.txt"]:
                    failures.append("the second visit asked the server for %s" % asked)
                again = [e["scene"] for e in second if e["type"] == "scene"]
                if again != ["LogoScene", "MainScene"]:
                    failures.append("the second visit showed %s, not the splash and the home "
                                    "screen: the consent was not kept" % again)
                exits = [e["t"] for e in second if e["type"] == "exit"]
                if status != "0" or not exits or exits[0] > 14:
                    failures.append("the game's exit did not end the page (status %r, exit at "
                                    "%s)" % (status, exits))
            # The browser started again with the network off, then a new build on the server.
            plain = ("http://127.0.0.1:%d/index.html?trace=-&autoplay&seed=7&until=9"
                     "&server=http://127.0.0.1:%d" % (port, dev_port))
            started = time.monotonic()
            with cdp.Browser(chromium, profile=profile) as browser:
                offline.offline_cold_start(browser, http, plain, trace_of, failures)
            middle = time.monotonic()
            offline.new_build(chromium, cdp, profile, http, args.source, page_dir, work, plain,
                              failures)
            print("offline start: %.1f s, new build: %.1f s" %
                  (middle - started, time.monotonic() - middle))
            http.page_dir = page_dir
            # The game as designed (its settings file), the course from game A on.
            mouse_url = ("http://127.0.0.1:%d/index.html?config=/assets/app/settings.json"
                         "&trace=-&seed=7&start-step=1&server=http://127.0.0.1:%d" %
                         (port, dev_port))
            # One browser for each size, at the same time, and one with no room to store.
            started = time.monotonic()
            origin = "http://127.0.0.1:%d" % port
            full = []
            storage_time = []

            def storage_full(*args):
                begun = time.monotonic()
                offline.storage_full(*args)
                storage_time.append(time.monotonic() - begun)

            with concurrent.futures.ThreadPoolExecutor(len(SIZES) + 1) as pool:
                storage = pool.submit(storage_full, chromium, cdp,
                                      origin + "/index.html?trace=-&autoplay&seed=7&until=11.5"
                                      "&server=http://127.0.0.1:%d" % free_port(), origin,
                                      trace_of, full)
                for found in pool.map(lambda s: mouse_at_size(chromium, mouse_url, *s), SIZES):
                    failures += found
                storage.result()
                print("storage full: %.1f s" % storage_time[0])
            failures += full
            print("mouse at %s: %.1f s" % (", ".join("%dx%d" % s for s in SIZES),
                                            time.monotonic() - started))
            mean, big, problem = compare(desktop_png, web_png)
            if problem:
                failures.append(problem)
            else:
                print("consent scene, browser against desktop: mean difference %.3f of 255, "
                      "%.4f%% of channels off by more than 32" % (mean, 100 * big))
                if mean > 2.0 or big > 0.005:
                    failures.append("the browser's consent scene differs from the desktop's")
                    with open(os.path.join(args.build_dir, "consent-web.png"), "wb") as f:
                        f.write(web_png)
        finally:
            dev.terminate()
            dev.wait()
            http.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        for f in failures:
            print("FAIL: " + f)
        if 'trace' in locals():
            for e in trace:
                if e["type"] in ("scene", "step", "http-done", "exit", "log"):
                    print("  ", json.dumps(e, ensure_ascii=False)[:200])
        return 1
    print("the story played in the browser")
    return 0


if __name__ == "__main__":
    sys.exit(main())
