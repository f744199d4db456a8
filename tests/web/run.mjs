// The browser build in the system's Chromium (headless, driven by
// playwright-core; nothing downloads a browser), against the page served
// on 127.0.0.1 from a port the system picks:
//  - replays: with ?trace&replay=NAME the page's trace equals the trace of
//    `zenthopulas-sim --replay NAME` in every field but "ms", for input
//    scripts and for recorded-game.txt, a recording made by `zenthopulas
//    --record` in a real window (its zo.cfg/zo.dat in the header, "P:N"
//    stamps); keys pressed meanwhile change nothing, the player's files in
//    localStorage are neither read nor written, and a recording cut short
//    ends after its last present;
//  - a damaged recording: one line on the page naming the file, the line
//    and what is wrong, and nothing else;
//  - real input: key presses start a game, move and fire; the page's trace
//    equals the runner's for the input the page took, and the canvas at a
//    traced present equals the runner's picture of that present; a new best
//    score is kept in localStorage with the runner's bytes and shown after a
//    reload;
//  - F10 offers screenshot.jpg and screenshot.png downloads;
//  - a page whose .wasm cannot be loaded says so;
//  - a whole game on a phone by touch, sound on the first touch, a gamepad
//    button hiding the touch controls (touch.mjs); where the page puts the
//    picture, the help and the touch controls at desktop and phone sizes
//    (layout.mjs); the page's notes, its
//    table form, a recording from its server and ?bench (notes.mjs); the
//    page installs, works offline and updates cleanly (offline.mjs); the
//    table page's "watch" and the page's form against the real score server
//    on SQLite and PostgreSQL (scores.mjs).
// Usage: node run.mjs WEB_BUILD_DIR RUNNER_EXECUTABLE
// Waits are bounded generously (a loaded 2-core machine may run the page at
// a fraction of 60 frames per second); no timing is ever compared.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  chromiumArgs, expectCanvasIsRunnerPicture, expectSameTrace, lastTraceLine, madeUpFiles, pageWithStorage,
  playerFiles, presentsOf, runnerReplay, runnerTrace, scriptsDir, serve, shootUntilScore,
  startAllowanceMs, storedFiles, traceLines, waitFor, worstFrameMs,
} from './common.mjs';
import { layoutAtEverySize } from './layout.mjs';
import { installsAndWorksOffline } from './offline.mjs';
import { pageNotes } from './notes.mjs';
import { realScoreServer } from './scores.mjs';
import { touchPlaysAWholeGame, touchSoundAndGamepad } from './touch.mjs';

// ?trace&replay=NAME gives the trace of the runner's --replay NAME from the
// start of its last completed game (the part a watcher is shown); keys
// pressed during the replay change nothing; localStorage stays as it was.
// A made-up recording (madeUpFiles) is read from `file`.
async function replayMatchesRunner(browser, base, name, pressKeys = false, file = path.join(scriptsDir, name)) {
  const scriptText = fs.readFileSync(file, 'utf8');
  const { context, page } = await pageWithStorage(browser, base, playerFiles);
  await page.goto(`${base}/index.html?trace&replay=${name}`);
  if (pressKeys) {
    await waitFor(page, () => document.getElementById('zo-trace').childNodes.length >= 10, null, startAllowanceMs,
      `${name} starts`);
    for (const key of ['Space', 'ArrowDown', 'Escape', 'ArrowLeft', 'Enter']) await page.keyboard.press(key);
  }
  // The program ends by itself (an exit line), or after the recording's last present.
  await waitFor(page, () => document.getElementById('zo-message').dataset.ended === '1', null,
    presentsOf(scriptText) * worstFrameMs + startAllowanceMs, name);
  const runner = runnerReplay(file);
  if (runner.status !== 0) throw new Error(`runner --replay ${name}: status ${runner.status} ${runner.stderr}`);
  expectSameTrace(await traceLines(page), runner.shown, name);
  const stored = await storedFiles(page);
  if (stored.cfg !== playerFiles['zo.cfg'] || stored.dat !== playerFiles['zo.dat']) {
    throw new Error(`${name}: the replay changed the player's files: ${JSON.stringify(stored)}`);
  }
  const from = runner.start > 1 ? ` from its game's first present, ${runner.start}` : '';
  console.log(`ok   ${name}: ${runner.shown.length} trace lines equal the runner's replay${from}${pressKeys ? ' (keys pressed meanwhile)' : ''}; the player's files untouched`);
  await context.close();
  return runner;
}

// The recording cut short at present 700 (the game still running): the
// page's replay ends after that present, without an exit line, as the runner's.
async function cutRecordingEndsAtItsLastPresent(browser, base) {
  const lines = fs.readFileSync(path.join(scriptsDir, 'recorded-game.txt'), 'utf8').split('\n');
  const cut = lines.filter((l) => !/^\d/.test(l) || parseInt(l, 10) <= 700);
  cut.push('700 end', '');
  madeUpFiles['cut-short.txt'] = cut.join('\n');
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-')), 'cut-short.txt');
  fs.writeFileSync(file, madeUpFiles['cut-short.txt']);
  const runner = await replayMatchesRunner(browser, base, 'cut-short.txt', false, file);
  const last = JSON.parse(runner.lines[runner.lines.length - 1]);
  if (runner.lines.length !== 700 || last.present !== 700 || last.screen !== 'game') {
    throw new Error(`the cut recording's replay ended at ${runner.lines[runner.lines.length - 1].slice(0, 80)}`);
  }
}

// A recording damaged at one line: the page shows the runner's complaint
// about it as one line, and nothing runs.
async function damagedRecordingIsRefused(browser, base) {
  const good = fs.readFileSync(path.join(scriptsDir, 'recorded-game.txt'), 'utf8').split('\n');
  const events = good.findIndex((l) => /^\d+:\d+ /.test(l));
  const bad = [...good.slice(0, events + 2), '3:1 down space', ...good.slice(events + 2)].join('\n');
  madeUpFiles['damaged.txt'] = bad;
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-')), 'damaged.txt');
  fs.writeFileSync(file, bad);
  const runner = runnerReplay(file);
  const problem = runner.stderr.trim().replace(`zenthopulas-sim: ${file} `, '');
  if (runner.status !== 2 || !/^line \d+: /.test(problem)) throw new Error(`the runner took the damaged recording: ${runner.stderr}`);
  const { context, page } = await pageWithStorage(browser, base, playerFiles);
  await page.goto(`${base}/index.html?trace&replay=damaged.txt`);
  const expected = `The recording cannot be played: damaged.txt ${problem}`;
  await waitFor(page, (text) => document.getElementById('zo-message').textContent === text, expected,
    startAllowanceMs, 'the message for a damaged recording');
  const traced = await page.evaluate(() => document.getElementById('zo-trace').textContent);
  const stored = await storedFiles(page);
  if (traced !== '' || stored.cfg !== playerFiles['zo.cfg'] || stored.dat !== playerFiles['zo.dat']) {
    throw new Error(`a damaged recording still ran: trace ${JSON.stringify(traced.slice(0, 200))}, files ${JSON.stringify(stored)}`);
  }
  console.log(`ok   a damaged recording: "${expected}" and nothing else`);
  await context.close();
}

async function realInput(browser, base) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  // A best score of 0, which any hit beats.
  const seeded = { 'zo.dat': '0\r\n' };
  await page.goto(`${base}/storage-seed`);
  await page.evaluate((dat) => localStorage.setItem('zenthopulas/zo.dat', dat), seeded['zo.dat']);
  await page.goto(`${base}/index.html?trace`);
  await waitFor(page, () => document.getElementById('zo-trace').childNodes.length >= 20, null, startAllowanceMs, 'title');
  await page.keyboard.press('Space');  // START GAME
  await waitFor(page, () => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).screen === 'game',
    null, startAllowanceMs, 'a game starts');
  const startX = (await page.evaluate(lastTraceLine)).baseX;
  await page.keyboard.down('ArrowLeft');
  await waitFor(page, (x) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).baseX < x - 20,
    startX, startAllowanceMs, 'the base moves left');
  await page.keyboard.up('ArrowLeft');
  await page.keyboard.press('Space');
  // (No shot has y 0: the shot must be in flight.)
  await waitFor(page, () => {
    const t = JSON.parse(document.getElementById('zo-trace').lastChild.textContent);
    return t.playerShotActive && t.playerShotY < 150;
  }, null, startAllowanceMs, 'the shot flies');
  const shot = await expectCanvasIsRunnerPicture(page, seeded, 'real keys');
  // Full screen (the default): the largest whole enlargement that fits the viewport.
  const scale = Math.floor(Math.min(shot.viewport[0] / 320, shot.viewport[1] / 240));
  if (shot.cssWidth !== 320 * scale) throw new Error(`full screen shows ${shot.cssWidth} px wide, not ${320 * scale}`);
  console.log(`ok   full screen: the picture enlarged ${scale} times`);

  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  await page.keyboard.press('F10');
  await waitFor(page, () => true, null, 1000, 'tick');
  const deadline = Date.now() + startAllowanceMs;
  while (downloads.length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
  const names = downloads.map((d) => d.suggestedFilename()).join(',');
  if (names !== 'screenshot.jpg,screenshot.png') throw new Error(`F10 offered ${names || 'nothing'}`);
  const heads = await Promise.all(downloads.map(async (d) => fs.readFileSync(await d.path()).subarray(0, 4).toString('hex')));
  if (heads[0] !== 'ffd8ffe0' && !heads[0].startsWith('ffd8ff')) throw new Error(`screenshot.jpg is no JPEG: ${heads[0]}`);
  if (heads[1] !== '89504e47') throw new Error(`screenshot.png is no PNG: ${heads[1]}`);
  console.log('ok   F10 offers screenshot.jpg and screenshot.png');
  await bestScoreSurvivesReload(page, base, seeded);
  await context.close();
}

// Continues the live game of realInput: shots until one hits, then Escape;
// the game ends and the new best is kept in localStorage, byte for byte as
// the runner given the same input writes zo.dat, and shown after a reload.
async function bestScoreSurvivesReload(page, base, seeded) {
  const last = () => page.evaluate(lastTraceLine);
  const score = await shootUntilScore(page, () => page.keyboard.press('Space'));
  if (score === 0) throw new Error('no shot of the live game hit anything');
  await page.keyboard.press('Escape');  // ends the game: GAME OVER, then the title
  await waitFor(page, () => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).screen === 'title',
    null, startAllowanceMs, 'the title after the game');
  const present = (await last()).present;
  const stored = await storedFiles(page);
  const input = await page.evaluate(() => document.getElementById('zo-input').textContent);
  const runner = runnerTrace(input, seeded, ['--frames', String(present)]);
  expectSameTrace((await traceLines(page)).slice(0, present), runner.lines, 'the live game');
  const best = JSON.parse(runner.lines[runner.lines.length - 1]).hiScore;
  if (stored.dat !== `${best}\r\n` || best !== score) throw new Error(`localStorage holds ${JSON.stringify(stored.dat)} after a score of ${score}`);
  const runnerFiles = fs.readdirSync(runner.dir);
  for (const [name, key] of [['zo.cfg', 'cfg'], ['zo.dat', 'dat']]) {
    const bytes = runnerFiles.includes(name) ? fs.readFileSync(path.join(runner.dir, name), 'latin1') : null;
    if (bytes !== stored[key]) throw new Error(`${name}: the page keeps ${JSON.stringify(stored[key])}, the runner wrote ${JSON.stringify(bytes)}`);
  }
  console.log(`ok   the live game: ${present} trace lines equal the runner's; zo.cfg and zo.dat in localStorage hold the runner's bytes (best ${best})`);
  await page.goto(`${base}/index.html?trace`);
  await waitFor(page, () => document.getElementById('zo-trace').childNodes.length >= 10, null, startAllowanceMs, 'reloaded title');
  const first = await page.evaluate(() => JSON.parse(document.getElementById('zo-trace').firstChild.textContent));
  if (first.hiScore !== best) throw new Error(`after a reload the title shows a best of ${first.hiScore}, not ${best}`);
  await expectCanvasIsRunnerPicture(page, { 'zo.cfg': stored.cfg, 'zo.dat': stored.dat }, 'after a reload');
  console.log(`ok   the new best ${best} is shown after a reload`);
}

// Every member of ZoPage that the game's EM_JS calls name is there once the
// page's scripts have run (the page is split into files, each adding its part).
async function expectPageHoldsTheContract(page) {
  const source = fs.readFileSync(new URL('../../src/platform/web/web_page.cpp', import.meta.url), 'utf8');
  const named = [...new Set([...source.matchAll(/ZoPage\.(\w+)/g)].map((m) => m[1]))];
  const missing = await page.evaluate((names) => names.filter((n) => !(n in ZoPage)), named);
  if (named.length === 0 || missing.length) throw new Error(`the page lacks ZoPage.${missing.join(', ZoPage.')}`);
  console.log(`ok   the page holds all ${named.length} members of ZoPage that the game calls`);
}

async function missingWasmIsReported(browser, base) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/broken/index.html`);
  await waitFor(page, () => /could not be loaded/.test(document.getElementById('zo-message').textContent), null,
    startAllowanceMs, 'the message for a missing .wasm');
  console.log('ok   a page without its .wasm says the game could not be loaded');
  await expectPageHoldsTheContract(page);
  await context.close();
}

// The scenarios ZO_WEB_ONLY asks for: all of them when it is unset, the one
// of that name, or those whose name holds it; none at all is an error that
// lists the names, so that a mistyped name never passes as a run.
function chosenScenarios(scenarios, only) {
  if (!only) return scenarios;
  const exact = scenarios.filter(([name]) => name === only);
  const chosen = exact.length ? exact : scenarios.filter(([name]) => name.includes(only));
  if (chosen.length === 0) {
    throw new Error(`no browser scenario is called "${only}"; the scenarios: ${scenarios.map(([name]) => name).join(', ')}`);
  }
  return chosen;
}

async function main() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs });
  console.log(`Chromium ${browser.version()}, page at ${base}`);
  // ZO_WEB_ONLY=NAME runs the scenario of that name alone; a WORD that is
  // no whole name runs every scenario whose name holds it.
  const scenarios = [
    ['replays', async () => {
      for (const name of ['idle-title.txt', 'options-tour.txt', 'whole-game.txt']) {
        await replayMatchesRunner(browser, base, name);
      }
      await replayMatchesRunner(browser, base, 'recorded-game.txt', true);
      await cutRecordingEndsAtItsLastPresent(browser, base);
      await damagedRecordingIsRefused(browser, base);
    }],
    ['real-input', () => realInput(browser, base)],
    ['missing-wasm', () => missingWasmIsReported(browser, base)],
    ['touch-game', () => touchPlaysAWholeGame(browser, base)],
    ['touch-sound', () => touchSoundAndGamepad(browser, base)],
    ['notes', () => pageNotes(browser, base)],
    ['layout', () => layoutAtEverySize(browser, base)],
    ['offline', () => installsAndWorksOffline()],
    ['scores', () => realScoreServer(browser)],
  ];
  try {
    for (const [name, run] of chosenScenarios(scenarios, process.env.ZO_WEB_ONLY)) {
      console.log(`== ${name}`);
      await run();
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => console.log('browser tests passed'), (e) => {
  console.error(`FAILED: ${e.message}`);
  process.exit(1);
});
