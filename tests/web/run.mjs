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
//  - a page whose .wasm cannot be loaded says so.
// Usage: node run.mjs WEB_BUILD_DIR RUNNER_EXECUTABLE
// Waits are bounded generously (a loaded 2-core machine may run the page at
// a fraction of 60 frames per second); no timing is ever compared.
import { chromium } from 'playwright-core';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webDir, runner] = process.argv.slice(2).map((p) => path.resolve(p));
const scriptsDir = path.join(here, 'scripts');
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
// A frame of the page takes at most this long even on a loaded machine, plus a start-up allowance.
const worstFrameMs = 80;
const startAllowanceMs = 60000;

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain' };

// Files a test makes up (name: text), served beside the scripts.
const madeUpFiles = {};

// The build and the scripts in one folder; under /broken/ the same page without its .wasm.
function serve() {
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const broken = name.startsWith('/broken/');
    if (broken) name = name.slice('/broken'.length);
    const base = path.basename(name);
    if (path.dirname(name) === '/' && Object.hasOwn(madeUpFiles, base)) {
      response.writeHead(200, { 'Content-Type': 'text/plain' });
      return response.end(madeUpFiles[base]);
    }
    const file = [path.join(webDir, base), path.join(scriptsDir, base)].find((f) => fs.existsSync(f));
    if (path.dirname(name) !== '/' || !file || (broken && base.endsWith('.wasm'))) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      return response.end('not found');
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(base)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function runRunner(args) {
  const result = spawnSync(runner, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
  if (result.status !== 0) throw new Error(`runner ${args.join(' ')}: status ${result.status} ${result.stderr}`);
  return result;
}

// The runner's trace of a script, with zo.cfg / zo.dat as given (missing when null).
function runnerTrace(scriptText, files = {}, extra = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-'));
  for (const [name, bytes] of Object.entries(files)) {
    if (bytes !== null) fs.writeFileSync(path.join(dir, name), Buffer.from(bytes, 'latin1'));
  }
  fs.writeFileSync(path.join(dir, 'input.txt'), scriptText);
  runRunner(['--dir', dir, '--input', path.join(dir, 'input.txt'), '--trace', path.join(dir, 'trace.jsonl'), ...extra]);
  return { dir, lines: fs.readFileSync(path.join(dir, 'trace.jsonl'), 'utf8').split('\n').filter((l) => l) };
}

// What `zenthopulas-sim --replay FILE` does with a recording or script: its
// trace lines, or its status and standard error.
function runnerReplay(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-'));
  const result = spawnSync(runner, ['--replay', file, '--trace', path.join(dir, 'trace.jsonl')],
    { encoding: 'utf8', maxBuffer: 1 << 30 });
  const trace = path.join(dir, 'trace.jsonl');
  const lines = fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8').split('\n').filter((l) => l) : [];
  return { status: result.status, stderr: result.stderr, lines };
}

const withoutMs = (line) => line.replace(/"ms":\d+,/, '');

function expectSameTrace(pageLines, runnerLines, what) {
  const count = Math.max(pageLines.length, runnerLines.length);
  for (let i = 0; i < count; ++i) {
    const a = pageLines[i] === undefined ? '(none)' : withoutMs(pageLines[i]);
    const b = runnerLines[i] === undefined ? '(none)' : withoutMs(runnerLines[i]);
    if (a !== b) throw new Error(`${what}: trace line ${i + 1} differs\n page:   ${a.slice(0, 600)}\n runner: ${b.slice(0, 600)}`);
  }
}

async function waitFor(page, predicate, arg, timeoutMs, what) {
  try {
    await page.waitForFunction(predicate, arg, { timeout: timeoutMs, polling: 250 });
  } catch (e) {
    const last = await page.evaluate(() => {
      const pre = document.getElementById('zo-trace');
      return (pre.lastChild ? pre.lastChild.textContent : '(no trace)').slice(0, 300) +
        ' | message: ' + document.getElementById('zo-message').textContent;
    });
    throw new Error(`${what}: not within ${timeoutMs} ms; last: ${last}`);
  }
}

const lastTraceLine = () => {
  const pre = document.getElementById('zo-trace');
  return pre.lastChild ? JSON.parse(pre.lastChild.textContent) : null;
};
const traceLines = (page) => page.evaluate(() => document.getElementById('zo-trace').textContent.split('\n').filter((l) => l));

// The last present of a script or recording (its end line's, or its last line's).
function presentsOf(scriptText) {
  const numbers = scriptText.split('\n').map((l) => parseInt(l, 10)).filter((n) => !Number.isNaN(n));
  return Math.max(...numbers);
}

const storedFiles = (page) => page.evaluate(() => ({
  cfg: localStorage.getItem('zenthopulas/zo.cfg'), dat: localStorage.getItem('zenthopulas/zo.dat') }));

// A new page with the player's files in localStorage (zo.cfg, zo.dat; none left out).
async function pageWithStorage(browser, base, storage) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/storage-seed`);
  await page.evaluate((files) => {
    for (const [n, v] of Object.entries(files)) localStorage.setItem('zenthopulas/' + n, v);
  }, storage);
  return { context, page };
}

// The player's files the replays must leave alone: other options and a best
// score that differ from every script's and recording's.
const playerFiles = { 'zo.cfg': '16\r\n1.00000000\r\n2\r\n2\r\n0\r\n1\r\n', 'zo.dat': '77\r\n' };

// ?trace&replay=NAME gives the trace of the runner's --replay NAME; keys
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
  expectSameTrace(await traceLines(page), runner.lines, name);
  const stored = await storedFiles(page);
  if (stored.cfg !== playerFiles['zo.cfg'] || stored.dat !== playerFiles['zo.dat']) {
    throw new Error(`${name}: the replay changed the player's files: ${JSON.stringify(stored)}`);
  }
  console.log(`ok   ${name}: ${runner.lines.length} trace lines equal the runner's replay${pressKeys ? ' (keys pressed meanwhile)' : ''}; the player's files untouched`);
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

// PNG bytes to RGBA pixels, decoded by the browser.
function decodePng(page, png) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height, pixels: Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  }, png.toString('base64'));
}

// The canvas and the trace's last present, taken together between two frames.
function canvasNow(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('zo-canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const pre = document.getElementById('zo-trace');
    return { present: JSON.parse(pre.lastChild.textContent).present, width: canvas.width, height: canvas.height,
      pixels: Array.from(data), input: document.getElementById('zo-input').textContent,
      cssWidth: canvas.getBoundingClientRect().width, viewport: [innerWidth, innerHeight] };
  });
}

async function expectCanvasIsRunnerPicture(page, input, storage, what) {
  const shot = await canvasNow(page);
  const runner = runnerTrace(input, storage, ['--frames', String(shot.present), '--png-at', String(shot.present)]);
  const picture = await decodePng(page, fs.readFileSync(path.join(runner.dir, `frame-${shot.present}.png`)));
  if (picture.width !== shot.width || picture.height !== shot.height) throw new Error(`${what}: picture sizes differ`);
  const lines = (await traceLines(page)).slice(0, shot.present);
  expectSameTrace(lines, runner.lines, what);
  const differing = shot.pixels.findIndex((v, i) => v !== picture.pixels[i]);
  if (differing >= 0) throw new Error(`${what}: canvas differs from the runner's picture at byte ${differing} of present ${shot.present}`);
  console.log(`ok   ${what}: canvas of present ${shot.present} equals the runner's picture; ${lines.length} trace lines equal`);
  return shot;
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
  await waitFor(page, () => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).playerShotY < 150,
    null, startAllowanceMs, 'the shot flies');
  const shot = await expectCanvasIsRunnerPicture(page, await page.evaluate(() => document.getElementById('zo-input').textContent),
    seeded, 'real keys');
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
  for (let i = 0; i < 40 && (await last()).score === 0 && (await last()).screen === 'game'; ++i) {
    const fired = (await last()).shotsFired;
    await page.keyboard.press('Space');
    try {
      await page.waitForFunction((n) => {
        const t = JSON.parse(document.getElementById('zo-trace').lastChild.textContent);
        return t.score > 0 || (t.shotsFired > n && !t.playerShotActive);
      }, fired, { timeout: 5000, polling: 100 });
    } catch (e) { /* the shot was not taken (the base was hit); press again */ }
  }
  const score = (await last()).score;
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
  await expectCanvasIsRunnerPicture(page, '', { 'zo.cfg': stored.cfg, 'zo.dat': stored.dat }, 'after a reload');
  console.log(`ok   the new best ${best} is shown after a reload`);
}

async function missingWasmIsReported(browser, base) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/broken/index.html`);
  await waitFor(page, () => /could not be loaded/.test(document.getElementById('zo-message').textContent), null,
    startAllowanceMs, 'the message for a missing .wasm');
  console.log('ok   a page without its .wasm says the game could not be loaded');
  await context.close();
}

async function main() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs });
  console.log(`Chromium ${browser.version()}, page at ${base}`);
  try {
    for (const name of ['idle-title.txt', 'options-tour.txt', 'whole-game.txt']) {
      await replayMatchesRunner(browser, base, name);
    }
    await replayMatchesRunner(browser, base, 'recorded-game.txt', true);
    await cutRecordingEndsAtItsLastPresent(browser, base);
    await damagedRecordingIsRefused(browser, base);
    await realInput(browser, base);
    await missingWasmIsReported(browser, base);
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => console.log('browser tests passed'), (e) => {
  console.error(`FAILED: ${e.message}`);
  process.exit(1);
});
