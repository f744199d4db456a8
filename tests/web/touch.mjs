// A whole game on a phone by touch, in Chromium's mobile emulation (touch,
// device scale factor 3, 390 x 844 portrait, then turned to 844 x 390 in
// the middle of the game), with touches sent through the DevTools protocol:
//  - the controls appear on the first touch (which presses nothing), lie
//    outside the picture in both orientations, hide on a key press and come
//    back on a touch; the picture fills the portrait phone's width and the
//    landscape phone's height;
//  - the options screen and the title are used by touch, a game is started,
//    the base moves with one finger while another fires, changes direction
//    when the finger slides; SHOT offers the screenshots;
//  - no key stays held after a touch is cancelled, after the focus is lost,
//    or after a finger lifts outside its control;
//  - the game plays on to its end, and the page's trace equals the runner's
//    for the input the page took (the same key events as the keyboard's),
//    and the canvas at a traced present equals the runner's picture;
//  - localStorage is full by then: the new best score cannot be saved, the
//    page says so outside the picture, keeps the old copy, and plays on.
import {
  Touches, expectCanvasIsRunnerPicture, lastLine, middleOf, runnerTrace, shootUntilScore, startAllowanceMs,
  storedFiles, waitFor, waitForScreen, worstFrameMs,
} from './common.mjs';

const inputLines = (page) => page.evaluate(() => document.getElementById('zo-input').textContent.split('\n').filter((l) => l));

// The keys the input log leaves down.
async function keysHeld(page) {
  const down = new Set();
  for (const line of await inputLines(page)) {
    const [, what, key] = line.split(' ');
    if (what === 'down') down.add(key);
    if (what === 'up') down.delete(key);
  }
  return [...down];
}

async function expectNothingHeld(page, what) {
  const held = await keysHeld(page);
  if (held.length) throw new Error(`${what}: ${held.join(', ')} still held`);
  console.log(`ok   ${what}: no key left held`);
}

// The log's lines ending with `text`; and a wait for one more of them than
// the `before` it had, as the log holds older lines of the same key.
const logCount = async (page, text) => (await inputLines(page)).filter((l) => l.endsWith(text)).length;
const waitForLog = (page, text, before, what) => waitFor(page, ([t, n]) =>
  document.getElementById('zo-input').textContent.split('\n').filter((l) => l.endsWith(t)).length > n,
  [text, before], startAllowanceMs, what);
const waitForTrace = (page, predicate, arg, what) => waitFor(page, predicate, arg, startAllowanceMs, what);
const shown = (page) => page.evaluate(() => !document.getElementById('zo-touch').hidden);

// Every shown control inside the viewport and clear of the picture, which
// has the size expected for the viewport.
async function expectControlsOutsidePicture(page, what, scale) {
  const boxes = await page.evaluate(() => {
    const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
    const picture = [...document.querySelectorAll('canvas')].find((c) => !c.hidden);
    return {
      picture: rect(picture),
      controls: [...document.querySelectorAll('#zo-touch [data-key]')].map((e) => ({ key: e.dataset.key, ...rect(e) }))
        .filter((r) => r.w > 0),
      viewport: { w: innerWidth, h: innerHeight },
    };
  });
  const { picture, controls, viewport } = boxes;
  if (Math.abs(picture.w - 320 * scale) > 0.5 || Math.abs(picture.h - 240 * scale) > 0.5) {
    throw new Error(`${what}: the picture is ${picture.w} x ${picture.h}, not ${320 * scale} x ${240 * scale}`);
  }
  if (controls.length < 3) throw new Error(`${what}: only ${controls.length} controls shown`);
  for (const c of controls) {
    const overlaps = c.x < picture.x + picture.w && picture.x < c.x + c.w && c.y < picture.y + picture.h && picture.y < c.y + c.h;
    const inside = c.x >= 0 && c.y >= 0 && c.x + c.w <= viewport.w && c.y + c.h <= viewport.h;
    if (overlaps || !inside) throw new Error(`${what}: ${c.key} at ${JSON.stringify(c)} against the picture ${JSON.stringify(picture)}`);
  }
  console.log(`ok   ${what}: the picture ${picture.w} x ${picture.h}; ${controls.map((c) => c.key).join(', ')} outside it`);
}

export async function touchPlaysAWholeGame(browser, base) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    isMobile: true, hasTouch: true, acceptDownloads: true });
  const page = await context.newPage();
  const seeded = { 'zo.dat': '0\r\n' };  // a best score any hit beats
  await page.goto(`${base}/storage-seed`);
  await page.evaluate((dat) => localStorage.setItem('zenthopulas/zo.dat', dat), seeded['zo.dat']);
  await page.goto(`${base}/index.html?trace`);
  await waitFor(page, () => document.getElementById('zo-trace').childNodes.length >= 20, null, startAllowanceMs, 'title');
  const touches = new Touches(await context.newCDPSession(page));
  const at = (key) => middleOf(page, `#zo-touch [data-key=${key}]:not(.zo-end)`);
  const tap = async (key) => touches.tap(9, await at(key));
  const last = () => lastLine(page);

  if (await shown(page)) throw new Error('the touch controls show before any touch');
  await touches.tap(1, await middleOf(page, 'canvas:not([hidden])'));
  await waitFor(page, () => !document.getElementById('zo-touch').hidden, null, startAllowanceMs, 'controls on a touch');
  if ((await inputLines(page)).length) throw new Error(`the first touch gave keys: ${await inputLines(page)}`);
  console.log('ok   the first touch shows the controls and presses nothing');
  await expectControlsOutsidePicture(page, 'portrait 390 x 844', 390 / 320);

  // The options screen: to OPTIONS, in, down and up to BACKDROP, change it, back out.
  await tap('ArrowDown');
  await waitForTrace(page, () => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).menuSelection === 2, null, 'down to OPTIONS');
  await tap('Enter');
  await waitForScreen(page, 'options', startAllowanceMs, 'the options screen');
  // Down to COLOUR (line 5), then up to BACKDROP (line 4).
  const steps = [];
  for (let line = (await last()).menuSelection + 1; line <= 5; ++line) steps.push(['ArrowDown', line]);
  steps.push(['ArrowUp', 4]);
  for (const [key, line] of steps) {
    await tap(key);
    await waitForTrace(page, (n) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).menuSelection === n, line, `options line ${line}`);
  }
  const backdrop = (await last()).backdrop;
  await tap('Enter');
  await waitForTrace(page, (b) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).backdrop !== b, backdrop, 'BACKDROP changes');
  await tap('Escape');
  await waitForScreen(page, 'title', startAllowanceMs, 'back to the title');
  console.log('ok   the options screen by touch: lines chosen, BACKDROP changed, BACK to the title');

  while ((await last()).menuSelection !== 1) {  // up to START GAME
    const line = (await last()).menuSelection;
    await tap('ArrowUp');
    await waitForTrace(page, (n) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).menuSelection === n, line - 1, 'up the title');
  }
  await tap('Enter');
  await waitForScreen(page, 'game', startAllowanceMs, 'a game starts by touch');
  // One finger holds left; another fires meanwhile: the base moves and fires.
  const { baseX: startX, shotsFired: fired } = await last();
  await touches.down(1, await at('ArrowLeft'));
  await touches.down(2, await at('Space'));
  await waitForTrace(page, ([x, n]) => {
    const t = JSON.parse(document.getElementById('zo-trace').lastChild.textContent);
    return t.baseX < x - 20 && t.shotsFired > n;
  }, [startX, fired], 'the base moves left and fires');
  const spaceUps = await logCount(page, ' up space');
  await touches.up(2);
  await waitForLog(page, ' up space', spaceUps, 'fire let go');
  if ((await keysHeld(page)).join() !== 'left') throw new Error(`held after the second finger lifted: ${await keysHeld(page)}`);
  console.log('ok   one finger moves the base while another fires');
  // The finger slides to the right control without lifting, then off every control, and lifts there.
  const [lx, ly] = await at('ArrowLeft');
  const [rx, ry] = await at('ArrowRight');
  for (let step = 1; step <= 4; ++step) await touches.move(1, [lx + (rx - lx) * step / 4, ly + (ry - ly) * step / 4]);
  const turnX = (await last()).baseX;
  await waitForTrace(page, (x) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).baseX > x + 20, turnX, 'the base turns right');
  console.log('ok   a finger sliding from left to right turns the base');
  const rightUps = await logCount(page, ' up right');
  await touches.move(1, [rx, ry - 150]);
  await touches.up(1);
  await waitForLog(page, ' up right', rightUps, 'right let go');
  await expectNothingHeld(page, 'a finger lifted outside its control');

  // A cancelled touch, and a touch held while the page loses the focus.
  // (Each waits for its key's own down line: an empty log of held keys means
  // nothing until the key was in it.)
  const leftDowns = await logCount(page, ' down left');
  await touches.down(1, await at('ArrowLeft'));
  await waitForLog(page, ' down left', leftDowns, 'left held');
  await touches.cancel();
  await expectNothingHeldSoon(page, 'a cancelled touch');
  const rightDowns = await logCount(page, ' down right');
  await touches.down(1, await at('ArrowRight'));
  await waitForLog(page, ' down right', rightDowns, 'right held');
  const focusLosses = await logCount(page, ' focus-lost');
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await waitForLog(page, ' focus-lost', focusLosses, 'the focus lost');
  await expectNothingHeldSoon(page, 'the focus lost with a finger down');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await touches.up(1);
  await logSettled(page);
  const ups = await logCount(page, ' up right');
  const downs = await logCount(page, ' down right');
  if (ups !== downs) throw new Error(`right went down ${downs} times and up ${ups} times`);

  // SHOT: the screenshots, as F10 gives them.
  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  await tap('F10');
  await waitFor(page, () => true, null, 1000, 'tick');
  const deadline = Date.now() + startAllowanceMs;
  while (downloads.length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
  const names = downloads.map((d) => d.suggestedFilename()).join(',');
  if (names !== 'screenshot.jpg,screenshot.png') throw new Error(`SHOT offered ${names || 'nothing'}`);
  console.log('ok   SHOT offers screenshot.jpg and screenshot.png');

  // Turned to landscape mid-game: the game runs on, the picture fills the height.
  const turned = (await last()).present;
  await page.setViewportSize({ width: 844, height: 390 });
  await waitForTrace(page, (p) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).present > p + 30, turned, 'the game after turning');
  if ((await last()).screen !== 'game') throw new Error('turning the phone ended the game');
  await expectControlsOutsidePicture(page, 'landscape 844 x 390', 390 / 240);

  // A key hides the controls; a touch brings them back.
  await page.keyboard.press('ShiftLeft');
  await waitFor(page, () => document.getElementById('zo-touch').hidden, null, startAllowanceMs, 'controls hidden by a key');
  await touches.tap(1, await middleOf(page, 'canvas:not([hidden])'));
  await waitFor(page, () => !document.getElementById('zo-touch').hidden, null, startAllowanceMs, 'controls back on a touch');
  console.log('ok   a key hides the controls, a touch brings them back');

  // Fire until a hit, fill the storage, then let the game end by itself.
  const fire = await at('Space');
  const score = await shootUntilScore(page, () => touches.tap(2, fire));
  if (score === 0) throw new Error('no shot fired by touch hit anything');
  const fillers = await fillStorage(page);
  await waitForScreen(page, 'title', 5000 * worstFrameMs + startAllowanceMs, 'the title after the game');
  await expectNothingHeld(page, 'the whole game');
  const shot = await expectCanvasIsRunnerPicture(page, seeded, 'the game played by touch');
  const runner = runnerTrace(shot.input, seeded, ['--frames', String(shot.present)]);
  const best = JSON.parse(runner.lines[runner.lines.length - 1]).hiScore;
  if (best !== score) throw new Error(`the runner's best is ${best} after a game with ${score}`);
  console.log(`ok   a whole game by touch, to a new best of ${best}`);

  const note = "Your best score could not be saved: the browser's storage is full.";
  const noteBox = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    return { text: document.getElementById('zo-note').textContent, note: box('zo-note'),
      picture: box(document.getElementById('zo-canvas').hidden ? 'zo-view' : 'zo-canvas') };
  });
  const outside = noteBox.note.height > 0 && (noteBox.note.right <= noteBox.picture.left || noteBox.note.left >= noteBox.picture.right ||
    noteBox.note.bottom <= noteBox.picture.top || noteBox.note.top >= noteBox.picture.bottom);
  if (noteBox.text !== note || !outside) throw new Error(`the note: ${JSON.stringify(noteBox)}`);
  const stored = await storedFiles(page);
  if (stored.dat !== seeded['zo.dat']) throw new Error(`zo.dat became ${JSON.stringify(stored.dat)}`);
  const present = (await last()).present;
  await waitForTrace(page, (p) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).present > p + 30, present, 'the game after the note');
  console.log(`ok   storage full (${fillers} fillers): "${note}" outside the picture; the old copy kept; the game plays on`);
  await context.close();
}

// Fills what is left of localStorage, in halving pieces; how many went in.
function fillStorage(page) {
  return page.evaluate(() => {
    let piece = 'x'.repeat(1 << 21);
    let count = 0;
    while (piece.length > 0) {
      try {
        localStorage.setItem(`filler/${count}`, piece);
        ++count;
      } catch (e) {
        piece = piece.slice(0, piece.length >> 1);
      }
    }
    return count;
  });
}

// A frame's input lines reach the log at the present after their own: two
// presents on, every key the page has taken is in it.
async function logSettled(page) {
  const now = (await lastLine(page)).present;
  await waitForTrace(page, (p) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).present >= p + 2,
    now, 'two presents more');
}

// The key events of a release reach the log within a frame or so (the
// key's down line is in it already).
async function expectNothingHeldSoon(page, what) {
  const deadline = Date.now() + startAllowanceMs;
  while ((await keysHeld(page)).length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  await expectNothingHeld(page, what);
}

// Sound starts on the first touch; a gamepad button hides the touch
// controls and shows the gamepad's help; the next touch brings them back.
// (Headless Chromium has no gamepad: the page is handed one that has its
// first button held, as navigator.getGamepads would report it.)
export async function touchSoundAndGamepad(browser, base) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    isMobile: true, hasTouch: true });
  await context.addInitScript(() => {
    const Made = window.AudioContext;
    window.madeAudio = [];
    window.AudioContext = class extends Made {
      constructor(...args) {
        super(...args);
        window.madeAudio.push(this);
      }
    };
  });
  const page = await context.newPage();
  await page.goto(`${base}/index.html`);
  await waitFor(page, () => document.body.dataset.screen === 'title', null, startAllowanceMs, 'title');
  if (await page.evaluate(() => window.madeAudio.length)) throw new Error('sound started before any touch');
  const touches = new Touches(await context.newCDPSession(page));
  await touches.tap(1, await middleOf(page, 'canvas:not([hidden])'));
  await waitFor(page, () => window.madeAudio.length === 1 && window.madeAudio[0].state === 'running', null,
    startAllowanceMs, 'sound on the first touch');
  await waitFor(page, () => !document.getElementById('zo-touch').hidden, null, startAllowanceMs, 'controls on a touch');
  await page.evaluate(() => {
    const button = (pressed) => ({ pressed, value: pressed ? 1 : 0 });
    const pad = { connected: true, axes: [0, 0], buttons: Array.from({ length: 16 }, (_, i) => button(i === 0)) };
    navigator.getGamepads = () => [pad];
  });
  await waitFor(page, () => document.getElementById('zo-touch').hidden && document.body.dataset.input === 'gamepad',
    null, startAllowanceMs, 'controls hidden by a gamepad button');
  const help = await page.evaluate(() => [...document.querySelectorAll('.zo-help')].filter((e) => e.offsetParent !== null)
    .map((e) => e.textContent.trim().slice(0, 8)));
  if (help.join() !== 'Gamepad:') throw new Error(`with a gamepad the page shows ${JSON.stringify(help)}`);
  await touches.tap(1, await middleOf(page, 'canvas:not([hidden])'));
  await waitFor(page, () => !document.getElementById('zo-touch').hidden, null, startAllowanceMs, 'controls back on a touch');
  console.log('ok   sound starts on the first touch; a gamepad button hides the controls and shows its help; a touch brings them back');
  await context.close();
}
