// The page around the game: the query string as the program's options, the asset folder's
// download shown on a progress bar, the canvas scaled to the window at the game's aspect, the
// browser's back button as the game's back key, and timings for whoever measures the page.
"use strict";

var hangulPage = {
  designWidth: 1024,
  designHeight: 614,
  timings: {},
  status: null,  // the program's exit status once it has ended
  files: {},     // path in the page's file system -> base64, filled by readFile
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

  // The packer's loader takes its package's files into the page's file system, then drops its
  // run dependency: that is when the rest has arrived.
  function loadRest() {
    var drop = Module.removeRunDependency;
    Module.removeRunDependency = function (id) {
      drop(id);
      if (String(id).indexOf("rest.data") >= 0) {
        Module.removeRunDependency = drop;
        hangulPage.timings.rest = performance.now();
        Module._hangul_web_rest_arrived();
      }
    };
    var script = document.createElement("script");
    script.src = "assets-rest.js";
    script.onerror = function () { console.warn("page: assets-rest.js cannot be loaded"); };
    document.body.appendChild(script);
  }

  function progress(loaded, total) {
    fill.style.width = (total > 0 ? Math.min(100, 100 * loaded / total) : 0) + "%";
  }
  hangulPage.progress = progress;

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
      hangulPage.timings.firstFrame = performance.now();
      loading.classList.add("hidden");
      canvas.focus();
      console.log("page: first frame after " + Math.round(hangulPage.timings.firstFrame) +
                  " ms");
      loadRest();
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
