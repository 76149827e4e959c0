// Offline play: every file of the game is kept in a cache named after this
// build, filled when the worker installs; requests are answered from it
// first. A new build (a new name below, written by scripts/web) replaces the
// old cache once it is installed.
'use strict';

const kCache = 'quindle-@BUILD@';
const kFiles = [@FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return cache.addAll(kFiles);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('quindle-') && name !== kCache;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.match(request, { ignoreSearch: true }).then(function (cached) {
    return cached || fetch(request);
  }));
});
