// Before the game: the service worker (sw.js) that keeps the page for play with no network.
// The first visit waits until it holds every file of the build, the download on the loading
// bar, and then loads the game from it; an interrupted download is taken up again where it
// stopped. A later visit loads at once from what is kept. A newer build on the server installs
// behind the game; the browser lets it take over, whole, when no page of the old one is open,
// so the next visit runs it, and that visit's loading screen says so before the game starts.
// Without service workers (an http:// page that is not on this machine) the game loads from
// the network as before.
"use strict";

(function () {
  var statusLine = document.getElementById("status");
  var sw = navigator.serviceWorker;
  var RETRY_MS = 3000;
  var CHANGED_TRIES = 3;  // a server whose files are not the build its worker lists
  var SHOWN_MS = 1200;    // "new version ready", long enough on screen to be read
  var changed = 0;
  var loaded = false;
  var retry = null;

  function loadGame(why) {
    if (loaded) return;
    loaded = true;
    hangulPage.offline = why;
    hangulPage.timings.install = performance.now();
    // The game's scripts as index.html lists them.
    var listed = document.getElementById("game").content.querySelectorAll("script");
    Array.prototype.forEach.call(listed, function (from) {
      var script = document.createElement("script");
      script.src = from.getAttribute("src");
      script.async = false;  // in this order
      document.body.appendChild(script);
    });
  }

  if (!sw || !window.isSecureContext) {
    loadGame("no service worker");
    return;
  }

  // The build that serves this page, as its worker says (null if it does not answer).
  function buildOf(worker, then) {
    var channel = new MessageChannel();
    var answered = false;
    var answer = function (build) {
      if (answered) return;
      answered = true;
      then(build);
    };
    channel.port1.onmessage = function (event) { answer(event.data); };
    worker.postMessage("build", [channel.port2]);
    setTimeout(function () { answer(null); }, 1000);
  }

  // A page of another build than the last one played here: the new version is in.
  function startKept(controller) {
    buildOf(controller, function (build) {
      hangulPage.buildId = build;
      var last = null;
      try {
        last = localStorage.getItem("hangul-build");
        if (build) localStorage.setItem("hangul-build", build);
      } catch (e) {
        // no storage: no "new version" either
      }
      if (!build || !last || last === build) {
        loadGame("kept");
        return;
      }
      hangulPage.newVersion = true;
      statusLine.textContent = "새 버전이 준비됐어요 (new version ready)";
      setTimeout(function () { loadGame("kept"); }, SHOWN_MS);
    });
  }

  // The first download: its progress on the bar; a network failure waits and tries again
  // (the worker keeps what has arrived); no room to keep the page loads the game as before.
  function failed(reason, text) {
    if (loaded || retry) return;
    if (reason === "changed") changed++;
    if (reason === "network" || (reason === "changed" && changed < CHANGED_TRIES)) {
      statusLine.textContent = "인터넷 연결을 기다리는 중…";
      retry = setTimeout(again, RETRY_MS);
    } else {
      console.warn("page: the game cannot be kept for play without a network (" + text +
                   "); it loads from the network");
      loadGame("not kept");
    }
  }

  var channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("hangul-install")
                                                        : null;

  function watchInstall() {
    if (channel) {
      channel.onmessage = function (event) {
        var m = event.data || {};
        if (loaded || sw.controller) return;  // a newer build installing behind the game
        hangulPage.install = m;
        if (m.type === "progress" || m.type === "failed") hangulPage.progress(m.loaded, m.total);
        if (m.type === "failed") failed(m.reason, m.text);
      };
    }
    // The first build installed takes this page over at once.
    sw.addEventListener("controllerchange", function () {
      if (!loaded) startKept(sw.controller);
    });
  }

  // Without BroadcastChannel the worker cannot say why it gave up: as if it had no room.
  function watchWorker(worker) {
    if (!worker || channel) return;
    worker.addEventListener("statechange", function () {
      if (worker.state !== "redundant") return;
      setTimeout(function () { failed("other", "the worker stopped"); }, 500);
    });
  }

  // Once the worker that failed is gone (an install still ending would be found again
  // instead of a new one started).
  function again() {
    retry = null;
    if (loaded) return;
    statusLine.textContent = "불러오는 중…";
    sw.getRegistration().then(function (registration) {
      var ending = registration && registration.installing;
      if (!ending) {
        register();
        return;
      }
      ending.addEventListener("statechange", function settled() {
        if (ending.state === "installing") return;
        ending.removeEventListener("statechange", settled);
        register();
      });
    }, register);
  }
  window.addEventListener("online", function () {
    if (retry) {
      clearTimeout(retry);
      again();
    }
  });

  function register() {
    return sw.register("sw.js", {updateViaCache: "none"}).then(function (registration) {
      if (sw.controller) {
        startKept(sw.controller);
        // A newer build, if the server has one, installs behind the game for the next visit
        // (the browser's own look on loading can come late).
        registration.update().catch(function () {});
      } else if (registration.active && !registration.installing) {
        // Kept, but this load went past the worker (a forced reload): the network then.
        loadGame("not kept");
      } else {
        watchWorker(registration.installing);
      }
    }).catch(function (error) {
      console.warn("page: no service worker (" + error.message + "); the game loads from the " +
                   "network");
      loadGame("not kept");
    });
  }

  watchInstall();
  register();
})();
