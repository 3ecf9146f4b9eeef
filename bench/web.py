"""The web page in headless chromium, as a first visit (the browser's cache emptied before each
page): the time from navigation to the game's first frame on the canvas against a minimal
WebGL page's (one clear of a 1024 x 614 canvas in the first animation frame), both served by
web/serve.py from loopback, in turn in one browser whose GPU process a first minimal page has
started (a fresh browser for each repetition); the bytes the game's first visit takes from the
server, as the server sends them (headers and bodies, compressed where the build made a copy),
all of it (up to the service worker holding the whole build) and before the first frame; and
the build's speed, 1,200 frames of the game stepped at once.

  web.py PAGE_DIR [--reps N]   prints one JSON object of medians
"""

import argparse
import functools
import json
import os
import statistics
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "web"))
import cdp  # noqa: E402
import serve  # noqa: E402

MINIMAL = """<!doctype html>
<html><body style="margin:0;background:#000">
<canvas id="c" width="1024" height="614"></canvas>
<script>
var gl = document.getElementById("c").getContext("webgl", {stencil: true});
requestAnimationFrame(function () {
  gl.clearColor(0.2, 0.4, 0.6, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  requestAnimationFrame(function () { window.firstFrame = performance.now(); });
});
</script></body></html>
"""

class Counted:
    """A response's stream that counts what is written to it, for the server's tally."""

    def __init__(self, stream, server):
        self._stream = stream
        self._server = server

    def write(self, data):
        n = self._stream.write(data)
        with self._server.lock:
            self._server.sent.append((time.time() * 1000, len(data)))
        return n

    def __getattr__(self, name):
        return getattr(self._stream, name)


class CountingHandler(serve.PageHandler):
    def setup(self):
        super().setup()
        self.wfile = Counted(self.wfile, self.server)


def serve_dir(directory):
    server = serve.make_server(directory)
    server.RequestHandlerClass = functools.partial(CountingHandler, directory=directory)
    server.lock = threading.Lock()
    server.sent = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def sent(server, before=None):
    """Bytes the server has sent (before a time, ms since the epoch)."""
    with server.lock:
        return sum(n for t, n in server.sent if before is None or t <= before)


def first_visit(browser, url, ready, timeout=120):
    browser.call("Network.clearBrowserCache", session=True)
    browser.open(url)
    return browser.wait_for(ready, timeout, poll=0.02)


def one_run(browser, page, minimal_port):
    minimal = first_visit(browser, "http://127.0.0.1:%d/index.html" % minimal_port,
                          "window.firstFrame")
    with page.lock:
        page.sent.clear()
    # The game waits at the home screen's server call; no server answers here.
    ours = first_visit(browser, "http://127.0.0.1:%d/?server=http://127.0.0.1:9"
                       "&set=isCheckPrivacy=true" % page.server_address[1],
                       "typeof hangulPage !== 'undefined' && hangulPage.timings.firstFrame")
    rest = browser.wait_for("hangulPage.timings.rest", 120, poll=0.05)
    kept = browser.wait_for("hangulPage.kept !== null && String(hangulPage.kept)", 120)
    if kept != "true":
        print("web.py: the first visit's build was not kept (%s)" % kept, file=sys.stderr)
    total = sent(page)
    first = sent(page, browser.evaluate("performance.timeOrigin") + ours) if ours else None
    # The build's speed: 20 s of the game (the splash, the consent, the home screen) stepped
    # at once.
    steps = browser.evaluate("Module._hangul_web_step_ms(1200)") if rest else None
    return {"ours_ms": ours, "minimal_ms": minimal, "rest_ms": rest, "bytes": total,
            "bytes_before_first_frame": first, "steps_1200_ms": steps}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("page")
    parser.add_argument("--reps", type=int, default=5)
    args = parser.parse_args()
    chromium = cdp.find_chromium()
    if not chromium or not os.path.exists(os.path.join(args.page, "index.html")):
        print(json.dumps({"skipped": "no chromium or no page"}))
        return 0
    with tempfile.TemporaryDirectory(prefix="hangul-minimal-") as minimal_dir:
        with open(os.path.join(minimal_dir, "index.html"), "w") as f:
            f.write(MINIMAL)
        page, minimal = serve_dir(args.page), serve_dir(minimal_dir)
        runs = []
        for _ in range(args.reps):
            with cdp.Browser(chromium) as browser:
                first_visit(browser, "http://127.0.0.1:%d/index.html" % minimal.server_address[1],
                            "window.firstFrame")
                runs.append(one_run(browser, page, minimal.server_address[1]))
        page.shutdown()
        minimal.shutdown()
    out = {}
    for key in runs[0]:
        values = [r[key] for r in runs if r[key] is not None]
        out[key] = statistics.median(values) if values else None
    ratios = [r["ours_ms"] / r["minimal_ms"] for r in runs if r["ours_ms"] and r["minimal_ms"]]
    out["ratio"] = statistics.median(ratios) if ratios else None
    print(json.dumps(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
