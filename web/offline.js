// The page offline and up to date: a service worker (sw.js) keeps this
// build's files in one cache named for the build and serves the page from
// it. When the server has a new build, the new worker fetches it in the
// background, and the page offers "a new version is ready: reload"; the
// page running keeps its own build until the player takes the offer.
'use strict';

(() => {
  const offer = document.getElementById('zo-update');
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  let registration = null;
  let taken = false;

  function offerIfWaiting() {
    if (!registration || !registration.waiting || !navigator.serviceWorker.controller) return;
    if (offer.hidden) {
      offer.hidden = false;
      window.dispatchEvent(new Event('zo-relayout'));
    }
  }

  function watch(worker) {
    if (worker) worker.addEventListener('statechange', offerIfWaiting);
  }

  function check() {
    if (registration) registration.update().catch(() => {});
  }

  navigator.serviceWorker.register('sw.js').then((r) => {
    registration = r;
    watch(r.installing);
    offerIfWaiting();
    r.addEventListener('updatefound', () => watch(r.installing));
  }).catch(() => {});

  // The new worker takes over, then the page loads again from its cache.
  offer.addEventListener('click', () => {
    taken = true;
    if (registration && registration.waiting) registration.waiting.postMessage('take-over');
    else location.reload();
  });
  navigator.serviceWorker.addEventListener('controllerchange', () => { if (taken) location.reload(); });

  // A page left open looks for a new build now and then, and when it is shown again.
  setInterval(check, 30 * 60 * 1000);
  document.addEventListener('visibilitychange', () => { if (!document.hidden) check(); });
  window.addEventListener('online', check);
})();
