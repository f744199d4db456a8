// The page and the table against the real score server (zenthopulas-scores
// serve --web, beside the runner), once on SQLite and once on PostgreSQL:
//  - a verified entry is on the table page; its "watch" link plays the
//    entry's recording in the game page (which says so, with a way back to
//    the table) to its end, where the canvas is the
//    runner's picture of its last present, and the same page with ?trace
//    gives the runner's trace of that recording;
//  - the table page's form sends a chosen recording file, which is verified
//    and linked, and a dropped file that is not a recording, which is
//    rejected with its reason;
//  - a game played with keys in the page is kept, the page's form sends it,
//    and the entry reaches "verified" with the score the game reached, which
//    the runner's --summary of the page's kept recording confirms;
//  - on SQLite, a whole game on a phone by touch only: played, ended with
//    END, sent with the form, and its entry opened from the answer's link.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  Touches, decodePng, expectSameTrace, middleOf, runner, runnerReplay, runRunner, scriptsDir, startAllowanceMs,
  traceLines, waitFor, webDir, worstFrameMs,
} from './common.mjs';
import { shoot } from './layout.mjs';

const scoresProgram = path.join(path.dirname(runner), 'zenthopulas-scores');
const pgBin = '/usr/lib/postgresql/15/bin';
// A verdict takes one replay; a loaded 2-core machine may queue it behind others.
const verdictMs = 180000;

// As root, PostgreSQL runs as nobody.
const asPostgresUser = (args) => (process.getuid() === 0 ? ['runuser', '-u', 'nobody', '--', ...args] : args);

function run(args) {
  const result = spawnSync(args[0], args.slice(1), { encoding: 'utf8', timeout: 180000 });
  if (result.status !== 0) throw new Error(`${args.join(' ')}: status ${result.status} ${result.stderr}`);
  return result.stdout;
}

// A PostgreSQL of its own in a temporary folder, on a socket there only.
function startPostgres() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-pg-'));
  if (process.getuid() === 0) run(['chown', 'nobody:nogroup', root]);
  run(asPostgresUser([`${pgBin}/initdb`, '-D', `${root}/data`, '-A', 'trust', '-U', 'zo', '-E', 'UTF8', '--locale=C',
    '--no-sync']));
  run(asPostgresUser([`${pgBin}/pg_ctl`, '-D', `${root}/data`, '-l', `${root}/log`, '-w', '-t', '120', '-o',
    `-k ${root} -c listen_addresses='' -c fsync=off`, 'start']));
  return {
    url: `postgresql://zo@/postgres?host=${root}`,
    stop() {
      const stop = asPostgresUser([`${pgBin}/pg_ctl`, '-D', `${root}/data`, '-m', 'fast', '-w', '-t', '120', 'stop']);
      spawnSync(stop[0], stop.slice(1));
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

// `zenthopulas-scores serve` on a port the system picks, serving the page's
// build; resolves once it says where it listens.
function startScores(db, folder) {
  const child = spawn(scoresProgram, ['serve', '--listen', '127.0.0.1:0', '--db', db, '--web', webDir,
    '--temp', folder, '--submit-rate', '0', '--read-rate', '0', '--max-queued', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the score server did not start: ${errors}`)), startAllowanceMs);
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const listening = /^listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (!listening) return;
      clearTimeout(timer);
      resolve({
        base: listening[1],
        stop: () => new Promise((done) => { child.once('exit', done); child.kill('SIGTERM'); }),
      });
    });
    child.once('exit', (status) => reject(new Error(`the score server ended (${status}): ${errors}`)));
  });
}

async function getJson(url) {
  const response = await fetch(url, { cache: 'no-store' });
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return response.json();
}

async function verdict(base, id) {
  const deadline = Date.now() + verdictMs;
  for (;;) {
    const entry = await getJson(`${base}/api/runs/${id}`);
    if (entry.state !== 'queued') return entry;
    if (Date.now() > deadline) throw new Error(`run ${id} is still queued after ${verdictMs} ms`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

// The last completed game of a recording, as the runner's --summary tells it.
function runnerSummary(text) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-')), 'kept.txt');
  fs.writeFileSync(file, text, 'latin1');
  const games = runRunner(['--replay', file, '--summary']).stdout.split('\n').filter((l) => l).map((l) => JSON.parse(l));
  return { file, game: games[games.length - 1] };
}

// A long session before its game: ten minutes on the options screen (its
// demonstration drawing from the random generator), then the title and the
// sweeps and shots of whole-game.txt until the game is over (Escape ends it
// if it is still on), and Escape on the title.
export function longSessionScript(idle) {
  const game = fs.readFileSync(path.join(scriptsDir, 'whole-game.txt'), 'utf8').split('\n')
    .filter((l) => /^\d/.test(l) && !/escape/.test(l))
    .map((l) => l.replace(/^\d+/, (n) => String(Number(n) + idle + 20)));
  return ['1 tap down', '2 tap space', `${idle} tap escape`, `${idle + 10} tap up`, ...game,
    `${idle + 4000} tap escape`, `${idle + 4700} tap escape`, ''].join('\n');
}

// A runner recording of a long session with its game at the end, sent and
// verified; on the table page; its "watch" link shows that game from its
// first present (the session before it run ahead unseen), says whose game it
// is, and plays it to the runner's last picture; with ?trace the page's
// trace is the runner's from the game's first present on.
async function watchFromTheTable(browser, base, what) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-'));
  const file = path.join(dir, 'long-session.txt');
  fs.writeFileSync(path.join(dir, 'script.txt'), longSessionScript(36000));
  runRunner(['--dir', dir, '--input', path.join(dir, 'script.txt'), '--record', file, '--frames', '50000']);
  const recording = fs.readFileSync(file);
  const posted = await fetch(`${base}/api/runs?initials=W%3Cb`, { method: 'POST', body: recording });
  if (posted.status !== 400) throw new Error(`initials with markup: ${posted.status}`);
  const sent = await fetch(`${base}/api/runs?initials=WAT`, { method: 'POST', body: recording });
  const { id } = await sent.json();
  const entry = await verdict(base, id);
  const runner = runnerReplay(file);
  const expected = runner.game;
  if (entry.state !== 'verified' || !expected || entry.score !== expected.score || expected.start < 36000) {
    throw new Error(`${what}: the runner's recording got ${JSON.stringify(entry)}, the runner says ${JSON.stringify(expected)}`);
  }

  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(`${base}/table`);
  const row = page.locator(`tr[data-run-id="${id}"]`);
  await row.waitFor({ timeout: startAllowanceMs });
  const cells = await row.locator('td').allTextContents();
  if (cells[1] !== 'WAT' || cells[2] !== String(entry.score)) throw new Error(`${what}: the table shows ${cells}`);
  const clicked = Date.now();
  await row.getByText('watch').click();
  // The link says where the game starts, as the server's verdict found it.
  const watchUrl = `${base}/index.html?replay=/api/runs/${id}/recording&start=${expected.start}`;
  await page.waitForURL(watchUrl, { timeout: startAllowanceMs });
  // The game, from its first present, comes on screen once the session
  // before it has run ahead (the figure is shown, not judged).
  await waitFor(page, () => document.body.dataset.screen === 'game', null, startAllowanceMs, `${what}: the watched game shows`);
  const promptly = Date.now() - clicked;
  const sayWhose = `Replay of WAT's game: score ${entry.score}, wave ${entry.wave}.`;
  await waitFor(page, (t) => document.querySelector('#zo-replay span').textContent === t, sayWhose, startAllowanceMs,
    `${what}: the replay note`);
  const note = await page.evaluate(() => {
    const p = document.getElementById('zo-replay');
    const help = document.getElementById('zo-help');
    return { shown: !p.hidden && p.getBoundingClientRect().height > 0, back: p.querySelector('a:not([hidden])')?.getAttribute('href'),
      help: help.getBoundingClientRect().height > 0, touch: !document.getElementById('zo-touch').hidden };
  });
  if (!note.shown || note.back !== '/table' || note.help || note.touch) {
    throw new Error(`${what}: the watched game says ${JSON.stringify(note)}`);
  }
  const runnerLines = runner.shown;
  const last = runnerLines.map((l) => JSON.parse(l).present).filter((p) => p !== undefined).pop();
  await waitFor(page, () => document.getElementById('zo-message').dataset.ended === '1', null,
    (last - runner.start) * worstFrameMs + startAllowanceMs, `${what}: the watched game ends`);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('zo-canvas');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  const pictureDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-'));
  runRunner(['--replay', file, '--png-at', String(last), '--png-dir', pictureDir]);
  const picture = await decodePng(page, fs.readFileSync(path.join(pictureDir, `frame-${last}.png`)));
  if (canvas.findIndex((v, i) => v !== picture.pixels[i]) >= 0) {
    throw new Error(`${what}: the watched game's last picture differs from the runner's present ${last}`);
  }
  // The same with ?trace: the runner's trace from the game's first present;
  // a start that is not a game's is found out, and the game searched for.
  for (const start of [expected.start, expected.start + 1, expected.start - 600]) {
    await page.goto(`${base}/index.html?replay=/api/runs/${id}/recording&start=${start}&trace`);
    await waitFor(page, () => document.getElementById('zo-message').dataset.ended === '1', null,
      (last - runner.start) * worstFrameMs + startAllowanceMs, `${what}: the traced replay from ${start} ends`);
    const lines = await traceLines(page);
    if (JSON.parse(lines[0]).present !== expected.start) {
      throw new Error(`${what}: with start=${start} the page shows present ${JSON.parse(lines[0]).present} first`);
    }
    expectSameTrace(lines, runnerLines, `${what}: watch from ${start}`);
  }
  console.log(`ok   ${what}: entry ${id} (score ${entry.score}) is on the table page; "watch" shows its game, which starts at present ${runner.start} of the recording, ${promptly} ms after the click, says "${sayWhose}", plays it to the runner's last picture, and its ${runnerLines.length} trace lines equal the runner's from that present on, also when the link's start is wrong`);
  await context.close();
}

// The picture's x of the base's left edge (its cyan in the row through the
// base), or -1; the backdrop is off, so nothing else is that colour there.
const baseLeft = (page) => page.evaluate(() => {
  const c = document.getElementById('zo-canvas');
  const row = c.getContext('2d').getImageData(0, 219, c.width, 1).data;
  for (let x = 0; x < c.width; ++x) {
    if (row[4 * x] < 100 && row[4 * x + 1] > 150 && row[4 * x + 2] > 150) return x;
  }
  return -1;
});

const screenIs = (page, name, timeoutMs, what) =>
  waitFor(page, (s) => document.body.dataset.screen === s, name, timeoutMs, what);

// One game with keys: to the gap between the second and third bunkers,
// shots at the formation, then Escape. Resolves with the kept game's
// { score, wave } once the title is back.
async function playOneGame(page, what) {
  await page.keyboard.press('Space');  // START GAME
  await screenIs(page, 'game', startAllowanceMs, `${what}: a game starts`);
  await page.keyboard.down('ArrowRight');
  const deadline = Date.now() + startAllowanceMs;
  while ((await baseLeft(page)) < 145 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
  await page.keyboard.up('ArrowRight');
  for (let i = 0; i < 8; ++i) {
    await page.keyboard.press('Space');
    await new Promise((r) => setTimeout(r, 1200));
  }
  await page.keyboard.press('Escape');
  await screenIs(page, 'title', 1000 * worstFrameMs + startAllowanceMs, `${what}: the title after the game`);
  await waitFor(page, (n) => window.keptGames.length > n, 0, startAllowanceMs, `${what}: the game kept`);
  return page.evaluate(() => window.keptGames.shift());
}

// The game page with a new player's settings (a window, no backdrop, four
// bunkers; `fullScreen`: in full screen), its kept games gathered in
// window.keptGames; resolves on the title.
async function openGameForKeeping(page, base, what, fullScreen = false) {
  await page.goto(`${base}/table`);
  const settings = `${fullScreen ? 16 : 0}\r\n1.00000000\r\n1\r\n0\r\n1\r\n4\r\n`;
  await page.evaluate((cfg) => localStorage.setItem('zenthopulas/zo.cfg', cfg), settings);
  await page.goto(`${base}/index.html`);
  await page.evaluate(() => {
    window.keptGames = [];
    window.addEventListener('zo-game-kept', (e) => window.keptGames.push(e.detail));
  });
  await screenIs(page, 'title', startAllowanceMs, `${what}: title`);
}

// A game played in the page, kept, sent by its form and verified.
async function sendFromThePage(browser, base, what) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await openGameForKeeping(page, base, what);
  let kept = { score: 0 };
  for (let attempt = 0; attempt < 4 && kept.score === 0; ++attempt) kept = await playOneGame(page, what);
  if (kept.score === 0) throw new Error(`${what}: four games without a hit`);
  await waitFor(page, () => !document.getElementById('zo-send').hidden, null, startAllowanceMs, `${what}: the form`);
  await page.locator('#zo-send input').fill('web');
  await page.locator('#zo-send button').click();
  await waitFor(page, () => /^Entry \d+ (is on the table|was rejected)/.test(document.getElementById('zo-send-state').textContent),
    null, verdictMs, `${what}: the verdict`);
  const text = await page.evaluate(() => document.getElementById('zo-send-state').textContent);
  const said = /^Entry (\d+) is on the table: score (\d+), wave (\d+)\.$/.exec(text);
  if (!said || Number(said[2]) !== kept.score || Number(said[3]) !== kept.wave) {
    throw new Error(`${what}: the form says "${text}" after a game of ${JSON.stringify(kept)}`);
  }
  const id = Number(said[1]);
  const keptText = await page.evaluate(() => localStorage.getItem('zenthopulas/recordings/last.txt'));
  const { game } = runnerSummary(keptText);
  const entry = await getJson(`${base}/api/runs/${id}`);
  const served = Buffer.from(await (await fetch(`${base}/api/runs/${id}/recording`)).arrayBuffer()).toString('latin1');
  if (game.score !== kept.score || entry.score !== kept.score || entry.board !== 'bunkers-4' || served !== keptText) {
    throw new Error(`${what}: the runner says ${JSON.stringify(game)}, the server ${JSON.stringify(entry)}`);
  }
  const top = await getJson(`${base}/api/top`);
  if (!top.some((e) => e.id === id && e.initials === 'WEB')) throw new Error(`${what}: entry ${id} is not on the table`);
  console.log(`ok   ${what}: a game played with keys (score ${kept.score}, wave ${kept.wave}) sent by the page's form: "${text}"; the runner's --summary of the kept recording agrees`);
  await context.close();
}

// The table page's "send a recording file" form: a recording chosen with
// the file chooser is sent and verified, and its answer links the new entry
// on the table; a file dropped on the page that is no recording is sent and
// rejected with the server's reason; a file too large for the table is
// refused before it is read, without a request. No script or style is refused
// by the page's policy meanwhile.
async function sendAFileFromTheTable(browser, base, what) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-'));
  const file = path.join(dir, 'best.txt');
  runRunner(['--dir', dir, '--input', path.join(scriptsDir, 'whole-game.txt'), '--record', file, '--frames', '3000']);
  const { game } = runnerSummary(fs.readFileSync(file, 'latin1'));
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  const refused = [];
  page.on('console', (m) => { if (m.type() === 'error') refused.push(m.text()); });
  const posts = [];
  page.on('request', (r) => { if (r.method() === 'POST') posts.push(r.url()); });
  await page.goto(`${base}/table`);
  const state = () => page.evaluate(() => {
    const p = document.getElementById('send-state');
    return { state: p.dataset.state, text: p.textContent, href: p.querySelector('a')?.getAttribute('href') };
  });
  const verdictIn = (kind) => waitFor(page, (k) => document.getElementById('send-state').dataset.state === k, kind,
    verdictMs, `${what}: the form's ${kind} answer`);

  await page.locator('#send-form input[type=file]').setInputFiles(file);
  await page.locator('#send-form input[name=initials]').fill('fil');
  await page.locator('#send-form button').click();
  await verdictIn('verified');
  const verified = await state();
  const said = /^Entry (\d+) is on the table: score (\d+), wave (\d+)\.$/.exec(verified.text);
  if (!said || Number(said[2]) !== game.score || Number(said[3]) !== game.wave || verified.href !== `#run-${said[1]}`) {
    throw new Error(`${what}: the form says ${JSON.stringify(verified)} for a game of ${JSON.stringify(game)}`);
  }
  const id = Number(said[1]);
  await page.locator('#send-state a').click();
  const row = await page.evaluate((n) => {
    const r = document.querySelector(`tr#run-${n}:target`);
    return r && r.querySelector('td.initials').textContent;
  }, id);
  if (row !== 'FIL') throw new Error(`${what}: the link to entry ${id} shows ${row}`);
  const served = Buffer.from(await (await fetch(`${base}/api/runs/${id}/recording`)).arrayBuffer());
  if (!served.equals(fs.readFileSync(file))) throw new Error(`${what}: entry ${id} keeps other bytes than the file's`);

  // Dropped on the page: a file that is not a recording.
  const drop = async (name, text) => {
    const transfer = await page.evaluateHandle(([n, t]) => {
      const data = new DataTransfer();
      data.items.add(new File([t], n, { type: 'text/plain' }));
      return data;
    }, [name, text]);
    await page.dispatchEvent('#send-drop', 'dragenter', { dataTransfer: transfer });
    await page.dispatchEvent('#send-drop', 'drop', { dataTransfer: transfer });
  };
  await drop('notes.txt', 'my best game ever\n');
  await page.locator('#send-form button').click();
  await verdictIn('rejected');
  const rejected = await state();
  const reason = /^Entry (\d+) was rejected: (.+)\.$/.exec(rejected.text);
  const entry = reason && await getJson(`${base}/api/runs/${reason[1]}`);
  if (!reason || entry.state !== 'rejected' || entry.reason !== reason[2]) {
    throw new Error(`${what}: the form says "${rejected.text}" for a file that is no recording; the server ${JSON.stringify(entry)}`);
  }

  // Too large: refused on the page.
  const before = posts.length;
  await page.locator('#send-form input[type=file]').setInputFiles(
    { name: 'huge.txt', mimeType: 'text/plain', buffer: Buffer.alloc(4 * 1024 * 1024 + 1, 'x') });
  await page.locator('#send-form button').click();
  await verdictIn('refused');
  const large = await state();
  if (!/at most 4194304\.$/.test(large.text) || posts.length !== before) {
    throw new Error(`${what}: a file too large: "${large.text}", ${posts.length - before} requests`);
  }
  if (refused.length > 0) throw new Error(`${what}: the table page logged errors: ${refused.join(' | ')}`);

  // An entry with no row, asked for by its address: opened afresh, then by a
  // link followed on the page; and an entry the table never had (whose 404
  // the browser logs as an error, so after the check of the page's errors).
  const asked = async () => page.evaluate(() => {
    const line = document.getElementById('asked');
    return line.hidden ? null : line.textContent;
  });
  const toldOf = (id) => waitFor(page, () => !document.getElementById('asked').hidden, null, startAllowanceMs,
    `${what}: entry ${id} told`);
  await page.goto(`${base}/table#run-${reason[1]}`);
  await toldOf(reason[1]);
  const rejectedLine = await asked();
  if (rejectedLine !== `Entry ${reason[1]} (FIL) was rejected: ${entry.reason}.`) {
    throw new Error(`${what}: /table#run-${reason[1]} for a rejected entry says ${JSON.stringify(rejectedLine)}`);
  }
  await page.evaluate((n) => { location.hash = `run-${n}`; }, id);
  await waitFor(page, (n) => document.getElementById('asked').hidden && document.querySelector(`tr#run-${n}.asked`), id,
    startAllowanceMs, `${what}: entry ${id}'s row marked after the rejected one's line`);
  const missing = Number(reason[1]) + 1000;
  await page.evaluate((n) => { location.hash = `run-${n}`; }, missing);
  await toldOf(missing);
  const missingLine = await asked();
  if (missingLine !== `There is no entry ${missing} on this table.` || await page.locator('tr.asked').count() !== 0) {
    throw new Error(`${what}: /table#run-${missing} for no entry says ${JSON.stringify(missingLine)}`);
  }
  console.log(`ok   ${what}: the table page's form sent a chosen best.txt, "${verified.text}", whose link shows the entry; a dropped file that is no recording: "${rejected.text}", and its address shows "${rejectedLine}"; a missing entry's "${missingLine}"; a file too large refused unsent`);
  await context.close();
}

// One game by touch: START GAME, the base to the gap between the second and
// third bunkers, shots at the formation, then END touched twice (the first
// touch only asks, and the game plays on when the question lapses).
// Resolves with the kept game's { score, wave } once the title is back.
async function playOneGameByTouch(page, touches, what) {
  const at = (key) => middleOf(page, `#zo-touch [data-key=${key}]`);
  await touches.tap(1, await at('Enter'));  // START GAME
  await screenIs(page, 'game', startAllowanceMs, `${what}: a game by touch`);
  await touches.down(1, await at('ArrowRight'));
  const deadline = Date.now() + startAllowanceMs;
  while ((await baseLeft(page)) < 145 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
  await touches.up(1);
  const fire = await at('Space');
  for (let i = 0; i < 8; ++i) {
    await touches.tap(2, fire);
    await new Promise((r) => setTimeout(r, 1200));
  }
  const end = '#zo-touch .zo-end';
  const armed = (on) => waitFor(page, ([s, o]) => document.querySelector(s).classList.contains('armed') === o, [end, on],
    startAllowanceMs, `${what}: END ${on ? 'asks' : 'stops asking'}`);
  await touches.tap(3, await middleOf(page, end));
  await armed(true);
  await shoot(page, 'phone-end-asks');
  await armed(false);
  if (await page.evaluate(() => document.body.dataset.screen !== 'game')) throw new Error(`${what}: one touch of END ended the game`);
  await touches.tap(3, await middleOf(page, end));
  await armed(true);
  await touches.tap(3, await middleOf(page, end));
  await screenIs(page, 'title', 1000 * worstFrameMs + startAllowanceMs, `${what}: the title after END`);
  await waitFor(page, (n) => window.keptGames.length > n, 0, startAllowanceMs, `${what}: the game kept`);
  return page.evaluate(() => window.keptGames.shift());
}

// A whole game on a phone (390 x 844, touch only): played and ended with
// END (playOneGameByTouch), then sent with the form (the field and the
// button touched, the initials typed); the answer's "Entry N is on the
// table" touched opens the table page at that entry's row.
async function phoneSendsAGame(browser, base, what) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await openGameForKeeping(page, base, what, true);
  const touches = new Touches(await context.newCDPSession(page));
  await touches.tap(1, await middleOf(page, 'canvas:not([hidden])'));  // shows the buttons
  await waitFor(page, () => !document.getElementById('zo-touch').hidden, null, startAllowanceMs, `${what}: the buttons`);
  let kept = { score: 0 };
  for (let attempt = 0; attempt < 4 && kept.score === 0; ++attempt) kept = await playOneGameByTouch(page, touches, what);
  if (kept.score === 0) throw new Error(`${what}: four games by touch without a hit`);
  const score = kept.score;
  console.log(`ok   ${what}: a phone game by touch (score ${score}); one touch of END asks "END GAME?" and lapses, two end the game`);

  await waitFor(page, () => !document.getElementById('zo-send').hidden, null, startAllowanceMs, `${what}: the form`);
  const form = await page.evaluate(() => {
    const size = (e) => { const r = e.getBoundingClientRect(); return { w: r.width, h: r.height, font: parseFloat(getComputedStyle(e).fontSize) }; };
    return { input: size(document.querySelector('#zo-send input')), button: size(document.querySelector('#zo-send button')) };
  });
  if (form.input.h < 44 || form.button.h < 44 || form.input.font < 16 || form.button.w < 44) {
    throw new Error(`${what}: the form is small on a phone: ${JSON.stringify(form)}`);
  }
  await touches.tap(4, await middleOf(page, '#zo-send input'));
  await waitFor(page, () => document.activeElement === document.querySelector('#zo-send input'), null, startAllowanceMs,
    `${what}: the initials field takes the touch`);
  await page.keyboard.type('tap');
  await shoot(page, 'phone-form');
  await touches.tap(4, await middleOf(page, '#zo-send button'));
  await waitFor(page, () => /^Entry \d+ (is on the table|was rejected)/.test(document.getElementById('zo-send-state').textContent),
    null, verdictMs, `${what}: the verdict`);
  const text = await page.evaluate(() => document.getElementById('zo-send-state').textContent);
  const said = /^Entry (\d+) is on the table: score (\d+), wave \d+\.$/.exec(text);
  if (!said || Number(said[2]) !== score) throw new Error(`${what}: the phone's form says "${text}" after a score of ${score}`);
  const id = Number(said[1]);
  await shoot(page, 'phone-form-answer');
  await touches.tap(5, await middleOf(page, '#zo-send-state a'));
  await page.waitForURL(`${base}/table#run-${id}`, { timeout: startAllowanceMs });
  const row = page.locator(`tr#run-${id}`);
  await row.waitFor({ timeout: startAllowanceMs });
  const shownRow = (rowId) => {
    const r = document.getElementById(rowId).getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, height: innerHeight, asked: document.querySelector('tr.asked')?.id ?? null };
  };
  await waitFor(page, (rowId) => {
    const r = document.getElementById(rowId).getBoundingClientRect();
    return r.top >= 0 && r.bottom <= innerHeight && document.querySelector('tr.asked')?.id === rowId;
  }, `run-${id}`, startAllowanceMs, `${what}: the entry's row shown`).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await page.evaluate(shownRow, `run-${id}`))}`);
  });
  await shoot(page, 'phone-table-entry');
  const cells = await row.locator('td').allTextContents();
  if (cells[1] !== 'TAP' || cells[2] !== String(score)) throw new Error(`${what}: the entry's row says ${cells}`);
  console.log(`ok   ${what}: the phone's form (fields ${form.input.h} px high, ${form.input.font} px type) sent it: "${text}"; its link opens the table at entry ${id}: ${cells.join(' ')}`);
  await context.close();
}

export async function realScoreServer(browser) {
  const backends = [['SQLite', null]];
  if (fs.existsSync(`${pgBin}/pg_ctl`)) backends.push(['PostgreSQL', startPostgres]);
  for (const [name, start] of backends) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-scores-'));
    const postgres = start ? start() : null;
    try {
      const server = await startScores(postgres ? postgres.url : `sqlite:${folder}/scores.sqlite`, folder);
      try {
        await watchFromTheTable(browser, server.base, `the score server on ${name}`);
        if (!postgres) await sendAFileFromTheTable(browser, server.base, `the score server on ${name}`);
        await sendFromThePage(browser, server.base, `the score server on ${name}`);
        if (!postgres) await phoneSendsAGame(browser, server.base, `the score server on ${name}`);
      } finally {
        await server.stop();
      }
    } finally {
      if (postgres) postgres.stop();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }
}
