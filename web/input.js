// The game's one intake of key and focus events, from the keyboard and the
// touch controls alike (touch.js gives the same key events), packed for the
// game as type << 16 | repeat << 12 | scancode; the first gamepad, read at
// each present; and which input is in use, for the help beside the picture.
'use strict';

(() => {
  const page = ZoPage;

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
  const events = [];
  let restartAsked = false;

  // The input in use, for the help shown beside the picture: 'keys',
  // 'gamepad' or 'touch' (a phone's until it is shown otherwise). The touch
  // controls show from the first touch until a key or a gamepad button is used.
  const coarse = window.matchMedia && matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches;
  let padHeld = 0;

  function useInput(mode) {
    const touch = mode === 'touch';
    if (document.body.dataset.input === mode && page.touchShown === touch) return;
    document.body.dataset.input = mode;
    document.body.classList.toggle('touch-shown', touch);
    page.touchShown = touch;
    page.relayout();
  }

  function takeKey(code, type, repeat) {
    if (!page.running) {
      if (type === KEY_DOWN && page.hasEnded()) restartAsked = true;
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
    if (page.running && gameKeys.has(e.code)) e.preventDefault();
    takeKey(e.code, type, e.repeat);
  }

  window.addEventListener('keydown', (e) => onKey(e, KEY_DOWN));
  window.addEventListener('keyup', (e) => onKey(e, KEY_UP));
  window.addEventListener('pointerdown', () => { if (!page.running && page.hasEnded()) restartAsked = true; });
  window.addEventListener('blur', () => { if (page.running) events.push(FOCUS_LOST << 16); });
  window.addEventListener('focus', () => { if (page.running) events.push(FOCUS_GAINED << 16); });
  window.addEventListener('zo-started', () => {
    events.length = 0;
    restartAsked = false;
  });

  page.useInput = useInput;
  page.takeEvent = () => (events.length ? events.shift() : -1);
  // A touch control's key going down or up (touch.js).
  page.touchKey = (code, down) => takeKey(code, down ? KEY_DOWN : KEY_UP, false);
  page.restartAsked = () => restartAsked;

  // The first gamepad: [stick x, stick y] in -32767..32767, the D-pad
  // (left, right, up, down: bits 0..3) and buttons 0..2 (bits 0..2); null when none.
  page.readGamepad = () => {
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
  };

  document.body.dataset.input = coarse ? 'touch' : 'keys';
})();
