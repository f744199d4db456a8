// The page and the table against the real score server (zenthopulas-scores
// serve --web, beside the runner), once on SQLite and once on PostgreSQL:
//  - a verified entry is on the table page; its "watch" link plays the
//    entry's recording in the game page (which says so, with a way back to
//    the table) to its end, where the canvas is the
//    runner's picture of its last present, and the same page with ?trace
//    gives the runner's trace of that recording;
//  - a game played with keys in the page is kept, the page's form sends it,
//    and the entry reaches "verified" with the score the game reached, which
//    the runner's --summary of the page's kept recording confirms.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  decodePng, expectSameTrace, runner, runnerReplay, runRunner, scriptsDir, startAllowanceMs, traceLines, waitFor,
  webDir, worstFrameMs,
} from './common.mjs';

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
function longSessionScript(idle) {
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
  await page.waitForURL(`${base}/index.html?replay=/api/runs/${id}/recording`, { timeout: startAllowanceMs });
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
  await page.goto(`${base}/index.html?replay=/api/runs/${id}/recording&trace`);
  await waitFor(page, () => document.getElementById('zo-message').dataset.ended === '1', null,
    (last - runner.start) * worstFrameMs + startAllowanceMs, `${what}: the traced replay ends`);
  expectSameTrace(await traceLines(page), runnerLines, `${what}: watch`);
  console.log(`ok   ${what}: entry ${id} (score ${entry.score}) is on the table page; "watch" shows its game, which starts at present ${runner.start} of the recording, ${promptly} ms after the click, says "${sayWhose}", plays it to the runner's last picture, and its ${runnerLines.length} trace lines equal the runner's from that present on`);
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

// A game played in the page, kept, sent by its form and verified.
async function sendFromThePage(browser, base, what) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(`${base}/table`);
  // A window, no backdrop, four bunkers: the board of a new player's settings.
  await page.evaluate(() => localStorage.setItem('zenthopulas/zo.cfg', '0\r\n1.00000000\r\n1\r\n0\r\n1\r\n4\r\n'));
  await page.goto(`${base}/index.html`);
  await page.evaluate(() => {
    window.keptGames = [];
    window.addEventListener('zo-game-kept', (e) => window.keptGames.push(e.detail));
  });
  await screenIs(page, 'title', startAllowanceMs, `${what}: title`);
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
        await sendFromThePage(browser, server.base, `the score server on ${name}`);
      } finally {
        await server.stop();
      }
    } finally {
      if (postgres) postgres.stop();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }
}
