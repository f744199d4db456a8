// What the browser tests share: the page's server, the runner, waits on
// the page's trace, the player's files, the canvas against the runner's
// pictures, touches sent as the DevTools protocol sends them, and shots
// fired until one hits.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webDir, runner] = process.argv.slice(2).map((p) => path.resolve(p));
export { webDir, runner };
export const scriptsDir = path.join(here, 'scripts');
export const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
// A frame of the page takes at most this long even on a loaded machine, plus a start-up allowance.
export const worstFrameMs = 80;
export const startAllowanceMs = 60000;

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.gz': 'application/gzip' };

// Files a test makes up (name: text), served beside the scripts.
export const madeUpFiles = {};

// What a server serves, which a test may change while it runs: the build's
// folder; `api`, a handler of /api/ requests (none: 404, as a plain file
// server answers); `down`, every request's connection dropped (the network off).
export function site(folder = webDir) {
  return { webDir: folder, api: null, down: false, apiRequests: 0 };
}

// The build and the scripts in one folder; under /broken/ the same page without its .wasm.
export function serve(where = site()) {
  const server = http.createServer((request, response) => {
    if (where.down) return request.socket.destroy();
    const url = new URL(request.url, 'http://x');
    if (url.pathname.startsWith('/api/')) {
      ++where.apiRequests;
      if (where.api) return where.api(request, response, url);
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      return response.end('not found');
    }
    let name = decodeURIComponent(url.pathname);
    if (name === '/') name = '/index.html';
    const broken = name.startsWith('/broken/');
    if (broken) name = name.slice('/broken'.length);
    const base = path.basename(name);
    if (path.dirname(name) === '/' && Object.hasOwn(madeUpFiles, base)) {
      response.writeHead(200, { 'Content-Type': 'text/plain' });
      return response.end(madeUpFiles[base]);
    }
    const file = [path.join(where.webDir, base), path.join(scriptsDir, base)].find((f) => fs.existsSync(f));
    if (path.dirname(name) !== '/' || !file || (broken && base.endsWith('.wasm'))) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      return response.end('not found');
    }
    // A server with a score API marks the page's files as the score server does.
    const marked = where.api ? { 'Score-Table': '/table' } : {};
    response.writeHead(200, { 'Content-Type': types[path.extname(base)] || 'application/octet-stream', ...marked });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function runRunner(args) {
  const result = spawnSync(runner, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
  if (result.status !== 0) throw new Error(`runner ${args.join(' ')}: status ${result.status} ${result.stderr}`);
  return result;
}

// The runner's trace of a script, with zo.cfg / zo.dat as given (missing when null).
export function runnerTrace(scriptText, files = {}, extra = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-'));
  for (const [name, bytes] of Object.entries(files)) {
    if (bytes !== null) fs.writeFileSync(path.join(dir, name), Buffer.from(bytes, 'latin1'));
  }
  fs.writeFileSync(path.join(dir, 'input.txt'), scriptText);
  runRunner(['--dir', dir, '--input', path.join(dir, 'input.txt'), '--trace', path.join(dir, 'trace.jsonl'), ...extra]);
  return { dir, lines: fs.readFileSync(path.join(dir, 'trace.jsonl'), 'utf8').split('\n').filter((l) => l) };
}

// What `zenthopulas-sim --replay FILE` does with a recording or script: its
// trace lines, or its status and standard error; and the part a watcher is
// shown: the lines from the start of its last completed game on (all of
// them when it completes none), that game's first present and its summary.
export function runnerReplay(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-'));
  const result = spawnSync(runner, ['--replay', file, '--trace', path.join(dir, 'trace.jsonl'), '--summary'],
    { encoding: 'utf8', maxBuffer: 1 << 30 });
  const trace = path.join(dir, 'trace.jsonl');
  const lines = fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8').split('\n').filter((l) => l) : [];
  const games = result.status === 0 ? result.stdout.split('\n').filter((l) => l).map((l) => JSON.parse(l)) : [];
  const game = games.length > 0 ? games[games.length - 1] : null;
  const start = game ? game.start : 1;
  return { status: result.status, stderr: result.stderr, lines, game, start, shown: lines.slice(start - 1) };
}

const withoutMs = (line) => line.replace(/"ms":\d+,/, '');

export function expectSameTrace(pageLines, runnerLines, what) {
  const count = Math.max(pageLines.length, runnerLines.length);
  for (let i = 0; i < count; ++i) {
    const a = pageLines[i] === undefined ? '(none)' : withoutMs(pageLines[i]);
    const b = runnerLines[i] === undefined ? '(none)' : withoutMs(runnerLines[i]);
    if (a !== b) throw new Error(`${what}: trace line ${i + 1} differs\n page:   ${a.slice(0, 600)}\n runner: ${b.slice(0, 600)}`);
  }
}

// Polled with page.evaluate, which the page's Content-Security-Policy
// allows (waitForFunction's polling evaluates a string, which it forbids).
export async function waitFor(page, predicate, arg, timeoutMs, what) {
  try {
    const deadline = Date.now() + timeoutMs;
    while (!(await page.evaluate(predicate, arg))) {
      if (Date.now() > deadline) throw new Error('timed out');
      await new Promise((r) => setTimeout(r, 250));
    }
  } catch (e) {
    // (Another page, such as the table's, has none of the game page's parts.)
    const last = await page.evaluate(() => {
      const pre = document.getElementById('zo-trace');
      const input = (document.getElementById('zo-input')?.textContent ?? '').split('\n').filter((l) => l).slice(-6);
      return (pre?.lastChild ? pre.lastChild.textContent : '(no trace)').slice(0, 300) +
        ' | message: ' + document.getElementById('zo-message')?.textContent + ' | input: ' + input.join('; ');
    });
    throw new Error(`${what}: not within ${timeoutMs} ms (${e.message.split("\n")[0]}); last: ${last}`);
  }
}

export const lastTraceLine = () => {
  const pre = document.getElementById('zo-trace');
  return pre.lastChild ? JSON.parse(pre.lastChild.textContent) : null;
};
export const traceLines = (page) => page.evaluate(() => document.getElementById('zo-trace').textContent.split('\n').filter((l) => l));

// The last present of a script or recording (its end line's, or its last line's).
export function presentsOf(scriptText) {
  const numbers = scriptText.split('\n').map((l) => parseInt(l, 10)).filter((n) => !Number.isNaN(n));
  return Math.max(...numbers);
}

export const storedFiles = (page) => page.evaluate(() => ({
  cfg: localStorage.getItem('zenthopulas/zo.cfg'), dat: localStorage.getItem('zenthopulas/zo.dat') }));

// A new page with the player's files in localStorage (zo.cfg, zo.dat; none left out).
export async function pageWithStorage(browser, base, storage) {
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
export const playerFiles = { 'zo.cfg': '16\r\n1.00000000\r\n2\r\n2\r\n0\r\n1\r\n', 'zo.dat': '77\r\n' };

// PNG bytes to RGBA pixels, decoded by the browser.
export function decodePng(page, png) {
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
export function canvasNow(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('zo-canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const pre = document.getElementById('zo-trace');
    return { present: JSON.parse(pre.lastChild.textContent).present, width: canvas.width, height: canvas.height,
      pixels: Array.from(data), input: document.getElementById('zo-input').textContent,
      cssWidth: canvas.getBoundingClientRect().width, viewport: [innerWidth, innerHeight] };
  });
}

// The input is the page's log read with the canvas: its lines are written at
// the present after their own, so a log read earlier could miss a key taken
// in between, and one read later could hold keys for presents past the picture's.
export async function expectCanvasIsRunnerPicture(page, storage, what) {
  const shot = await canvasNow(page);
  const runner = runnerTrace(shot.input, storage, ['--frames', String(shot.present), '--png-at', String(shot.present)]);
  const picture = await decodePng(page, fs.readFileSync(path.join(runner.dir, `frame-${shot.present}.png`)));
  if (picture.width !== shot.width || picture.height !== shot.height) throw new Error(`${what}: picture sizes differ`);
  const lines = (await traceLines(page)).slice(0, shot.present);
  expectSameTrace(lines, runner.lines, what);
  const differing = shot.pixels.findIndex((v, i) => v !== picture.pixels[i]);
  if (differing >= 0) throw new Error(`${what}: canvas differs from the runner's picture at byte ${differing} of present ${shot.present}`);
  console.log(`ok   ${what}: canvas of present ${shot.present} equals the runner's picture; ${lines.length} trace lines equal`);
  return shot;
}


// Each until a condition holds, the page's trace's last line.
export const lastLine = (page) => page.evaluate(lastTraceLine);
export const waitForScreen = (page, screen, timeoutMs, what) =>
  waitFor(page, (s) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).screen === s, screen,
    timeoutMs, what);

// `fire` (a key press or a touch) until the game's score leaves 0 or the game ends.
export async function shootUntilScore(page, fire) {
  for (let i = 0; i < 40 && (await lastLine(page)).score === 0 && (await lastLine(page)).screen === 'game'; ++i) {
    const fired = (await lastLine(page)).shotsFired;
    await fire();
    try {
      await page.waitForFunction((n) => {
        const t = JSON.parse(document.getElementById('zo-trace').lastChild.textContent);
        return t.score > 0 || (t.shotsFired > n && !t.playerShotActive);
      }, fired, { timeout: 5000, polling: 100 });
    } catch (e) { /* the shot was not taken (the base was hit); again */ }
  }
  return (await lastLine(page)).score;
}

// Touches through the DevTools protocol (Input.dispatchTouchEvent): a
// start or a move carries every finger on the screen, as a touch screen
// reports them; an end, the finger lifted (Chromium lifts those it names);
// a cancel, none (all are cancelled).
export class Touches {
  constructor(cdp) {
    this.cdp = cdp;
    this.points = new Map();
  }

  send(type, points = [...this.points.values()]) {
    return this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  }

  down(id, [x, y]) {
    this.points.set(id, { x, y, id });
    return this.send('touchStart');
  }

  move(id, [x, y]) {
    this.points.set(id, { x, y, id });
    return this.send('touchMove');
  }

  up(id) {
    const point = this.points.get(id);
    this.points.delete(id);
    return this.send('touchEnd', [point]);
  }

  cancel() {
    this.points.clear();
    return this.send('touchCancel', []);
  }

  async tap(id, at) {
    await this.down(id, at);
    await this.up(id);
  }
}

// The middle of the element `selector` finds, in CSS pixels of the viewport.
export async function middleOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  if (!box) throw new Error(`${selector} is not shown`);
  return [box.x + box.width / 2, box.y + box.height / 2];
}
