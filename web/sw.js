// The offline copy of the site: the files of one build, in a cache named for
// that build, served from it first. A new build installs its own cache whole
// before it takes over, then the old one is dropped: never a mix of the two.
// The page and manifest are cached at once; the icons only when the browser
// asks for them (putting the game on a home screen), so that a first visit
// on a phone's data carries no picture the page itself never shows.
"use strict";

// Each story's caches begin with its own name (bundle.mjs writes another
// story's), so the sites of two stories on one host never drop each other's.
const ours = "szkolne-rpg-";
const cacheName = "szkolne-rpg-@VERSION@";
const files = @FILES@;  // the page once, as "./"
const later = @LATER@;

// The page under its other name is the same entry.
const entry = (request) => {
  const url = new URL(request.url);
  return url.pathname.endsWith("/index.html") ? new URL("./", url).href : request;
};

self.addEventListener("install", (event) => {
  // Checked with the host, never taken unchecked from the HTTP cache: a host
  // that lets files be cached for a while would otherwise hand the new
  // version's cache the old version's files. What the browser holds already
  // (the page it has just loaded) comes back as "not modified", not again.
  const fresh = files.map((file) => new Request(file, { cache: "no-cache" }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith(ours) && !n.slice(ours.length).includes("-") && n !== cacheName)
                                        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(cacheName).then(async (cache) => {
    const hit = await cache.match(entry(event.request), { ignoreSearch: true });
    if (hit) return hit;
    const got = await fetch(event.request);
    const path = new URL(event.request.url).pathname;
    if (got.ok && later.some((file) => path.endsWith(`/${file}`))) await cache.put(event.request, got.clone());
    return got;
  }));
});
