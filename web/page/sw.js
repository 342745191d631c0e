// The offline copy of the site: the files of one build, in a cache named for
// that build, served from it first. A new build installs its own cache whole
// before it takes over, then the old one is dropped: never a mix of the two.
// The page and manifest are cached at once; the icons only when the browser
// asks for them (putting the game on a home screen), so that a first visit
// on a phone's data carries no picture the page itself never shows.
//
// Any page of the same origin may write into this origin's caches, so what
// a cache holds is never taken on trust: the build wrote each file's SHA-256
// here, and only bytes that are exactly this build's file are served or
// kept; anything else is fetched again. What the worker does not know is
// left to the network, as if there were no worker.
"use strict";

// Each story's caches begin with its own name (bundle.mjs writes another
// story's), so the sites of two stories on one host never drop each other's.
const ours = "szkolne-rpg-";
const cacheName = "szkolne-rpg-@VERSION@";
const files = @FILES@;  // each file (the page once, as "./") and its SHA-256 in hex
const later = @LATER@;  // those cached only once asked for
const text = "; charset=utf-8";
const types = { html: `text/html${text}`, js: `text/javascript${text}`, webmanifest: `application/manifest+json${text}`,
                svg: `image/svg+xml${text}`, wasm: "application/wasm", png: "image/png" };

// Each file by its address; the page under its other name is the same file.
const known = new Map(Object.keys(files).map((file) => [new URL(file, location).href, file]));
const fileOf = (request) => {
  const url = new URL(request.url);
  url.search = url.hash = "";
  return known.get(url.pathname.endsWith("/index.html") ? new URL("./", url).href : url.href);
};

const hex = async (body) =>
  Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", body)), (b) => b.toString(16).padStart(2, "0")).join("");
// `file` as this build made it, from `response`, or null: its bytes, under
// the worker's own headers (a stored answer's headers are as untrusted as
// its body).
async function verified(file, response) {
  if (!response?.ok) return null;
  const body = await response.clone().arrayBuffer();
  if (await hex(body) !== files[file]) return null;
  return new Response(body, { headers: { "Content-Type": types[file === "./" ? "html" : file.split(".").pop()] } });
}

self.addEventListener("install", (event) => {
  // Checked with the host, never taken unchecked from the HTTP cache: a host
  // that lets files be cached for a while would otherwise hand the new
  // version's cache the old version's files. What the browser holds already
  // (the page it has just loaded) comes back as "not modified", not again.
  // A file that is not this build's (the host half way through a new one)
  // fails the install: the next visit tries again.
  event.waitUntil(caches.open(cacheName).then((cache) => Promise.all(
    Object.keys(files).filter((file) => !later.includes(file)).map(async (file) => {
      const made = await verified(file, await fetch(new Request(file, { cache: "no-cache" })));
      if (!made) throw new Error(`${file} is not this build's`);
      await cache.put(file, made);
    }))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith(ours) && !n.slice(ours.length).includes("-") && n !== cacheName)
                                        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const file = fileOf(event.request);
  if (event.request.method !== "GET" || file === undefined) return;
  event.respondWith(caches.open(cacheName).then(async (cache) => {
    const hit = await verified(file, await cache.match(file));
    if (hit) return hit;
    // Not in the cache, or not as this build made it: from the host, and
    // kept once it is this build's (a newer build's is passed on, unkept).
    const got = await fetch(event.request);
    const made = await verified(file, got);
    if (made) await cache.put(file, made.clone());
    return made ?? got;
  }));
});
