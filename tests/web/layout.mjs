// Where the page puts things:
//  - with keys, at desktop sizes from 320 x 480 to 2560 x 1440: the key
//    help and, once the program has ended, "The game has ended" are shown in
//    type of at least 14 px, inside the viewport and never over the picture;
//  - on a phone by touch: in portrait the picture fills the width with the
//    buttons close below it; in landscape it fills the height with the
//    buttons beside it; END is small, in a top corner, away from the
//    buttons a thumb holds.
// ZO_WEB_SHOTS=DIR also keeps a screenshot of each, to be looked at.
import fs from 'node:fs';
import path from 'node:path';
import { Touches, middleOf, startAllowanceMs, waitFor } from './common.mjs';

const shotsDir = process.env.ZO_WEB_SHOTS || null;

export async function shoot(page, name) {
  if (!shotsDir) return;
  fs.mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: path.join(shotsDir, `${name}.png`) });
}

const screenIs = (page, name, what) => waitFor(page, (s) => document.body.dataset.screen === s, name, startAllowanceMs, what);

// The boxes of the picture, the help, the message and the touch controls, in CSS pixels.
const boxes = (page) => page.evaluate(() => {
  const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
  const font = (e) => parseFloat(getComputedStyle(e).fontSize);
  const picture = [...document.querySelectorAll('canvas')].find((c) => !c.hidden);
  const controls = {};
  document.querySelectorAll('#zo-touch [data-key]').forEach((e) => {
    const r = rect(e);
    if (r.w > 0) controls[e.classList.contains('zo-end') ? 'End' : e.dataset.key] = r;
  });
  return {
    picture: rect(picture),
    help: { ...rect(document.getElementById('zo-help')), font: font(document.getElementById('zo-help')) },
    message: { ...rect(document.getElementById('zo-message')), font: font(document.getElementById('zo-message')) },
    controls, viewport: { w: innerWidth, h: innerHeight },
  };
});

const overlaps = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const inside = (a, v) => a.x >= 0 && a.y >= 0 && a.x + a.w <= v.w + 0.5 && a.y + a.h <= v.h + 0.5;

function expectShownBeside(box, name, what) {
  const text = box[name];
  if (!(text.h > 0) || text.font < 14 || !inside(text, box.viewport) || overlaps(text, box.picture)) {
    throw new Error(`${what}: the ${name} at ${JSON.stringify(text)}, the picture at ${JSON.stringify(box.picture)}`);
  }
}

async function keysAt(browser, base, [w, h]) {
  const what = `${w} x ${h} with keys`;
  const context = await browser.newContext({ viewport: { width: w, height: h } });
  const page = await context.newPage();
  await page.goto(`${base}/index.html`);
  await screenIs(page, 'title', `${what}: the title`);
  const title = await boxes(page);
  expectShownBeside(title, 'help', what);
  await shoot(page, `keys-${w}x${h}-title`);
  await page.keyboard.press('Escape');  // the title's Escape ends the program
  await waitFor(page, () => document.getElementById('zo-message').dataset.ended === '1', null, startAllowanceMs,
    `${what}: the end`);
  const ended = await boxes(page);
  expectShownBeside(ended, 'help', `${what}, ended`);
  expectShownBeside(ended, 'message', `${what}, ended`);
  await shoot(page, `keys-${w}x${h}-ended`);
  console.log(`ok   ${what}: the picture ${Math.round(title.picture.w)} x ${Math.round(title.picture.h)}, the help in ${title.help.font} px type beside it, and "The game has ended" too`);
  await context.close();
}

// The title and then a game by touch; the boxes of the game.
async function touchAt(browser, base, [w, h]) {
  const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 3, isMobile: true,
    hasTouch: true });
  const page = await context.newPage();
  await page.goto(`${base}/index.html`);
  await screenIs(page, 'title', `${w} x ${h}: the title`);
  const touches = new Touches(await context.newCDPSession(page));
  await touches.tap(1, await middleOf(page, 'canvas:not([hidden])'));
  await waitFor(page, () => !document.getElementById('zo-touch').hidden, null, startAllowanceMs, 'controls on a touch');
  await shoot(page, `touch-${w}x${h}-title`);
  await touches.tap(1, await middleOf(page, '#zo-touch [data-key=Enter]'));
  await screenIs(page, 'game', `${w} x ${h}: a game`);
  const box = await boxes(page);
  await shoot(page, `touch-${w}x${h}-game`);
  await context.close();
  return box;
}

function expectEndAwayFromThumbs(box, what) {
  const { End: end, ArrowLeft: left, Space: fire } = box.controls;
  if (!end || !left || !fire) throw new Error(`${what}: controls ${Object.keys(box.controls)}`);
  const top = end.y + end.h <= Math.min(left.y, fire.y) - 40;
  if (!top || end.h > left.h || overlaps(end, box.picture)) {
    throw new Error(`${what}: END at ${JSON.stringify(end)}, left at ${JSON.stringify(left)}, fire at ${JSON.stringify(fire)}`);
  }
}

export async function layoutAtEverySize(browser, base) {
  for (const size of [[320, 480], [800, 600], [1024, 768], [1280, 800], [1920, 1080], [2560, 1440]]) {
    await keysAt(browser, base, size);
  }
  const portrait = await touchAt(browser, base, [390, 844]);
  const { picture, controls } = portrait;
  const buttonsTop = Math.min(controls.ArrowLeft.y, controls.Space.y);
  if (Math.abs(picture.w - 390) > 0.5 || buttonsTop < picture.y + picture.h || buttonsTop > picture.y + picture.h + 30) {
    throw new Error(`390 x 844: the picture at ${JSON.stringify(picture)}, the buttons' top at ${buttonsTop}`);
  }
  expectEndAwayFromThumbs(portrait, '390 x 844');
  console.log(`ok   390 x 844 by touch: the picture ${picture.w} x ${picture.h} fills the width, the buttons ${Math.round(buttonsTop - picture.y - picture.h)} px below it, END small in a top corner`);
  const landscape = await touchAt(browser, base, [844, 390]);
  if (Math.abs(landscape.picture.h - 390) > 0.5) throw new Error(`844 x 390: the picture at ${JSON.stringify(landscape.picture)}`);
  expectEndAwayFromThumbs(landscape, '844 x 390');
  console.log(`ok   844 x 390 by touch: the picture ${landscape.picture.w} x ${landscape.picture.h} fills the height, END small in a top corner`);
  await touchAt(browser, base, [320, 480]);
}
