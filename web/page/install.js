// Before the game: the service worker (sw.js) that keeps the page for play with no network.
// The first visit starts the game at once from the network; the worker, in charge as soon as
// it is installed, keeps each file the page fetches, and once the game has all of its own
// (page.js calls hangulPage.keep) it is asked to keep the rest of the build, behind the game.
// A later visit loads at once from what is kept. A newer build on the server installs behind
// the game; the browser lets it take over, whole, when no page of the old one is open, so the
// next visit runs it, and that visit's loading screen says so before the game starts. Without
// service workers (an http:// page that is not on this machine) the game loads from the
// network as before. hangulPage.kept: true once the whole build is kept, false if it cannot be.
"use strict";

(function () {
  var statusLine = document.getElementById("status");
  var sw = navigator.serviceWorker;
  var CHANGED_TRIES = 3;  // a server whose files are not the build its worker lists
  var SHOWN_MS = 1200;    // "new version ready", long enough on screen to be read
  var loaded = false;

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

  hangulPage.kept = null;
  if (!sw || !window.isSecureContext) {
    hangulPage.kept = false;
    loadGame("no service worker");
    return;
  }

  // The worker's answer to a question, by a port of its own.
  function ask(worker, question, then) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function (event) { then(event.data); };
    worker.postMessage(question, [channel.port2]);
  }

  // The build that serves this page, as its worker says (null if it does not answer).
  function buildOf(worker, then) {
    var answered = false;
    var answer = function (build) {
      if (answered) return;
      answered = true;
      then(build);
    };
    ask(worker, "build", answer);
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

  // The rest of the build kept: a network failure waits and tries again (the worker holds
  // what has arrived); no room to keep it leaves the page playing from the network.
  var changed = 0;
  hangulPage.keep = function keep() {
    sw.ready.then(function (registration) {
      ask(registration.active, {complete: location.href}, function (answer) {
        hangulPage.install = answer;
        if (answer.type === "kept") {
          hangulPage.kept = true;
          return;
        }
        if (answer.reason === "changed") changed++;
        if (answer.reason === "network" ||
            (answer.reason === "changed" && changed < CHANGED_TRIES)) {
          hangulPage.whenOnline(keep);
          return;
        }
        hangulPage.kept = false;
        console.warn("page: the game cannot be kept for play without a network (" + answer.text +
                     "); it plays from the network");
      });
    });
  };

  if (sw.controller) {
    startKept(sw.controller);
  } else {
    // The first visit, or one that went past the worker (a forced reload).
    loadGame("network");
  }
  sw.register("sw.js", {updateViaCache: "none"}).then(function (registration) {
    // A newer build, if the server has one, installs behind the game for the next visit (the
    // browser's own look on loading can come late).
    if (sw.controller) registration.update().catch(function () {});
  }).catch(function (error) {
    hangulPage.kept = false;
    console.warn("page: no service worker (" + error.message + "); the game plays from the " +
                 "network");
  });
})();
