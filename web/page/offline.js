// Lets the game load and play with the network gone: the service worker keeps a copy of the
// whole site, taken on the first visit and replaced when a new build changes any file.
// It is registered once the page is idle, so that taking the copy does not slow the first
// start.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;
  function register() {
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      console.warn('kavrin: no offline copy: ' + error);
    });
  }
  window.addEventListener('load', function () {
    if (window.requestIdleCallback) window.requestIdleCallback(register, { timeout: 2000 });
    else setTimeout(register, 500);
  });
})();
