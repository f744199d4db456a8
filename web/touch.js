// The touch controls: each finger holds the key of the control under it
// (its data-key, named as KeyboardEvent.code names keys), given to the game
// through the page's one key intake, as the keyboard gives it. A finger that
// slides onto another control changes key without being lifted; a finger
// that lifts, is cancelled or leaves every control lets its key go, and so
// does every finger when the page loses the focus or is hidden. When the
// screen or the layout changes, a finger whose control is no longer under
// it lets go and presses nothing more until it is lifted (a finger resting
// on FIRE as the game ends must not press what the title shows there). A
// key held by two fingers goes up when the last lets go. The first touch
// shows the controls (and presses nothing); a key press or a gamepad
// button hides them again. A control marked data-twice (END) presses its key
// only when touched again within a few seconds of a first touch, which
// only asks "END GAME?": a stray thumb does not end a game.
'use strict';

(() => {
  const overlay = document.getElementById('zo-touch');
  const fingers = new Map();  // touch identifier -> { key (or null), x, y, inert }
  const held = new Map();     // key -> how many fingers hold it

  function controlAt(x, y) {
    if (overlay.hidden) return null;
    const element = document.elementFromPoint(x, y);
    const control = element && element.closest('[data-key]');
    return control && overlay.contains(control) ? control : null;
  }

  function mark(key, on) {
    overlay.querySelectorAll(`[data-key="${key}"]`).forEach((c) => c.classList.toggle('held', on));
  }

  function hold(key) {
    const count = held.get(key) || 0;
    held.set(key, count + 1);
    if (count === 0) {
      mark(key, true);
      ZoPage.touchKey(key, true);
    }
  }

  function letGo(key) {
    const count = held.get(key) || 0;
    if (count > 1) return held.set(key, count - 1);
    held.delete(key);
    mark(key, false);
    ZoPage.touchKey(key, false);
  }

  // The finger now over the control at (x, y), or over none.
  function moveTo(id, x, y) {
    const finger = fingers.get(id);
    finger.x = x;
    finger.y = y;
    if (finger.inert) return;
    const control = controlAt(x, y);
    if (control && 'twice' in control.dataset && control !== asking) {
      // The first touch only asks; this finger presses nothing more until it is lifted.
      if (finger.key) letGo(finger.key);
      finger.key = null;
      finger.inert = true;
      return ask(control);
    }
    const key = control ? control.dataset.key : null;
    if (key === finger.key) return;
    if (finger.key) letGo(finger.key);
    finger.key = key;
    if (key) hold(key);
    if (control && control === asking) ask(null);
  }

  function lift(id) {
    const finger = fingers.get(id);
    if (!finger) return;
    fingers.delete(id);
    if (finger.key) letGo(finger.key);
  }

  function liftAll() { [...fingers.keys()].forEach(lift); }

  // The control touched once of those that want two touches, until the time runs out.
  const askMs = 3000;
  let asking = null;
  let askTimer = 0;
  function ask(control) {
    if (asking === control) return;
    if (asking) asking.classList.remove('armed');
    asking = control;
    clearTimeout(askTimer);
    if (control) {
      control.classList.add('armed');
      askTimer = setTimeout(() => ask(null), askMs);
    }
    ZoPage.relayout();
  }

  // Links and the form's fields take touches as the browser does.
  const ownTouch = (e) => e.target instanceof Element && e.target.closest('a, input, button, label, textarea, select') !== null;

  document.addEventListener('touchstart', (e) => {
    if (ownTouch(e)) return;
    e.preventDefault();  // no scrolling, zooming, text selection or emulated mouse
    const inert = !ZoPage.touchShown;  // the touch that shows the controls
    ZoPage.useInput('touch');
    for (const t of e.changedTouches) {
      fingers.set(t.identifier, { key: null, x: t.clientX, y: t.clientY, inert });
      moveTo(t.identifier, t.clientX, t.clientY);
    }
  }, { passive: false });

  document.addEventListener('touchmove', (e) => {
    if (fingers.size === 0) return;
    e.preventDefault();
    for (const t of e.changedTouches) if (fingers.has(t.identifier)) moveTo(t.identifier, t.clientX, t.clientY);
  }, { passive: false });

  const ended = (e) => { for (const t of e.changedTouches) lift(t.identifier); };
  document.addEventListener('touchend', ended);
  document.addEventListener('touchcancel', ended);

  window.addEventListener('blur', liftAll);
  window.addEventListener('pagehide', liftAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) liftAll(); });

  // After a change of layout or screen, a finger keeps its key only while its control is still under it.
  const recheck = () => fingers.forEach((finger) => {
    if (!finger.key) return;
    const control = controlAt(finger.x, finger.y);
    if (control && control.dataset.key === finger.key) return;
    letGo(finger.key);
    finger.key = null;
    finger.inert = true;
  });
  window.addEventListener('zo-screen', () => ask(null));
  window.addEventListener('zo-screen', recheck);
  window.addEventListener('zo-relayout', recheck);
})();
