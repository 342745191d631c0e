// The studio's offline copy: its own worker, over the studio's files alone
// (scope "studio"), so the players' worker and its cache stay as they are.
"use strict";

const ours = "szkolne-studio-";
const cacheName = "szkolne-studio-@VERSION@";
const files = @FILES@;

self.addEventListener("install", (event) => {
  // Checked with the host, never taken unchecked from the HTTP cache (as the players' worker does).
  const fresh = files.map((file) => new Request(file, { cache: "no-cache" }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(ours) && n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit ?? fetch(event.request)));
});
