// The page around the game. ZoPage is the one record the game reaches from
// C++ (through the EM_JS calls of src/platform/web/web_page.cpp); each
// concern of the page adds its part to it, in the order index.html loads them:
//   page.js        the record, what the parts share, the run's lifecycle
//   picture.js     the canvas the game draws into
//   input.js       keys, focus and the gamepad: the game's one key intake
//   sound.js       WebAudio
//   files.js       the saved files in localStorage, and the note when refused
//   screenshot.js  screenshots as downloads
//   replay.js      ?replay=NAME and ?game=N: the recording watched, its note
//   hooks.js       ?trace and ?bench
//   layout.js      where the picture, the controls and the panel go
//   touch.js       the touch controls, which give the same key events
//   offline.js     the service worker and the update offer
//   table.js       sending a kept game to the score table
//   load.js        starts the game (last: every part is in place)
//
// What C++ calls (the whole contract; web_page.cpp is its other side):
//   openDisplay(width, height, fullScreen), show(rgba, width, height)  picture.js
//   takeEvent(), readGamepad()                                         input.js
//   restartAsked()                                                     input.js
//   loadSound(index, rate, channels, loop), playSound(index, channel),
//   stopChannel(channel), stopAllSounds()                              sound.js
//   readFile(name), writeFile(name, bytes)                             files.js
//   screenshot(rgba, width, height)                                    screenshot.js
//   replayText, replayName, gameAsked, startAsked,
//   watching(number, score, wave)                                      replay.js
//   trace, bench, appendTrace(line), appendInput(line), benchDone(o)   hooks.js
//   screen(name), started(), ended(), fail(text)                       page.js
// and what it tells the page as a window event: 'zo-game-kept' {score,
// wave} once a completed game's recording is kept (table.js listens).
// The parts tell each other through window events too: 'zo-relayout' (place
// things again), 'zo-screen' (the game's screen changed), 'zo-started' and
// 'zo-ended' (a run of the program began or ended).
'use strict';

const ZoPage = (() => {
  const message = document.getElementById('zo-message');
  const query = new URLSearchParams(location.search);

  const page = {
    query,
    message,
    running: false,
    // A watched recording is playing (no input, no help, no touch controls).
    watchingReplay: false,
    touchShown: false,
    say(text) { message.textContent = text; },
    relayout() { window.dispatchEvent(new Event('zo-relayout')); },
    hasEnded: () => message.dataset.ended === '1',

    // The screen the game shows ('title', 'options', 'game', 'gameover').
    screen(name) {
      if (message.dataset.skipping) {
        delete message.dataset.skipping;
        page.say('');
      }
      document.body.dataset.screen = name;
      window.dispatchEvent(new CustomEvent('zo-screen', { detail: name }));
    },
    started() {
      page.running = true;
      delete message.dataset.ended;
      page.say('');
      window.dispatchEvent(new Event('zo-started'));
      page.relayout();
    },
    ended() {
      page.running = false;
      message.dataset.ended = '1';
      window.dispatchEvent(new Event('zo-ended'));
      page.say('The game has ended.\nPress a key, click or touch the screen to play again.');
      page.relayout();
    },
    fail(text) {
      page.running = false;
      page.say(text);
      page.relayout();
    },
  };
  return page;
})();
