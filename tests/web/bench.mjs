// The page's frame cost in the system's Chromium: index.html?bench over
// the build in WEB_BUILD_DIR, served on 127.0.0.1; prints the page's figures
// (microseconds a frame, median and least of its repetitions) as one JSON
// line. Run by bench/page.sh, beside the native figure.
// Usage: node bench.mjs WEB_BUILD_DIR
import { chromium } from 'playwright-core';
import { chromiumArgs, serve, site, startAllowanceMs, waitFor } from './common.mjs';

const server = await serve(site());
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs });
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?bench`);
  await waitFor(page, () => document.body.dataset.bench !== undefined, null, startAllowanceMs, '?bench');
  console.log(await page.evaluate(() => document.body.dataset.bench));
} finally {
  await browser.close();
  server.close();
}
