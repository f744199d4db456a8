// The page around the game: the canvas, the key intake (keyboard, and the
// touch controls of touch.js, which give the same key events), focus, the
// gamepad, sound through WebAudio, the saved files in localStorage (with a
// note when the browser refuses one), screenshots as downloads, the hooks
// (?trace, ?replay=NAME, ?bench) and the messages shown when the game cannot
// load or has ended. The game calls in through ZoPage; layout.js places the
// picture and the controls.
'use strict';

const ZoPage = (() => {
  const canvas = document.getElementById('zo-canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const message = document.getElementById('zo-message');
  const note = document.getElementById('zo-note');
  const tracePre = document.getElementById('zo-trace');
  const inputPre = document.getElementById('zo-input');
  const query = new URLSearchParams(location.search);
  const storagePrefix = 'zenthopulas/';

  // Physical keys (KeyboardEvent.code) to the desktop build's scancodes.
  const scancodes = { Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54,
    Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74,
    PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
    NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
    NumpadDecimal: 99, ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227, ControlRight: 228,
    ShiftRight: 229, AltRight: 230, MetaRight: 231 };
  for (let i = 0; i < 26; ++i) scancodes['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) { scancodes['Digit' + i] = 29 + i; scancodes['Numpad' + i] = 88 + i; }
  scancodes.Digit0 = 39;
  scancodes.Numpad0 = 98;
  for (let i = 1; i <= 12; ++i) scancodes['F' + i] = 57 + i;
  // The game's own keys: the page does not scroll or open menus on them.
  const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'Enter', 'Escape', 'F10']);

  const KEY_DOWN = 0, KEY_UP = 1, FOCUS_LOST = 2, FOCUS_GAINED = 3;
  const events = [];  // packed: type << 16 | repeat << 12 | scancode
  let running = false;
  let runs = 0;  // the program's runs in this page
  const replayNote = document.getElementById('zo-replay');
  let restartAsked = false;

  // The input in use, for the help shown beside the picture: 'keys',
  // 'gamepad' or 'touch' (a phone's until it is shown otherwise). The touch
  // controls show from the first touch until a key or a gamepad button is used.
  const coarse = window.matchMedia && matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches;
  let padHeld = 0;

  function relayout() { window.dispatchEvent(new Event('zo-relayout')); }

  function useInput(mode) {
    const touch = mode === 'touch';
    if (document.body.dataset.input === mode && page.touchShown === touch) return;
    document.body.dataset.input = mode;
    document.body.classList.toggle('touch-shown', touch);
    page.touchShown = touch;
    relayout();
  }

  // Sound: made once the player has pressed a key or clicked (browsers
  // start audio only then); sounds played before that are not heard.
  const sounds = [];   // { rate, channels: [Float32Array...], loop, buffer }
  const sources = [];  // the source playing on each channel
  let audio = null;
  let mix = null;

  function startAudio() {
    if (audio) {
      // Made before the browser allowed sound (a touch is allowed only when it ends).
      if (audio.state === 'suspended') audio.resume().catch(() => {});
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    try {
      audio = new AudioContextType();
      mix = audio.createGain();
      mix.gain.value = 0.5;  // as the desktop: half volume, so that two sounds overlap without clipping
      mix.connect(audio.destination);
      sounds.forEach(makeBuffer);
    } catch (e) {
      audio = null;
    }
  }

  function makeBuffer(sound) {
    if (!audio || sound.buffer || sound.channels.length === 0) return;
    try {
      const buffer = audio.createBuffer(sound.channels.length, sound.channels[0].length, sound.rate);
      sound.channels.forEach((samples, c) => buffer.copyToChannel(samples, c));
      sound.buffer = buffer;
    } catch (e) {
      sound.buffer = null;
    }
  }

  function stopChannel(channel) {
    const source = sources[channel];
    sources[channel] = null;
    if (source) {
      try { source.stop(); } catch (e) { /* already ended */ }
    }
  }

  function say(text) { message.textContent = text; }

  // The one intake of key events, from the keyboard and the touch controls alike.
  function takeKey(code, type, repeat) {
    if (!running) {
      if (type === KEY_DOWN && restartAsked === false && message.dataset.ended) restartAsked = true;
      return;
    }
    const scancode = scancodes[code];
    if (scancode === undefined) return;
    events.push(type << 16 | (repeat ? 1 << 12 : 0) | scancode);
  }

  // Keys typed into the page's own fields (the table form) are theirs.
  const typedIntoField = (e) => e.target instanceof Element && e.target.closest('input, textarea, select, button, a') !== null;

  function onKey(e, type) {
    if (typedIntoField(e)) return;
    if (type === KEY_DOWN) useInput('keys');
    if (running && gameKeys.has(e.code)) e.preventDefault();
    takeKey(e.code, type, e.repeat);
  }

  window.addEventListener('keydown', (e) => { startAudio(); onKey(e, KEY_DOWN); });
  window.addEventListener('keyup', (e) => onKey(e, KEY_UP));
  window.addEventListener('pointerdown', () => {
    startAudio();
    if (!running && message.dataset.ended) restartAsked = true;
  });
  window.addEventListener('touchend', startAudio);
  window.addEventListener('blur', () => { if (running) events.push(FOCUS_LOST << 16); });
  window.addEventListener('focus', () => { if (running) events.push(FOCUS_GAINED << 16); });

  function download(blob, name) {
    if (!blob) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function replayName() {
    const name = query.get('replay');
    if (name === null) return null;
    // A plain file name from the page's own folder, or a recording that the
    // page's own server keeps (an absolute path on this origin); nothing else.
    const plain = /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/.test(name);
    const kept = /^\/api\/runs\/[1-9][0-9]{0,15}\/recording$/.test(name);
    return plain || kept ? name : '';
  }

  // The notes beside the picture about files the browser would not keep, by file name.
  const notes = new Map();
  const noteSubjects = { 'zo.dat': 'Your best score', 'zo.cfg': 'Your settings' };

  function noteSave(name, error) {
    const subject = noteSubjects[name];
    if (!subject) return;
    if (error === null) {
      notes.delete(name);
    } else {
      const full = error && (error.name === 'QuotaExceededError' || error.code === 22);
      notes.set(name, subject + ' could not be saved: ' +
        (full ? "the browser's storage is full." : 'the browser would not store it.'));
    }
    const text = [...notes.values()].join('\n');
    if (note.textContent !== text) {
      note.textContent = text;
      relayout();
    }
  }

  // Kept recordings give way to the player's own files when storage is full.
  function dropKeptRecordings() {
    const kept = [];
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key.startsWith(storagePrefix + 'recordings/')) kept.push(key);
    }
    kept.forEach((key) => localStorage.removeItem(key));
    return kept.length > 0;
  }

  // Bytes to a string of one character per byte (in slices: a long
  // recording would overflow the call stack in one apply).
  function byteString(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }

  // ?game=N: the recording's N-th game is watched instead of its last.
  const gameAsked = /^[1-9][0-9]{0,5}$/.test(query.get('game') || '') ? Number(query.get('game')) : 0;

  // The replay note: the game watched, with its player's initials when the
  // page's own server keeps the recording (asked of it, never taken from the link).
  const watched = { initials: null, game: null };
  function sayWatched() {
    const who = watched.initials === null ? 'Replay' : `Replay of ${watched.initials}'s game`;
    const game = watched.game;
    const what = game === null ? '' : `: score ${game.score}, wave ${game.wave}` +
      (gameAsked ? ` (game ${game.number} of the recording)` : '');
    replayNote.querySelector('span').textContent = `${who}${what}.`;
    relayout();
  }
  async function askInitials(name) {
    const id = /^\/api\/runs\/([0-9]+)\/recording$/.exec(name);
    if (!id) return;
    try {
      const response = await fetch(`/api/runs/${id[1]}`, { cache: 'no-store' });
      const run = response.ok ? await response.json() : null;
      if (run && typeof run.initials === 'string') {
        watched.initials = run.initials;
        sayWatched();
      }
    } catch (e) { /* the note goes without them */ }
  }

  const page = {
    trace: query.has('trace'),
    bench: query.has('bench'),
    replayName: '',
    replayText: null,
    gameAsked,
    watchingReplay: false,
    // The picture's size and mode, for layout.js.
    picture: { width: 320, height: 240, fullScreen: false },
    running: false,
    touchShown: false,
    // Set by layout.js while the picture is shown through another canvas.
    afterShow: null,

    openDisplay(width, height, fullScreen) {
      page.picture = { width, height, fullScreen };
      canvas.width = width;
      canvas.height = height;
      context.fillStyle = '#000';
      context.fillRect(0, 0, width, height);
      document.body.classList.toggle('full-screen', fullScreen);
      relayout();
      if (page.afterShow) page.afterShow();
    },
    show(rgba, width, height) {
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
      if (page.afterShow) page.afterShow();
    },
    takeEvent() { return events.length ? events.shift() : -1; },
    // A touch control's key going down or up (touch.js).
    touchKey(code, down) { takeKey(code, down ? KEY_DOWN : KEY_UP, false); },
    useInput,
    // The screen the game shows ('title', 'options', 'game', 'gameover').
    screen(name) {
      if (message.dataset.skipping) {
        delete message.dataset.skipping;
        say('');
      }
      document.body.dataset.screen = name;
      window.dispatchEvent(new CustomEvent('zo-screen', { detail: name }));
    },
    // The first gamepad: [stick x, stick y] in -32767..32767, the D-pad
    // (left, right, up, down: bits 0..3) and buttons 0..2 (bits 0..2); null when none.
    readGamepad() {
      const pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (const pad of pads) {
        if (!pad || !pad.connected) continue;
        const held = (b) => (pad.buttons[b] && pad.buttons[b].pressed ? 1 : 0);
        const axis = (a) => Math.round(Math.max(-1, Math.min(1, pad.axes[a] || 0)) * 32767);
        const state = { x: axis(0), y: axis(1), dpad: held(14) | held(15) << 1 | held(12) << 2 | held(13) << 3,
          buttons: held(0) | held(1) << 1 | held(2) << 2 };
        const used = state.dpad | state.buttons << 4;
        if (used & ~padHeld) useInput('gamepad');
        padHeld = used;
        return state;
      }
      return null;
    },

    loadSound(index, rate, channels, loop) {
      sounds[index] = { rate, channels, loop, buffer: null };
      makeBuffer(sounds[index]);
    },
    playSound(index, channel) {
      const sound = sounds[index];
      if (!audio || !sound || !sound.buffer) return;
      stopChannel(channel);
      const source = audio.createBufferSource();
      source.buffer = sound.buffer;
      source.loop = sound.loop;
      source.connect(mix);
      source.onended = () => { if (sources[channel] === source) sources[channel] = null; };
      sources[channel] = source;
      source.start();
    },
    stopChannel,
    stopAllSounds() { sources.forEach((s, c) => stopChannel(c)); },

    // The files are kept byte for byte, one character per byte.
    readFile(name) {
      try { return localStorage.getItem(storagePrefix + name); } catch (e) { return null; }
    },
    // A refused save keeps the old copy; the game plays on, and the page says so.
    writeFile(name, bytes) {
      const text = byteString(bytes);
      const store = () => localStorage.setItem(storagePrefix + name, text);
      try {
        try {
          store();
        } catch (e) {
          if (!noteSubjects[name] || !dropKeptRecordings()) throw e;
          store();
        }
        noteSave(name, null);
        return true;
      } catch (e) {
        noteSave(name, e);
        return false;
      }
    },

    screenshot(rgba, width, height) {
      const shot = document.createElement('canvas');
      shot.width = width;
      shot.height = height;
      shot.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      shot.toBlob((jpeg) => {
        download(jpeg, 'screenshot.jpg');
        shot.toBlob((png) => download(png, 'screenshot.png'), 'image/png');
      }, 'image/jpeg', 0.75);
    },

    appendTrace(line) { tracePre.appendChild(document.createTextNode(line + '\n')); },
    appendInput(line) { inputPre.appendChild(document.createTextNode(line + '\n')); },

    // The game of the recording that is watched (from its first present on).
    watching(number, score, wave) {
      watched.game = { number, score, wave };
      sayWatched();
    },
    started() {
      // The first run plays the recording asked for; the runs after it are the player's.
      const replaying = page.replayText !== null && runs++ === 0;
      page.watchingReplay = replaying;
      document.body.classList.toggle('replay', replaying);
      replayNote.hidden = !replaying;
      replayNote.querySelector('a').hidden = !page.replayName.startsWith('/api/');
      running = page.running = true;
      restartAsked = false;
      delete message.dataset.ended;
      events.length = 0;
      // A replay runs ahead to its game first, without showing it.
      if (replaying) message.dataset.skipping = '1';
      say(replaying ? 'Finding the game...' : '');
      relayout();
    },
    ended() {
      running = page.running = false;
      page.stopAllSounds();
      message.dataset.ended = '1';
      say('The game has ended.\nPress a key, click or touch the screen to play again.');
      relayout();
    },
    restartAsked() { return restartAsked; },
    fail(text) {
      running = page.running = false;
      say(text);
      relayout();
    },
    // ?bench: the frame-cost figures (microseconds), shown and kept in data-bench.
    benchDone(figures) {
      document.body.dataset.bench = JSON.stringify(figures);
      say(`Play frame (logic and drawing): ${figures.frameUs} us (least ${figures.frameMinUs} us)\n` +
        `Present to the canvas: ${figures.presentUs} us (least ${figures.presentMinUs} us)`);
    },
  };

  async function load() {
    const name = replayName();
    if (name === '') {
      return page.fail("The recording must be a plain file name of the page's folder or this server's /api/runs/ID/recording.");
    }
    if (name !== null) {
      try {
        const response = await fetch(name, { cache: 'no-store', redirect: 'error' });
        if (!response.ok) throw new Error(response.status);
        page.replayName = name;
        page.replayText = await response.text();
        sayWatched();
        askInitials(name);
      } catch (e) {
        return page.fail('The recording ' + name + ' could not be loaded.');
      }
    }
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

  document.body.dataset.input = coarse ? 'touch' : 'keys';
  if (typeof WebAssembly !== 'object') {
    page.fail('This browser cannot run the game (it has no WebAssembly).');
  } else {
    load();
  }
  return page;
})();
