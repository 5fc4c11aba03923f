// Keeps the site for use without the network. The build writes the list of files and
// VERSION, a hash of all of them, so a build that changes any file installs a new copy and
// the old one is dropped. Files are served from the copy first: a reload needs no network.
'use strict';
var VERSION = '@KAVRIN_SITE_VERSION@';
var FILES = [@KAVRIN_SITE_FILES@];
var CACHE = 'kavrin-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // The page has just fetched these: asked again, the browser's cache answers, after the
    // server has said they are unchanged, so the copy is all of one build and nothing comes
    // twice.
    return cache.addAll(FILES.map(function (file) {
      return new Request(file, { cache: 'no-cache' });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('kavrin-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page is kept once, as the folder: its other name is the same file.
function kept(request) {
  var url = new URL(request.url);
  if (/\/index\.html$/.test(url.pathname)) url.pathname = url.pathname.replace(/index\.html$/, '');
  return caches.match(url.href, { cacheName: CACHE, ignoreSearch: true });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(kept(request).then(function (copy) {
    return copy || fetch(request);
  }));
});
