"""The page kept for play with no network, for the browser test: a page server that logs what
it is asked, can cut a download short, can be off the network and can serve a second build;
and the visits that check the first visit (the game started before the rest of the asset
folder, whose download breaks off and goes on, nothing fetched twice, the whole build kept
behind the game), the page's files kept whole, a cold start with the network off, a new build
taking over, the tab hidden and shown, and storage with no room."""

import functools
import json
import os
import re
import shutil
import subprocess
import threading

# What the page's bar and status line say while the first download waits for the network.
WAITING = "인터넷 연결을 기다리는 중…"
NEW_VERSION = "new version ready"


class FilePart:
    """The first bytes of an open file, read as the handler copies a file."""

    def __init__(self, f, length):
        self._f = f
        self._left = length

    def read(self, n=-1):
        n = self._left if n is None or n < 0 else min(n, self._left)
        data = self._f.read(n)
        self._left -= len(data)
        return data

    def close(self):
        self._f.close()


def make_server(serve, page_dir, test_dir):
    """serve.py's page server, and: every request logged (off, path, whether it asks only if
    the file changed); /test/ served from the test's own folder; `down` (no answer at all, as
    with the network off); `cut` (what is sent for `cut_path` breaks off at that byte);
    `page_dir` (the build served)."""

    class Handler(serve.PageHandler):
        def send_head(self):
            s = self.server
            path = self.path.split("?", 1)[0]
            with s.lock:
                s.log.append((s.down, path, bool(self.headers.get("If-Modified-Since") or
                                                 self.headers.get("If-None-Match"))))
            if s.down:
                self.close_connection = True
                return None
            self.directory = test_dir if path.startswith("/test/") else s.page_dir
            f = super().send_head()
            if f is not None and path == s.cut_path and s.cut is not None:
                # Shorter than it said, as when the line drops.
                f = FilePart(f, s.cut)
            return f

    http = serve.make_server(page_dir)
    http.RequestHandlerClass = functools.partial(Handler, directory=page_dir)
    http.lock = threading.Lock()
    http.log = []
    http.down = False
    http.cut = None
    http.cut_path = None
    http.page_dir = page_dir
    return http


def requests_since(http, mark):
    with http.lock:
        return list(http.log[mark:])


def build_files(page_dir):
    """The build's name and files as its service worker lists them."""
    with open(os.path.join(page_dir, "sw.js"), encoding="utf-8") as f:
        text = f.read()
    build = re.search(r'const BUILD = "([0-9a-f]+)";', text).group(1)
    files = json.loads(re.search(r"const FILES = (\[.*?\n\]);", text, re.S).group(1))
    return build, files


STATUS = ("typeof hangulPage !== 'undefined' && hangulPage.status !== null"
          " ? String(hangulPage.status) : ''")


def status(browser):
    return browser.evaluate(STATUS)


def wait_end(browser, timeout=300):
    """The page's exit status once the game has ended ('' if it has not)."""
    return browser.wait_for(STATUS, timeout) or ""


def page_value(browser, expression):
    return browser.evaluate("typeof hangulPage !== 'undefined' ? (%s) : null" % expression)


def kept_whole(browser, page_dir, label):
    """Every file of the build served to the page is that build's, byte for byte, and only that
    build is kept."""
    build, files = build_files(page_dir)
    got = json.loads(browser.evaluate("""(async () => {
        const out = {};
        for (const name of %s) {
          const digest = await crypto.subtle.digest("SHA-256", await (await fetch(name)).arrayBuffer());
          out[name] = Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
        }
        out[""] = await caches.keys();
        return JSON.stringify(out);
      })()""" % json.dumps([f["url"] for f in files]), wait=True))
    problems = ["%s: %s is not build %s's" % (label, f["url"], build)
                for f in files if got.get(f["url"]) != f["sha256"]]
    if got[""] != ["hangul-" + build]:
        problems.append("%s: the caches are %s, not build %s's alone" % (label, got[""], build))
    return problems


def part_to_cut(page_dir):
    """The path of the largest part of the asset folder's rest and the size of the copy a
    browser is sent (brotli)."""
    big = max((f for f in build_files(page_dir)[1] if re.fullmatch(r"rest-\d+\.data", f["url"])),
              key=lambda f: f["bytes"])
    path = os.path.join(page_dir, big["url"])
    return "/" + big["url"], os.path.getsize(path + ".br" if os.path.exists(path + ".br") else path)


def interrupted_first_download(browser, http, page_dir, failures):
    """A first visit whose download of the asset folder's rest breaks off in one part: the
    game has started by then (its first frame shown); the splash, at the point where it waits
    for the rest, shows the loading bar with how far the rest got, and says the page waits for
    the network. The line back, only that part is fetched again. Once the game has the rest, the
    whole build is kept, and nothing was fetched twice. `http.cut` and `http.cut_path` are set
    before the page is opened."""
    size = part_to_cut(page_dir)[1]
    told = browser.wait_for("typeof hangulPage !== 'undefined' && hangulPage.install &&"
                            " hangulPage.install.type === 'failed' &&"
                            " !document.getElementById('loading').classList.contains('hidden') &&"
                            " document.getElementById('status').textContent === %s ?"
                            " JSON.stringify([hangulPage.install, hangulPage.timings]) : ''" %
                            json.dumps(WAITING), 120)
    if not told:
        failures.append("the splash did not wait for the network when the line dropped")
        http.cut = None
        return
    told, timings = json.loads(told)
    bar = browser.evaluate("document.getElementById('fill').style.width")
    mark = len(http.log)
    cut, http.cut = http.cut, None
    # The browser says it is online again: the page tries at once, not at its next 3 s turn.
    browser.evaluate("window.dispatchEvent(new Event('online'))")
    if told["reason"] != "network" or "firstFrame" not in timings:
        failures.append("the broken download said %s, the game's timings %s" % (told, timings))
    if not 0 < float(bar.rstrip("%") or 0) < 100:
        failures.append("the bar stood at %r when the download broke off" % bar)
    kept = browser.wait_for("typeof hangulPage !== 'undefined' && hangulPage.kept !== null &&"
                            " String(hangulPage.kept)", 120)
    if kept != "true":
        failures.append("after the break the build was not kept (%s)" % kept)
        return
    parts = [path for _, path, _ in requests_since(http, mark)
             if re.fullmatch(r"/rest-\d+\.data", path)]
    if set(parts) != {http.cut_path}:
        failures.append("after the break %s were fetched, not %s alone" % (parts, http.cut_path))
    names = {"/" + f["url"] for f in build_files(page_dir)[1]}
    asked = [path for _, path, again in requests_since(http, 0)
             if path in names and path != http.cut_path and not again]
    twice = sorted({p for p in asked if asked.count(p) > 1})
    if twice:
        failures.append("the first visit fetched %s twice" % twice)
    print("first visit: the game started at %d ms; %s broke off at %d of %d bytes (bar %s), "
          "then only it was fetched again" % (timings["firstFrame"], http.cut_path, cut, size, bar))


def playing(browser):
    return browser.evaluate("typeof Module !== 'undefined' && Module.hangulAudio ?"
                            " Object.values(Module.hangulAudio.voices).filter(v => v.source).length"
                            " : 0")


def hidden_and_shown(browser, trace_from, failures):
    """On the home screen with its music playing, the tab is hidden (the window minimised) and
    shown again: the game goes to the background (every sound paused) and back (resumed), and
    no exit question comes of it."""
    if not browser.wait_for("typeof Module !== 'undefined' && Module.hangulAudio &&"
                            " Object.values(Module.hangulAudio.voices).some(v => v.source)", 120):
        failures.append("no sound played on the home screen")
        return
    window = browser.call("Browser.getWindowForTarget", session=True)["windowId"]

    def show(state):
        browser.call("Browser.setWindowBounds", {"windowId": window,
                                                 "bounds": {"windowState": state}})
        wanted = "hidden" if state == "minimized" else "visible"
        return browser.wait_for("document.visibilityState === '%s'" % wanted, 10)

    if not show("minimized"):
        failures.append("the tab could not be hidden")
        return
    browser.pump(0.5)
    while_hidden = playing(browser)
    if not show("normal"):
        failures.append("the tab could not be shown again")
        return
    back = browser.wait_for("Object.values(Module.hangulAudio.voices).some(v => v.source)", 10)
    tree = json.loads(browser.evaluate("hangulPage.tree()") or "{}")
    ops = [(e["player"], e["op"]) for e in trace_from() if e["type"] == "sound" and
           e["op"] in ("pause", "pauseAll", "resume", "resumeAll")]
    expected = [("effect", "pauseAll"), ("music", "pause"), ("audio", "pauseAll"),
                ("effect", "resumeAll"), ("music", "resume"), ("audio", "resumeAll")]
    if while_hidden or not back or ops != expected:
        failures.append("hidden and shown: %d sounds played while hidden, sound back: %s, the "
                        "game's sound calls %s" % (while_hidden, bool(back), ops))
    if '"ToastBox"' in json.dumps(tree):
        failures.append("hiding the tab opened the exit question")


def go_offline(browser, offline=True):
    """DevTools' network emulation: no request leaves the page or its service worker, and the
    page's navigator.onLine (what the host reports to the game) says so."""
    browser.call("Network.enable", session=True)
    browser.call("Network.emulateNetworkConditionsByRule", {
        "emulateOfflineServiceWorker": offline,
        "matchedNetworkConditions": [{"urlPattern": "", "offline": offline, "latency": 0,
                                      "downloadThroughput": -1, "uploadThroughput": -1}]},
        session=True)
    browser.call("Network.overrideNetworkState", {"offline": offline, "latency": 0,
                                                  "downloadThroughput": -1,
                                                  "uploadThroughput": -1}, session=True)


def offline_cold_start(browser, http, url, trace_of, failures):
    """A browser started again with the network off (emulated, and the page's server gone
    too): the page comes from what the first visit kept, the home screen goes without the
    server (no notice), autoplay presses start and the course's first step plays; the game asks
    no server anything."""
    go_offline(browser)
    http.down = True
    mark = len(http.log)
    try:
        browser.open(url)
        if not wait_end(browser):
            failures.append("offline: the page did not end")
        first_frame = page_value(browser, "hangulPage.timings.firstFrame")
        kept = page_value(browser, "hangulPage.offline")
    finally:
        http.down = False
        go_offline(browser, False)
    trace = trace_of(browser.console)
    scenes = [e["scene"] for e in trace if e["type"] == "scene"]
    steps = [i for i, e in enumerate(trace) if e["type"] == "step"]
    # The story page's narration, said on the page's first frame.
    after_step = [e for e in trace[steps[0]:] if e["type"] == "sound" and e["op"] == "play" and
                  "/story/narr" in e.get("file", "")] if steps else []
    steps = [trace[i] for i in steps]
    if status(browser) != "0" or scenes != ["LogoScene", "MainScene", "GameKorean"] or \
            not steps or steps[0]["activity"] != "KoreanStory" or not after_step:
        failures.append("offline: status %r, scenes %s, steps %s, sounds after the step %d" %
                        (status(browser), scenes, steps, len(after_step)))
    asked = [e for e in trace if e["type"] == "http"]
    if asked:
        failures.append("offline: the game asked %s" % asked)
    # The browser's own look for a newer worker goes past DevTools' emulation; nothing else.
    reached = sorted({path for _, path, _ in requests_since(http, mark)} - {"/sw.js"})
    if kept != "kept" or reached:
        failures.append("offline: the page was %r; the server was asked for %s" % (kept, reached))
    print("offline, a browser started again: first frame %s ms after the page was opened" %
          (round(first_frame) if first_frame else None))


def second_build(source, page_dir, work):
    """The page folder again with index.html, page.js and hangul.wasm changed (a custom
    section: still the same program), compressed and its worker made by the build's own
    steps."""
    folder = os.path.join(work, "build2")
    shutil.copytree(page_dir, folder)
    with open(os.path.join(folder, "index.html"), "a") as f:
        f.write("<!-- build 2 -->\n")
    with open(os.path.join(folder, "page.js"), "a") as f:
        f.write("hangulPage.testBuild = 2;\n")
    with open(os.path.join(folder, "hangul.wasm"), "ab") as f:
        f.write(b"\x00\x07\x05build2")
    for step in (["pack.py", "compress", folder],
                 ["precache.py", "--page", folder, "--template",
                  os.path.join(source, "web", "page", "sw.js")]):
        subprocess.run(["/usr/bin/python3", os.path.join(source, "web", step[0])] + step[1:],
                       check=True, stdout=subprocess.DEVNULL)
    return folder


def new_build(chromium, cdp, profile, http, source, page_dir, work, url, failures):
    """A second build on the server: the visit plays the first one and fetches the second's
    changed files (only those) behind the game, saying nothing; the next visit (the browser
    started again) says "new version ready" before the game and runs the second build, all of
    it, the first one's cache gone."""
    folder = second_build(source, page_dir, work)
    http.page_dir = folder
    mark = len(http.log)
    with cdp.Browser(chromium, profile=profile) as browser:
        browser.open(url)
        playing = browser.wait_for("typeof hangulPage !== 'undefined' &&"
                                   " hangulPage.timings.firstFrame", 120)
        waiting = browser.evaluate("""new Promise((done) => {
            const look = () => navigator.serviceWorker.getRegistration().then((r) => {
              if (r && r.waiting) done(true); else setTimeout(look, 100);
            });
            look();
            setTimeout(() => done(false), 60000);
          })""", wait=True)
        said = page_value(browser, "hangulPage.newVersion === true")
        if not playing or not waiting or said or page_value(browser, "hangulPage.testBuild"):
            failures.append("new build: the first build played %s, the second installed behind "
                            "it %s, said so in mid-game %s" % (bool(playing), waiting, said))
    fetched = sorted({path for _, path, _ in requests_since(http, mark)})
    if fetched != ["/hangul.wasm", "/index.html", "/page.js", "/sw.js"]:
        failures.append("new build: fetched %s, not just its changed files" % fetched)
    with cdp.Browser(chromium, profile=profile) as browser:
        browser.open(url)
        told = browser.wait_for("typeof hangulPage !== 'undefined' && hangulPage.newVersion &&"
                                " document.getElementById('status').textContent", 30)
        if not told or NEW_VERSION not in told:
            failures.append("new build: the page said %r before the game" % told)
        if not browser.wait_for("typeof hangulPage !== 'undefined' && hangulPage.testBuild === 2"
                                " && hangulPage.timings.firstFrame", 120):
            failures.append("new build: the second build's game did not start")
            return
        failures += kept_whole(browser, folder, "new build")


def storage_full(chromium, cdp, url, origin, trace_of, failures):
    """A browser whose storage has no room (a quota of one byte for the page): the page
    cannot be kept, so it plays from the network; the settings cannot be written, which one
    console line says; the consent, the home screen and the course go on as usual."""
    with cdp.Browser(chromium) as browser:
        browser.call("Storage.overrideQuotaForOrigin", {"origin": origin, "quotaSize": 1},
                     session=True)
        browser.open(url)
        wait_end(browser)
        trace = trace_of(browser.console)
        scenes = [e["scene"] for e in trace if e["type"] == "scene"]
        consent = [e for e in trace if e["type"] == "setting" and e["key"] == "isCheckPrivacy"]
        lines = [text for _, kind, text in browser.console if text.startswith("storage:")]
        kept = page_value(browser, "hangulPage.kept")
        if status(browser) != "0" or not consent or \
                scenes != ["LogoScene", "PrivacyPopupScene", "MainScene", "GameKorean"]:
            failures.append("storage full: status %r, scenes %s" % (status(browser), scenes))
        if len(lines) != 1 or kept is not False or browser.errors:
            failures.append("storage full: the page was %r, said %s, errors %s" %
                            (kept, lines, browser.errors))
