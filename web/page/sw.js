// The page's service worker: it keeps one build of the page (BUILD and FILES, written above by
// the build) in one cache, so that after one visit the game loads and plays with no network.
// The first build kept here installs at once and keeps the page's files as the page fetches
// them; once the game has its own, the page asks for the rest of the build (complete()), which
// takes what the browser's HTTP cache still holds of the page's loading before the worker was
// in charge, so nothing is downloaded twice. A newer build installs into a cache of its own
// beside the one in use, fetching only what changed, and waits: the browser lets it take over,
// and drop the old cache, once no page of the old build is open, so a game is never cut short
// and a page never gets files of two builds. Every file is checked against its SHA-256 before
// it is kept.
"use strict";

const PREFIX = "hangul-";
const CACHE = PREFIX + BUILD;
const BY_NAME = new Map(FILES.map((f) => [f.url, f]));

function urlOf(name) {
  return new URL(name, self.registration.scope).href;
}

// A failure's kind, for the page: "network" and "changed" (the server has another build now)
// are worth a retry; "storage" (no room, no cache) is not.
function reasonOf(error) {
  if (error && error.name === "QuotaExceededError") return "storage";
  if (error && error.name === "ChangedError") return "changed";
  if (error instanceof TypeError) return "network";
  return "other";
}

function failure(name, text) {
  const e = new Error(text);
  e.name = name;
  return e;
}

async function sha256(blob) {
  const digest = await crypto.subtle.digest("SHA-256", await blob.arrayBuffer());
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

async function keep(cache, file, body) {
  if (body.size !== file.bytes || (await sha256(body)) !== file.sha256) {
    throw failure("ChangedError", file.url + ": not the bytes of build " + BUILD);
  }
  await cache.put(urlOf(file.url), new Response(body, {headers: {
    "Content-Type": file.type, "Content-Length": String(file.bytes), "X-Hangul-Sha256": file.sha256,
  }}));
}

// A file another build kept with the same bytes is copied, not downloaded again.
async function copyFromOtherBuild(cache, file) {
  for (const name of await caches.keys()) {
    if (!name.startsWith(PREFIX) || name === CACHE) continue;
    const kept = await (await caches.open(name)).match(urlOf(file.url));
    if (kept && kept.headers.get("X-Hangul-Sha256") === file.sha256) {
      await cache.put(urlOf(file.url), kept);
      return true;
    }
  }
  return false;
}

async function download(cache, file, mode, url) {
  const response = await fetch(url || urlOf(file.url), {cache: mode});
  if (!response.ok) throw failure("ChangedError", file.url + ": HTTP " + response.status);
  await keep(cache, file, await response.blob());
}

// A newer build: all of it, before it may take over. The first one: nothing yet.
async function install() {
  if (!self.registration.active) return;
  const cache = await caches.open(CACHE);
  for (const file of FILES) {
    if (await cache.match(urlOf(file.url))) continue;
    if (await copyFromOtherBuild(cache, file)) continue;
    await download(cache, file, "no-store");
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(install());
});

// In charge now: the other builds' caches go.
self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The keeping of what the page fetched, by name, while it lasts.
const keeping = new Map();

// What the build has that the cache does not: the page's loading before this worker was in
// charge most likely from the browser's HTTP cache (index.html by the address the page was
// opened at), else (or when those bytes are another build's) from the server.
async function complete(page) {
  const cache = await caches.open(CACHE);
  for (const file of FILES) {
    await keeping.get(file.url);
    if (await cache.match(urlOf(file.url))) continue;
    try {
      await download(cache, file, "force-cache", file.url === "index.html" ? page : undefined);
    } catch (error) {
      if (error.name !== "ChangedError") throw error;
      await download(cache, file, "no-store");
    }
  }
}

// The page asks which build serves it, and for the whole build to be kept ({complete: the
// page's address}).
self.addEventListener("message", (event) => {
  const port = event.ports[0];
  if (!port) return;
  if (event.data === "build") port.postMessage(BUILD);
  if (event.data && event.data.complete) {
    const page = new URL(event.data.complete);
    event.waitUntil(complete(page.origin === self.location.origin ? page.href : undefined).then(
        () => port.postMessage({type: "kept", build: BUILD}),
        (error) => port.postMessage({type: "failed", reason: reasonOf(error),
                                     text: String(error)})));
  }
});

// The build's own files from its cache, or from the network and then kept; everything else
// (the configuration server, scripts a test serves) goes to the network as if there were no
// worker.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || request.headers.has("Range")) return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === "" && request.mode === "navigate") name = "index.html";
  const file = BY_NAME.get(name);
  if (!file) return;
  event.respondWith((async () => {
    let cache = null;
    try {
      cache = await caches.open(CACHE);
      const kept = await cache.match(urlOf(name));
      if (kept) return kept;
    } catch (error) {
      // No cache to be had (no room): the network, as if there were no worker.
    }
    const response = await fetch(request);
    if (cache && response.ok && !keeping.has(name)) {
      // A copy of the body the page reads: bytes of another build or no room left are
      // simply not kept (complete() says which).
      const copy = response.clone();
      const done = copy.blob().then((body) => keep(cache, file, body)).catch(() => {})
          .then(() => keeping.delete(name));
      keeping.set(name, done);
      event.waitUntil(done);
    }
    return response;
  })());
});
