// The page's service worker: it keeps one build of the page (BUILD and FILES, written above by
// the build) in one cache, so that after one visit the game loads and plays with no network.
// A newer build installs into a cache of its own beside the one in use, fetching only what
// changed, and waits: the browser lets it take over, and drop the old cache, once no page of
// the old build is open, so a game is never cut short and a page never gets files of two
// builds. Large files come in parts kept as they arrive, so an interrupted download goes on
// where it stopped; every file is checked against its SHA-256 before it counts.
"use strict";

const PREFIX = "hangul-";
const CACHE = PREFIX + BUILD;
const PARTS = PREFIX + "parts-" + BUILD;
const PART_BYTES = 2 * 1024 * 1024;
const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("hangul-install")
                                                         : null;

function tell(message) {
  message.build = BUILD;
  if (channel) channel.postMessage(message);
}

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

// The body of a response, counting its bytes as they arrive.
async function readCounting(response, count) {
  const reader = response.body.getReader();
  const chunks = [];
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    chunks.push(value);
    count(value.length);
  }
  return new Blob(chunks);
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
    if (!name.startsWith(PREFIX) || name === CACHE || name.startsWith(PREFIX + "parts-")) continue;
    const kept = await (await caches.open(name)).match(urlOf(file.url));
    if (kept && kept.headers.get("X-Hangul-Sha256") === file.sha256) {
      await cache.put(urlOf(file.url), kept);
      return true;
    }
  }
  return false;
}

// The bytes of a large file in parts, each kept as it arrives; a server without ranges sends it
// whole (nothing to resume then). The parts' keys go with the blob, to be dropped once used.
async function inParts(url, bytes, count) {
  const parts = await caches.open(PARTS);
  const blobs = [];
  const keys = [];
  for (let start = 0; start < bytes; start += PART_BYTES) {
    const end = Math.min(bytes, start + PART_BYTES) - 1;
    const key = url + "?part=" + start;
    keys.push(key);
    const kept = await parts.match(key);
    if (kept) {
      const blob = await kept.blob();
      count(blob.size);
      blobs.push(blob);
      continue;
    }
    const response = await fetch(url, {cache: "no-store", headers: {Range: "bytes=" + start + "-" + end}});
    if (response.status === 200) {
      count(-start);
      return {blob: await readCounting(response, count), keys: keys};
    }
    if (response.status !== 206) throw failure("ChangedError", url + ": HTTP " + response.status);
    const blob = await readCounting(response, count);
    if (blob.size !== end - start + 1) throw failure("ChangedError", url + ": a short part");
    await parts.put(key, new Response(blob));
    blobs.push(blob);
  }
  return {blob: new Blob(blobs), keys: keys};
}

// A large file with a gzipped twin (the build makes one) comes as the twin, fewer bytes, and
// is unpacked here.
function packed(file) {
  return file.bytes > PART_BYTES && file.gz > 0 && typeof DecompressionStream === "function";
}

// The bytes a file costs to fetch, as the progress counts them.
function fetchBytes(file) {
  return packed(file) ? file.gz : file.bytes;
}

async function download(cache, file, count) {
  const url = urlOf(file.url);
  if (file.bytes <= PART_BYTES) {
    const response = await fetch(url, {cache: "no-store"});
    if (!response.ok) throw failure("ChangedError", file.url + ": HTTP " + response.status);
    await keep(cache, file, await readCounting(response, count));
    return;
  }
  const got = await inParts(packed(file) ? url + ".gz" : url, fetchBytes(file), count);
  try {
    let body = got.blob;
    if (packed(file)) {
      try {
        body = await new Response(body.stream().pipeThrough(new DecompressionStream("gzip"))).blob();
      } catch (error) {
        throw failure("ChangedError", file.url + ".gz: not gzip");
      }
    }
    await keep(cache, file, body);
  } finally {
    // Parts of other bytes than the build's (the server changed under us) are no use either.
    const parts = await caches.open(PARTS);
    for (const key of got.keys) await parts.delete(key);
  }
}

async function install() {
  const total = FILES.reduce((n, f) => n + fetchBytes(f), 0);
  let loaded = 0;
  let told = 0;
  const count = (n) => {
    loaded += n;
    const now = Date.now();
    if (now - told >= 100 || loaded >= total) {
      told = now;
      tell({type: "progress", loaded: loaded, total: total});
    }
  };
  try {
    const cache = await caches.open(CACHE);
    for (const file of FILES) {
      if (await cache.match(urlOf(file.url))) {
        count(fetchBytes(file));
      } else if (await copyFromOtherBuild(cache, file)) {
        count(fetchBytes(file));
      } else {
        await download(cache, file, count);
      }
    }
    tell({type: "installed", loaded: total, total: total});
  } catch (error) {
    tell({type: "failed", reason: reasonOf(error), text: String(error), loaded: loaded, total: total});
    throw error;
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(install());
});

// In charge now: the other builds' caches and parts go.
self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page asks which build serves it.
self.addEventListener("message", (event) => {
  if (event.data === "build" && event.ports[0]) event.ports[0].postMessage(BUILD);
});

const NAMES = new Set(FILES.map((f) => f.url));

// The build's own files from its cache; everything else (the configuration server, scripts
// a test serves) goes to the network as if there were no worker.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === "" && request.mode === "navigate") name = "index.html";
  if (!NAMES.has(name)) return;
  event.respondWith((async () => {
    const kept = await (await caches.open(CACHE)).match(urlOf(name));
    return kept || fetch(request);
  })());
});
