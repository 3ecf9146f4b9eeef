"""A small DevTools-protocol client for headless chromium, over --remote-debugging-pipe (no
network port, no extra package): start the browser, open a page, evaluate JavaScript, collect
the console, take screenshots."""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import threading
import time


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


# Browsers started from several threads at once: the pipes and the fork that wires them to
# fds 3 and 4 must not interleave (another thread's pipe could take those numbers meanwhile).
_launching = threading.Lock()


class Browser:
    """One headless browser with one page; messages are NUL-separated JSON on fds 3 and 4."""

    def __init__(self, chromium, width=1024, height=614, extra_args=(), profile=None):
        # A profile folder of the caller's outlives the browser: the next one starts from it
        # (its service workers, caches and storage) as a browser started again does.
        self._own_profile = profile is None
        self._profile = profile or tempfile.mkdtemp(prefix="hangul-chromium-")
        os.makedirs(self._profile, exist_ok=True)
        args = [
            chromium, "--headless=new", "--remote-debugging-pipe",
            "--user-data-dir=" + self._profile,
            # WebGL with a stencil buffer on the CPU (no GPU on a test machine).
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
            "--autoplay-policy=no-user-gesture-required",
            "--disable-dev-shm-usage",  # containers give /dev/shm little room
            "--no-first-run", "--no-default-browser-check", "--disable-extensions",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
            "--window-size=%d,%d" % (width, height),
        ]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # chromium refuses to sandbox as root
        args += list(extra_args)
        args.append("about:blank")

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        # Its temporary files and the sound client's runtime folder go with the profile.
        self._runtime = tempfile.mkdtemp(prefix="run-", dir=self._profile)
        env = dict(os.environ, TMPDIR=self._runtime, XDG_RUNTIME_DIR=self._runtime)
        with _launching:
            to_browser_r, self._to_browser = os.pipe()
            self._from_browser, from_browser_w = os.pipe()
            self._process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=wire, env=env,
                                             stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
            os.close(to_browser_r)
            os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.console = []  # (seconds since open, kind, text)
        self.errors = []   # uncaught exceptions of the page
        self._opened = time.monotonic()
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self._session = self.call("Target.attachToTarget",
                                  {"targetId": target, "flatten": True})["sessionId"]
        for method in ("Runtime.enable", "Page.enable"):
            self.call(method, session=True)

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self._process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self._runtime if not self._own_profile else self._profile,
                      ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the protocol --
    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]

    def _receive(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                return None
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def _event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((time.monotonic() - self._opened, params["type"], text))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append(details.get("exception", {}).get("description", details["text"]))

    def call(self, method, params=None, session=False, timeout=60):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self._session
        self._send(message)
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(max(0.0, deadline - time.monotonic()))
            if reply is None:
                raise TimeoutError(method)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._event(reply)

    def pump(self, seconds):
        """Takes the browser's events for a while (console lines arrive this way)."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            message = self._receive(left)
            if message is not None:
                self._event(message)

    # -- the page --
    def open(self, url):
        self._opened = time.monotonic()
        self.call("Page.navigate", {"url": url}, session=True)

    def evaluate(self, expression, wait=False):
        """The expression's value; with wait, the value of the promise it gives."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": wait}, session=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def wait_for(self, expression, timeout, poll=0.1):
        """Evaluates until the value is truthy; the value, or None when the time ran out."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            self.pump(poll)
        return None

    def screenshot(self):
        data = self.call("Page.captureScreenshot", {"format": "png"}, session=True)["data"]
        return base64.b64decode(data)
