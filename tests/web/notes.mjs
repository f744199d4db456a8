// What the page shows beside the game, and what it takes from its server:
//  - ?replay= takes a recording the page's own server keeps
//    (/api/runs/ID/recording) and plays it as the runner replays it; other
//    origins and anything but a plain name or that path are refused;
//  - after a kept game with a score, on a page whose server answers /api/,
//    the table form sends the kept recording with the initials typed (keys
//    typed there do not reach the game) and shows the entry's state until it
//    is verified or rejected (against a stand-in server); a page whose server
//    has no /api/ offers no form;
//  - ?bench shows the frame-cost figures.
import fs from 'node:fs';
import path from 'node:path';
import {
  expectSameTrace, presentsOf, runnerReplay, scriptsDir, serve, site, startAllowanceMs, traceLines, waitFor,
  worstFrameMs,
} from './common.mjs';

// A stand-in for the score server's API: the table, one kept recording,
// and submissions that are verified or, for a second one, rejected.
function standInApi(keptRecording) {
  const received = [];
  const fetched = { recordings: 0 };
  let polls = 0;
  const answer = (response, status, body) => {
    response.writeHead(status, { 'Content-Type': 'application/json' });
    response.end(JSON.stringify(body));
  };
  const handler = (request, response, url) => {
    if (request.method === 'GET' && url.pathname === '/api/top') return answer(response, 200, []);
    if (request.method === 'GET' && url.pathname === '/api/runs/7/recording') {
      ++fetched.recordings;
      response.writeHead(200, { 'Content-Type': 'text/plain' });
      return response.end(keptRecording);
    }
    if (request.method === 'POST' && url.pathname === '/api/runs') {
      let body = '';
      request.setEncoding('latin1');
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => {
        received.push({ initials: url.searchParams.get('initials'), body });
        answer(response, 202, { id: 40 + received.length, state: 'queued' });
      });
      return undefined;
    }
    const run = /^\/api\/runs\/(\d+)$/.exec(url.pathname);
    if (request.method === 'GET' && run) {
      const id = Number(run[1]);
      // The first poll of each entry finds it queued.
      if (++polls % 2 === 1) return answer(response, 200, { id, state: 'queued', score: null, wave: null, board: null, reason: null });
      if (id === 41) return answer(response, 200, { id, state: 'verified', score: 120, wave: 2, board: 'b4', reason: null });
      return answer(response, 200, { id, state: 'rejected', score: null, wave: null, board: null, reason: 'duplicate of run 41' });
    }
    return answer(response, 404, { error: 'not found' });
  };
  return { handler, received, fetched };
}

const keptGame = (page, recording, score) => page.evaluate(([text, points]) => {
  localStorage.setItem('zenthopulas/recordings/last.txt', text);
  window.dispatchEvent(new CustomEvent('zo-game-kept', { detail: { score: points, wave: 2 } }));
}, [recording, score]);

async function tableFormSendsTheKeptGame(browser) {
  const recording = fs.readFileSync(path.join(scriptsDir, 'recorded-game.txt'), 'latin1');
  const idle = fs.readFileSync(path.join(scriptsDir, 'idle-title.txt'), 'utf8');
  const api = standInApi(idle);
  const where = site();
  where.api = api.handler;
  const server = await serve(where);
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    // A page served without a score server asks nothing of /api/ and offers nothing.
    const plainWhere = site();
    const plainServer = await serve(plainWhere);
    const plain = await browser.newContext();
    const plainPage = await plain.newPage();
    await plainPage.goto(`http://127.0.0.1:${plainServer.address().port}/index.html`);
    await waitFor(plainPage, () => document.body.dataset.screen === 'title', null, startAllowanceMs, 'title');
    await keptGame(plainPage, recording, 120);
    await waitFor(plainPage, () => document.body.dataset.table === 'none', null, startAllowanceMs, 'no score server');
    if (await plainPage.evaluate(() => !document.getElementById('zo-send').hidden)) throw new Error('a form without a server');
    if (plainWhere.apiRequests !== 0) throw new Error(`a page without a score server made ${plainWhere.apiRequests} /api/ requests`);
    await plain.close();
    plainServer.close();
    console.log('ok   a page served without a score server asks nothing of /api/ and offers no form');

    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    await page.goto(`${base}/index.html?trace`);
    await waitFor(page, () => document.body.dataset.screen === 'title', null, startAllowanceMs, 'title');
    await keptGame(page, recording, 0);  // no score: no offer
    await keptGame(page, recording, 120);
    await waitFor(page, () => !document.getElementById('zo-send').hidden, null, startAllowanceMs, 'the form');
    const text = await page.evaluate(() => document.getElementById('zo-send').textContent.replace(/\s+/g, ' ').trim());
    if (!text.startsWith('Send this game to the table: initials Send')) throw new Error(`the form says ${text}`);
    await page.locator('#zo-send input').fill('a c');
    await page.locator('#zo-send input').press('Space');  // typed into the field, not given to the game
    await page.locator('#zo-send input').fill('a c');
    await page.locator('#zo-send button').click();
    const verified = 'Entry 41 is on the table: score 120, wave 2.';
    await waitFor(page, (t) => document.getElementById('zo-send-state').textContent === t, verified, startAllowanceMs, 'verified');
    const link = await page.evaluate(() => document.querySelector('#zo-send-state a')?.getAttribute('href'));
    if (link !== '/table#run-41') throw new Error(`the verified entry links to ${link}`);
    const sent = api.received[0];
    if (api.received.length !== 1 || sent.initials !== 'A C' || sent.body !== recording) {
      throw new Error(`the server got ${JSON.stringify(api.received.map((r) => [r.initials, r.body.length]))}`);
    }
    if ((await page.evaluate(() => document.getElementById('zo-input').textContent)).includes('space')) {
      throw new Error('a key typed into the initials reached the game');
    }
    console.log(`ok   the table form: "${text.trim()}" sends the kept recording as A C; "${verified}", linked to ${link}`);
    await keptGame(page, 'another\n', 80);
    await waitFor(page, () => !document.querySelector('#zo-send button').disabled, null, startAllowanceMs, 'a new offer');
    await page.locator('#zo-send button').click();
    const rejected = 'Entry 42 was rejected: duplicate of run 41.';
    await waitFor(page, (t) => document.getElementById('zo-send-state').textContent === t, rejected, startAllowanceMs, 'rejected');
    console.log(`ok   a rejected entry: "${rejected}"`);
    await context.close();

    // The server's kept recording replays as the runner replays it.
    const replay = await browser.newContext();
    const replayPage = await replay.newPage();
    await replayPage.goto(`${base}/index.html?trace&replay=/api/runs/7/recording`);
    await waitFor(replayPage, () => document.getElementById('zo-message').dataset.ended === '1', null,
      presentsOf(idle) * worstFrameMs + startAllowanceMs, 'the server recording');
    const runner = runnerReplay(path.join(scriptsDir, 'idle-title.txt'));
    expectSameTrace(await traceLines(replayPage), runner.shown, '/api/runs/7/recording');
    console.log(`ok   ?replay=/api/runs/7/recording: ${runner.lines.length} trace lines equal the runner's replay`);
    // Anything else is refused before anything is fetched.
    const refused = ['//127.0.0.1:1/api/runs/7/recording', `${base}/api/runs/7/recording`, '/api/runs/7/recording/',
      '/api/runs/0/recording', '/api/runs/7/../../top', '/api/top', '../idle-title.txt', '/idle-title.txt',
      'javascript:alert(1)'];
    for (const value of refused) {
      await replayPage.goto(`${base}/index.html?replay=${encodeURIComponent(value)}`);
      await waitFor(replayPage, () => /^The recording must be/.test(document.getElementById('zo-message').textContent),
        null, startAllowanceMs, `?replay=${value} refused`);
    }
    if (api.fetched.recordings !== 1) throw new Error('a refused replay reached the server');
    console.log(`ok   ?replay= refuses ${refused.length} other names and origins`);
    await replay.close();
  } finally {
    server.close();
  }
}

async function benchShowsFigures(browser, base) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/index.html?bench`);
  await waitFor(page, () => document.body.dataset.bench !== undefined, null, startAllowanceMs, '?bench');
  const figures = JSON.parse(await page.evaluate(() => document.body.dataset.bench));
  if (!(figures.frameUs > 0 && figures.presentUs > 0)) throw new Error(`?bench gave ${JSON.stringify(figures)}`);
  console.log(`ok   ?bench: ${JSON.stringify(figures)}`);
  await context.close();
}

export async function pageNotes(browser, base) {
  await tableFormSendsTheKeptGame(browser);
  await benchShowsFigures(browser, base);
}
