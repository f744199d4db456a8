// The test hooks, none of which changes what the game does: ?trace (the
// runner's trace line at every present, and the input taken as a runner
// input script) and ?bench (the frame-cost figures, shown and kept in
// document.body.dataset.bench).
'use strict';

(() => {
  const page = ZoPage;
  const tracePre = document.getElementById('zo-trace');
  const inputPre = document.getElementById('zo-input');

  page.trace = page.query.has('trace');
  page.bench = page.query.has('bench');
  page.appendTrace = (line) => tracePre.appendChild(document.createTextNode(line + '\n'));
  page.appendInput = (line) => inputPre.appendChild(document.createTextNode(line + '\n'));
  // The figures are in microseconds.
  page.benchDone = (figures) => {
    document.body.dataset.bench = JSON.stringify(figures);
    page.say(`Play frame (logic and drawing): ${figures.frameUs} us (least ${figures.frameMinUs} us)\n` +
      `Present to the canvas: ${figures.presentUs} us (least ${figures.presentMinUs} us)`);
  };
})();
