// Lets the game load and play with the network gone: the service worker keeps a copy of the
// whole site, taken on the first visit and replaced when a new build changes any file.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('service-worker.js').catch(function (error) {
    console.warn('kavrin: no offline copy: ' + error);
  });
})();
