// The page around the game: the canvas, keys and focus, the gamepad, sound
// through WebAudio, the saved files in localStorage, screenshots as
// downloads, the test hooks (?trace, ?replay=NAME) and the messages shown
// when the game cannot load or has ended. The game calls in through ZoPage.
'use strict';

const ZoPage = (() => {
  const canvas = document.getElementById('zo-canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const message = document.getElementById('zo-message');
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
  let restartAsked = false;
  let picture = { width: 320, height: 240, fullScreen: false };

  // Sound: made once the player has pressed a key or clicked (browsers
  // start audio only then); sounds played before that are not heard.
  const sounds = [];   // { rate, channels: [Float32Array...], loop, buffer }
  const sources = [];  // the source playing on each channel
  let audio = null;
  let mix = null;

  function startAudio() {
    if (audio) return;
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

  function layout() {
    const { width, height, fullScreen } = picture;
    let scale = 1;
    if (fullScreen) {
      scale = Math.max(1, Math.floor(Math.min(window.innerWidth / width, window.innerHeight / height)));
    }
    canvas.style.width = width * scale + 'px';
    canvas.style.height = height * scale + 'px';
    document.body.classList.toggle('full-screen', fullScreen);
  }

  function say(text) { message.textContent = text; }

  function onKey(e, type) {
    if (!running) {
      if (type === KEY_DOWN && restartAsked === false && message.dataset.ended) restartAsked = true;
      return;
    }
    const code = scancodes[e.code];
    if (gameKeys.has(e.code)) e.preventDefault();
    if (code === undefined) return;
    events.push(type << 16 | (e.repeat ? 1 << 12 : 0) | code);
  }

  window.addEventListener('keydown', (e) => { startAudio(); onKey(e, KEY_DOWN); });
  window.addEventListener('keyup', (e) => onKey(e, KEY_UP));
  window.addEventListener('pointerdown', () => {
    startAudio();
    if (!running && message.dataset.ended) restartAsked = true;
  });
  window.addEventListener('blur', () => { if (running) events.push(FOCUS_LOST << 16); });
  window.addEventListener('focus', () => { if (running) events.push(FOCUS_GAINED << 16); });
  window.addEventListener('resize', layout);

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
    // A plain file name from the page's own folder, nothing else.
    return /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/.test(name) ? name : '';
  }

  const page = {
    trace: query.has('trace'),
    replayName: '',
    replayText: null,

    openDisplay(width, height, fullScreen) {
      picture = { width, height, fullScreen };
      canvas.width = width;
      canvas.height = height;
      context.fillStyle = '#000';
      context.fillRect(0, 0, width, height);
      layout();
    },
    show(rgba, width, height) {
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
    },
    takeEvent() { return events.length ? events.shift() : -1; },
    // The first gamepad: [stick x, stick y] in -32767..32767, the D-pad
    // (left, right, up, down: bits 0..3) and buttons 0..2 (bits 0..2); null when none.
    readGamepad() {
      const pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (const pad of pads) {
        if (!pad || !pad.connected) continue;
        const held = (b) => (pad.buttons[b] && pad.buttons[b].pressed ? 1 : 0);
        const axis = (a) => Math.round(Math.max(-1, Math.min(1, pad.axes[a] || 0)) * 32767);
        return { x: axis(0), y: axis(1), dpad: held(14) | held(15) << 1 | held(12) << 2 | held(13) << 3,
          buttons: held(0) | held(1) << 1 | held(2) << 2 };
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
    writeFile(name, bytes) {
      try {
        localStorage.setItem(storagePrefix + name, String.fromCharCode.apply(null, bytes));
        return true;
      } catch (e) {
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

    started() {
      running = true;
      restartAsked = false;
      delete message.dataset.ended;
      events.length = 0;
      say('');
    },
    ended() {
      running = false;
      page.stopAllSounds();
      message.dataset.ended = '1';
      say('The game has ended.\nPress a key or click to play again.');
    },
    restartAsked() { return restartAsked; },
    fail(text) { running = false; say(text); },
  };

  async function load() {
    const name = replayName();
    if (name === '') return page.fail('The recording name must be a plain file name.');
    if (name !== null) {
      try {
        const response = await fetch(name, { cache: 'no-store' });
        if (!response.ok) throw new Error(response.status);
        page.replayName = name;
        page.replayText = await response.text();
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

  if (typeof WebAssembly !== 'object') {
    page.fail('This browser cannot run the game (it has no WebAssembly).');
  } else {
    load();
  }
  return page;
})();
