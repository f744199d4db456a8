// The page installs, works offline and updates cleanly, in a browser with
// a profile of its own (an incognito one, as a test's usual context is,
// cannot install a page):
//  - Chromium's Page.getInstallabilityErrors finds nothing to object to;
//  - once its service worker is in charge, a reload with the server gone
//    starts the game, with the best score kept;
//  - a rebuilt page, once served, is fetched in the background and offered
//    as "a new version is ready: reload", while the page running keeps its
//    own build and plays on; a page opened meanwhile still gets the old
//    build whole; taking the offer loads the new build, and the old build's
//    cache is gone;
//  - a server caught between two builds (the new sw.js, an old file) is
//    never taken: the new worker fails and nothing is offered.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromiumArgs, lastLine, serve, site, startAllowanceMs, waitFor, webDir } from './common.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// A copy of the build's page with index.html marked `mark`, and its service
// worker made for it as the build makes it; with `oldIndex`, index.html is
// then put back as in that folder, as a server half way through an update.
function rebuiltPage(from, mark, oldIndex = null) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-build-'));
  const names = fs.readFileSync(path.join(from, 'sw.js'), 'utf8').match(/^ {2}"([^"]+)": "[0-9a-f]{64}"/gm)
    .map((line) => line.trim().split('"')[1]);
  for (const name of names) fs.copyFileSync(path.join(from, name), path.join(dir, name));
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', `<meta name="zo-test-build" content="${mark}">\n<title>`));
  execFileSync('cmake', [`-DZO_SOURCE_DIR=${sourceDir}`, `-DZO_OUT=${dir}`, '-P', path.join(sourceDir, 'cmake/web_service_worker.cmake')]);
  if (oldIndex) fs.copyFileSync(path.join(oldIndex, 'index.html'), index);
  return dir;
}

const buildOf = (dir) => /const BUILD = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
const markOf = (page) => page.evaluate(() => document.querySelector('meta[name=zo-test-build]')?.content ?? 'none');
const buildCaches = (page) => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('zenthopulas-build-')));

async function started(page, what) {
  await waitFor(page, () => document.getElementById('zo-trace').childNodes.length >= 10, null, startAllowanceMs, what);
  return page.evaluate(() => JSON.parse(document.getElementById('zo-trace').firstChild.textContent));
}

export async function installsAndWorksOffline() {
  const second = rebuiltPage(webDir, '2');
  const halfway = rebuiltPage(second, '3', second);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zo-web-profile-'));
  const where = site(webDir);
  const server = await serve(where);
  const base = `http://127.0.0.1:${server.address().port}`;
  const context = await chromium.launchPersistentContext(profile, { executablePath: '/usr/bin/chromium',
    args: chromiumArgs, viewport: { width: 800, height: 600 } });
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(`${base}/index.html?trace`);
    await started(page, 'the first load');
    await waitFor(page, () => navigator.serviceWorker.controller !== null, null, startAllowanceMs, 'the service worker in charge');
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    if (installabilityErrors.length) throw new Error(`not installable: ${JSON.stringify(installabilityErrors)}`);
    console.log('ok   Page.getInstallabilityErrors: none');

    await page.evaluate(() => localStorage.setItem('zenthopulas/zo.dat', '4321\r\n'));
    where.down = true;
    await page.reload();
    const offline = await started(page, 'the game with the server gone');
    if (offline.hiScore !== 4321) throw new Error(`offline, the best score is ${offline.hiScore}`);
    console.log('ok   the server gone, a reload starts the game with the best score kept');

    // The rebuilt page, served: a page opened meanwhile still gets the old
    // build; the running page gets the offer and plays on.
    where.down = false;
    where.webDir = second;
    const other = await context.newPage();
    await other.goto(`${base}/index.html`);
    const offer = 'a new version is ready: reload';
    await waitFor(page, (t) => {
      const button = document.getElementById('zo-update');
      return !button.hidden && button.textContent === t;
    }, offer, startAllowanceMs, 'the update offer');
    if ((await markOf(other)) !== 'none') throw new Error('a page opened before the update got the new build');
    await other.close();
    const before = (await lastLine(page)).present;
    await waitFor(page, (p) => JSON.parse(document.getElementById('zo-trace').lastChild.textContent).present > p + 30,
      before, startAllowanceMs, 'the old page plays on');
    if ((await markOf(page)) !== 'none') throw new Error('the running page changed build');
    console.log(`ok   a rebuilt page served: "${offer}" offered; the running page keeps its build and plays on`);

    await Promise.all([page.waitForNavigation(), page.click('#zo-update')]);
    const updated = await started(page, 'the new build');
    if ((await markOf(page)) !== '2') throw new Error('taking the offer did not load the new build');
    const kept = await buildCaches(page);
    if (kept.join() !== `zenthopulas-build-${buildOf(second)}`) throw new Error(`caches after the update: ${kept}`);
    if (updated.hiScore !== 4321) throw new Error(`after the update the best score is ${updated.hiScore}`);
    console.log(`ok   the offer taken: the new build whole, one cache (${kept}), the best score kept`);

    // A server half way through an update: the new worker fails; no offer.
    where.webDir = halfway;
    const outcome = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const worker = registration.installing || registration.waiting;
      if (!worker) return 'no new worker';
      const settled = new Promise((resolve) => {
        const check = () => { if (worker.state === 'redundant' || worker.state === 'installed') resolve(worker.state); };
        worker.addEventListener('statechange', check);
        check();
      });
      return Promise.race([settled, new Promise((resolve) => setTimeout(() => resolve('undecided'), 60000))]);
    });
    if (outcome !== 'redundant') throw new Error(`a half-updated server's worker ended ${outcome}`);
    if (await page.evaluate(() => !document.getElementById('zo-update').hidden)) throw new Error('a half update was offered');
    if ((await buildCaches(page)).join() !== kept.join()) throw new Error('a half update left a cache');
    console.log('ok   a server half way through an update: its worker fails, nothing offered, the cache unchanged');
  } finally {
    await context.close();
    server.close();
    for (const dir of [second, halfway, profile]) fs.rmSync(dir, { recursive: true, force: true });
  }
}
