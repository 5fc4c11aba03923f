// Keeps the whole site for use without the network. The build writes the list of files and
// VERSION, a hash of all of them, so a build that changes any file installs a new copy and
// the old one is dropped. Files are served from the copy first: a reload needs no network.
'use strict';
var VERSION = '@KAVRIN_SITE_VERSION@';
var FILES = [@KAVRIN_SITE_FILES@];
var CACHE = 'kavrin-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Past the browser's HTTP cache, so that the copy is all of one build.
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('kavrin-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.match(request, { cacheName: CACHE, ignoreSearch: true }).then(function (kept) {
    return kept || fetch(request);
  }));
});
