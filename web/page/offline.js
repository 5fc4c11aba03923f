// Lets the game load and play with the network gone: the service worker keeps a copy of the
// whole site, taken on the first visit and replaced when a new build changes any file.
// It is registered once the page is idle, so that taking the copy does not slow the first
// start. A copy replaced while the page is open is the next build's: the player is told that
// a reload brings it.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;
  var hadCopy = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener('controllerchange', function () {
    var news = document.getElementById('news');
    if (hadCopy) news.textContent = 'A new version is ready: reload for the new version.';
    hadCopy = true;
  });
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
