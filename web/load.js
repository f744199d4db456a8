// Starts the game, once every part of the page is in place: the recording
// asked for first (replay.js), then zenthopulas.js, which loads the .wasm.
'use strict';

(() => {
  const page = ZoPage;

  async function load() {
    if (!(await page.fetchReplay())) return;
    window.Module = {
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: () => page.fail('The game could not be loaded (or stopped on an error). Reload the page to try again.'),
    };
    const script = document.createElement('script');
    script.src = 'zenthopulas.js';
    script.onerror = () => page.fail('The game could not be loaded. Reload the page to try again.');
    document.body.appendChild(script);
  }

  if (typeof WebAssembly !== 'object') {
    page.fail('This browser cannot run the game (it has no WebAssembly).');
  } else {
    load();
  }
})();
