// How soon a watched game comes on screen in the system's Chromium: a
// session of IDLE presents on the options screen (default 216000, an hour)
// before a game, recorded by the runner, watched in the page
// (?replay=NAME) as a plain link gives it and with the game's start as the
// table's link gives it (&start=N). Prints, per try, the milliseconds from
// the navigation's start to the page's "Finding the game..." and to the
// game's first present on screen. No timing is judged: the figures go in
// doc/web.md.
// Usage: node watch_bench.mjs WEB_BUILD_DIR RUNNER_EXECUTABLE [IDLE] [TRIES]
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromiumArgs, madeUpFiles, runRunner, serve, site, startAllowanceMs, waitFor } from './common.mjs';
import { longSessionScript } from './scores.mjs';

const idle = Number(process.argv[4] || 216000);
const tries = Number(process.argv[5] || 3);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-watch-'));
fs.writeFileSync(path.join(dir, 'script.txt'), longSessionScript(idle));
const file = path.join(dir, 'long-session.txt');
runRunner(['--dir', dir, '--input', path.join(dir, 'script.txt'), '--record', file, '--frames', String(idle + 14000)]);
madeUpFiles['long-session.txt'] = fs.readFileSync(file, 'latin1');
const games = runRunner(['--replay', file, '--summary', '--frames', String(idle + 14000)]).stdout.trim().split('\n');
const { start } = JSON.parse(games[games.length - 1]);

const server = await serve(site());
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs });
try {
  for (let i = 0; i < tries; ++i) {
    for (const link of ['', `&start=${start}`]) {
      const page = await (await browser.newContext()).newPage();
      await page.addInitScript(() => {
        window.zoTimes = {};
        addEventListener('zo-screen', (e) => { if (e.detail === 'game') window.zoTimes.game ??= performance.now(); });
        addEventListener('DOMContentLoaded', () => {
          const message = document.getElementById('zo-message');
          new MutationObserver(() => {
            if (message.textContent.startsWith('Finding')) window.zoTimes.finding ??= performance.now();
          }).observe(message, { childList: true, characterData: true, subtree: true });
        });
      });
      await page.goto(`http://127.0.0.1:${server.address().port}/index.html?replay=long-session.txt${link}`);
      await waitFor(page, () => window.zoTimes.game !== undefined, null, startAllowanceMs * 4, 'the game on screen');
      const times = await page.evaluate(() => window.zoTimes);
      console.log(JSON.stringify({ idle, start, link: link || '(none)', findingMs: Math.round(times.finding),
        gameMs: Math.round(times.game) }));
      await page.context().close();
    }
  }
} finally {
  await browser.close();
  server.close();
}
