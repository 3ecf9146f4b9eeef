// The page around the game: the query string as the program's options, the asset folder's
// download shown on a progress bar, the canvas scaled to the window at the game's aspect, the
// browser's back button as the game's back key, and timings for whoever measures the page.
// The rest of the asset folder comes behind the splash; the loading screen shows it again only
// if the splash has to wait for it.
"use strict";

var hangulPage = {
  designWidth: 1024,
  designHeight: 614,
  timings: {},
  status: null,  // the program's exit status once it has ended
  files: {},     // path in the page's file system -> base64, filled by readFile
  WAITING: "인터넷 연결을 기다리는 중…",
  // Runs `again` in a few seconds, or at once when the browser says it is online again.
  whenOnline: function (again) {
    var timer = null;
    var go = function () {
      clearTimeout(timer);
      window.removeEventListener("online", go);
      again();
    };
    timer = setTimeout(go, 3000);
    window.addEventListener("online", go);
  },
};

var Module = (function () {
  var canvas = document.getElementById("canvas");
  var fill = document.getElementById("fill");
  var statusLine = document.getElementById("status");
  var loading = document.getElementById("loading");

  // ?script=URL&trace=-&until=20&set=K=V&set=K2=V2&autoplay -> --script /script.txt --trace -
  // --until 20 --set K=V --set K2=V2 --autoplay. The script is fetched into the page's files.
  var params = new URLSearchParams(location.search);
  var args = [];
  var scriptUrl = null;
  // The configuration server: ?server=URL, else the development server that scripts/web
  // starts beside the page, on this host's port 2021 (the program has no embedded one here).
  if (!params.has("server")) {
    args.push("--server", location.protocol + "//" + (location.hostname || "127.0.0.1") + ":2021");
  }
  // The family settings (every addition on), unless ?config= names another settings file;
  // ?config=/assets/app/settings.json is the game as designed.
  if (!params.has("config")) args.push("--config", "/assets/app/family.json");
  params.forEach(function (value, key) {
    if (key === "script") {
      scriptUrl = value;
      args.push("--script", "/script.txt");
    } else if (value === "") {
      args.push("--" + key);
    } else {
      args.push("--" + key, value);
    }
  });

  function fit() {
    var scale = Math.min(window.innerWidth / hangulPage.designWidth,
                         window.innerHeight / hangulPage.designHeight);
    var w = Math.max(1, Math.floor(hangulPage.designWidth * scale));
    var h = Math.max(1, Math.floor(hangulPage.designHeight * scale));
    var ratio = window.devicePixelRatio || 1;
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
  }
  window.addEventListener("resize", fit);
  fit();

  // The browser's back button or gesture: one history entry of our own, taken back each time.
  history.pushState({hangul: true}, "");
  window.addEventListener("popstate", function () {
    if (Module._hangul_web_back) Module._hangul_web_back();
    history.pushState({hangul: true}, "");
  });

  // The rest of the asset folder: its parts (Module.hangulRest, from assets-first.js) fetched
  // at once, a part that fails fetched again when the network is back, then handed whole to
  // the packer's loader, which takes the files into the page's file system and drops its run
  // dependency.
  var rest = {parts: [], loaded: 0, total: 0, failed: false, again: false, arrived: false,
              holding: false};

  function restShown() {
    if (!rest.holding || rest.arrived) return;
    progress(rest.loaded, rest.total);
    statusLine.textContent = rest.failed ? hangulPage.WAITING : "불러오는 중…";
    loading.classList.remove("hidden");
  }

  function restFailed(error) {
    rest.failed = true;
    hangulPage.install = {type: "failed", reason: "network", text: String(error),
                          loaded: rest.loaded, total: rest.total};
    restShown();
  }

  function restTaken(whole) {
    Module.getPreloadedPackage = function (name) {
      return /rest\.data$/.test(name) ? whole.buffer : null;
    };
    var drop = Module.removeRunDependency;
    Module.removeRunDependency = function (id) {
      drop(id);
      if (String(id).indexOf("rest.data") < 0) return;
      Module.removeRunDependency = drop;
      Module.getPreloadedPackage = null;
      rest.arrived = true;
      hangulPage.timings.rest = performance.now();
      loading.classList.add("hidden");
      Module._hangul_web_rest_arrived();
      if (hangulPage.keep) hangulPage.keep();
    };
    var script = document.createElement("script");
    script.src = "assets-rest.js";
    script.onerror = function () {
      Module.removeRunDependency = drop;
      restFailed("assets-rest.js cannot be loaded");
      hangulPage.whenOnline(function () { restTaken(whole); });
    };
    document.body.appendChild(script);
  }

  // Each part is null (to fetch), true (on its way) or its bytes.
  function loadRest() {
    rest.again = false;
    rest.failed = false;
    restShown();
    Module.hangulRest.parts.forEach(function (part, i) {
      if (rest.parts[i]) return;
      rest.parts[i] = true;
      fetch(part[0]).then(function (response) {
        if (!response.ok) throw new Error(part[0] + ": HTTP " + response.status);
        return response.arrayBuffer();
      }).then(function (bytes) {
        if (bytes.byteLength !== part[1]) throw new Error(part[0] + ": a short part");
        return bytes;
      }).then(function (bytes) {
        rest.parts[i] = bytes;
        rest.loaded += bytes.byteLength;
        restShown();
        if (rest.parts.some(function (p) { return !(p instanceof ArrayBuffer); })) return;
        var whole = new Uint8Array(rest.total);
        for (var k = 0, at = 0; k < rest.parts.length; at += rest.parts[k].byteLength, k++) {
          whole.set(new Uint8Array(rest.parts[k]), at);
        }
        rest.parts = [];
        restTaken(whole);
      }, function (error) {
        rest.parts[i] = null;
        restFailed(error);
        if (!rest.again) {
          rest.again = true;
          hangulPage.whenOnline(loadRest);
        }
      });
    });
  }

  function progress(loaded, total) {
    fill.style.width = (total > 0 ? Math.min(100, 100 * loaded / total) : 0) + "%";
  }

  return {
    canvas: canvas,
    arguments: args,
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    // The packer reports "Downloading data... (loaded/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) {
        progress(parseFloat(m[1]), parseInt(m[2], 10));
        hangulPage.timings.bytes = parseInt(m[2], 10);
      }
    },
    preRun: [function () {
      if (!scriptUrl) return;
      Module.addRunDependency("script");
      fetch(scriptUrl).then(function (r) {
        if (!r.ok) throw new Error(scriptUrl + ": HTTP " + r.status);
        return r.text();
      }).then(function (text) {
        FS.writeFile("/script.txt", text);
      }).catch(function (e) {
        console.warn("page: the script cannot be read: " + e.message);
      }).finally(function () {
        Module.removeRunDependency("script");
      });
    }],
    onRuntimeInitialized: function () {
      progress(1, 1);
      hangulPage.timings.loaded = performance.now();
    },
    // The first frame is on the canvas: the loading screen goes, and the rest of the asset
    // folder comes behind the splash (the game waits for it at the splash's end if need be).
    hangulFirstFrame: function () {
      rest.total = Module.hangulRest.parts.reduce(function (n, p) { return n + p[1]; }, 0);
      rest.parts = Module.hangulRest.parts.map(function () { return null; });
      hangulPage.timings.firstFrame = performance.now();
      loading.classList.add("hidden");
      canvas.focus();
      console.log("page: first frame after " + Math.round(hangulPage.timings.firstFrame) +
                  " ms");
      loadRest();
    },
    // The splash waits for the rest: the loading screen shows how far it has come.
    hangulHolding: function () {
      rest.holding = true;
      restShown();
    },
    hangulEnded: function (status) {
      hangulPage.status = status;
      console.log("page: ended with status " + status);
    },
    // The game's own exit (its exit button): the page says so instead of a frozen picture.
    onExit: function (status) {
      hangulPage.status = status;
      statusLine.textContent = "다시 놀려면 새로 고침을 누르세요.";
      fill.parentNode.classList.add("hidden");
      loading.classList.remove("hidden");
      console.log("page: the game ended with status " + status);
    },
    onAbort: function (what) {
      hangulPage.status = "abort";
      statusLine.textContent = "오류: " + what;
      loading.classList.remove("hidden");
    },
  };
})();

// The scene shown now as JSON text (the script's dump), for tests; null before the game runs.
hangulPage.tree = function () {
  // Not before the program runs (its functions exist before they can be called).
  if (hangulPage.timings.loaded === undefined || !Module._hangul_web_dump ||
      !Module._hangul_web_dump()) {
    return null;
  }
  return FS.readFile("/tree-now.json", {encoding: "utf8"});
};

// A file of the page's file system (a screenshot the script took) as base64, for tests.
hangulPage.readFile = function (path) {
  var bytes = FS.readFile(path);
  var text = "";
  for (var i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
};
