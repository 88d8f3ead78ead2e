// The browser page, measured: its size, the time from opening it to the
// title on screen in headless chromium, and a 10,000-pass answers file run
// through the page beside the Linux program on the same file, as a ratio.
// Medians of several runs; the machine may be busy, so the ratio is the
// figure to compare, not the times.
//
// With --big, a 50 MB answers file too, run through the page with the
// picture of the table shown and hidden, and, given VOCI_BASE_PAGE, through
// another page (the page before the picture, to see what the picture costs),
// the three taken in turn in each round: medians and their ratios.
//
//   cmake --workflow --preset web && node bench/web.mjs [--runs N] [--big [--big-runs N]]
//
// It measures build/web/voci.html and build/web/voci (VOCI_PAGE, VOCI_NATIVE
// to measure others), with the chromium and puppeteer-core the tests use.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
process.env.VOCI_PAGE ??= path.join(root, 'build/web/voci.html');
process.env.VOCI_NATIVE ??= path.join(root, 'build/web/voci');
process.env.VOCI_WEB_MODULES ??= path.join(root, 'tools/web/node_modules');
const { launch, LIMIT_MS, PAGE, PAGE_URL } = await import('../tests/web/browser.mjs');

const runsArg = process.argv.indexOf('--runs');
const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 7;
const big = process.argv.includes('--big');
const bigRunsArg = process.argv.indexOf('--big-runs');
const bigRuns = bigRunsArg > 0 ? Number(process.argv[bigRunsArg + 1]) : 5;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-bench-web-'));
const answers = path.join(scratch, 'risposte.txt');
fs.writeFileSync(answers, '2\nciao\nmondo\ns\n'.repeat(9999) + '2\nciao\nmondo\nn\n');

// In the page, before its scripts: when the title first shows, and when the
// page's state changes, in ms from the start of the navigation.
function watch() {
  window.vociTimes = { title: null, states: [] };
  const title = new MutationObserver(() => {
    const rows = document.querySelector('#terminale .xterm-rows');
    if (rows && rows.textContent.includes('Digita il nunmero')) {
      window.vociTimes.title = performance.now();
      title.disconnect();
    }
  });
  title.observe(document, { childList: true, subtree: true, characterData: true });
  // A run's state as the status line says it: "Il programma è in esecuzione..." while it goes
  // on, how it ended once it has.
  new MutationObserver((records) => {
    for (const record of records) {
      const stato = record.target.closest?.('#stato') ?? record.target.parentElement?.closest('#stato');
      if (!stato) continue;
      const testo = stato.textContent;
      window.vociTimes.states.push([testo.startsWith('Il programma è in esecuzione') ? 'in-corso' : 'finito', performance.now()]);
    }
  }).observe(document, { childList: true, characterData: true, subtree: true });
}

// A 50 MB answers file: passes of two words each, then the end.
const bigAnswers = path.join(scratch, 'risposte-50MB.txt');
if (big) {
  const pass = '2\nciao\nmondo\ns\n';
  const passes = Math.floor((50 * 1024 * 1024 - 16) / pass.length);
  fs.writeFileSync(bigAnswers, pass.repeat(passes) + '2\nciao\nmondo\nn\n');
}

process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));
const chromium = await launch();

// One run of an answers file in a fresh page of its own, from the run's start
// to its end as the page reports them: ms. With hidden, the picture of the
// table is hidden, as a user leaves it, before the page opens.
async function timeFileRun(url, file, hidden) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument((hidden) => {
    try {
      if (hidden) localStorage.setItem('voci.tabella', 'nascosta');
      else localStorage.removeItem('voci.tabella');
    } catch {
      // a page without storage shows its picture
    }
  }, hidden);
  await page.evaluateOnNewDocument(watch);
  await page.goto(url, { waitUntil: 'load', timeout: LIMIT_MS });
  await page.waitForFunction(() => window.vociTimes.title !== null, { timeout: LIMIT_MS });
  if (hidden !== null) {
    const shown = await page.evaluate(() => document.getElementById('tabella-corpo')?.hidden === false);
    if (shown === hidden) throw new Error(`the picture is ${shown ? 'shown' : 'hidden'}, not as asked`);
  }
  const mark = await page.evaluate(() => window.vociTimes.states.length);
  const input = await page.$('#risposte');
  await input.uploadFile(file);
  // A run of minutes: asked once a second, each question short, rather than
  // one wait as long as the run that the browser's protocol would give up on.
  while (!(await page.evaluate((mark) => window.vociTimes.states.slice(mark).some(([state]) => state === 'finito'),
                               mark)))
    await new Promise((resolve) => setTimeout(resolve, 1000));
  const states = await page.evaluate((mark) => window.vociTimes.states.slice(mark), mark);
  const start = states.find(([state]) => state === 'in-corso')[1];
  const end = states.find(([state]) => state === 'finito')[1];
  await context.close();
  return end - start;
}
const loads = [];
const pageRuns = [];
const bigTimes = {};
try {
  for (let i = 0; i < runs; ++i) {
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(watch);
    await page.goto(PAGE_URL, { waitUntil: 'load', timeout: LIMIT_MS });
    await page.waitForFunction(() => window.vociTimes.title !== null, { timeout: LIMIT_MS });
    loads.push(await page.evaluate(() => window.vociTimes.title));

    const mark = await page.evaluate(() => window.vociTimes.states.length);
    const input = await page.$('#risposte');
    await input.uploadFile(answers);
    await page.waitForFunction(
      (mark) => window.vociTimes.states.slice(mark).some(([state]) => state === 'finito'),
      { timeout: LIMIT_MS * 3 }, mark);
    const states = await page.evaluate((mark) => window.vociTimes.states.slice(mark), mark);
    const start = states.find(([state]) => state === 'in-corso')[1];
    const end = states.find(([state]) => state === 'finito')[1];
    pageRuns.push(end - start);
    await page.close();
  }

  // The big file: the pages in turn in each round, so that a busy spell of
  // the machine falls on all of them alike.
  if (big) {
    const variants = [['shown', PAGE_URL, false], ['hidden', PAGE_URL, true]];
    if (process.env.VOCI_BASE_PAGE) variants.push(['before', pathToFileURL(process.env.VOCI_BASE_PAGE).href, null]);
    for (let i = 0; i < bigRuns; ++i) {
      for (const [name, url, hidden] of variants) {
        const ms = await timeFileRun(url, bigAnswers, hidden);
        (bigTimes[name] ??= []).push(ms);
        console.error(`50 MB, ${name}: ${ms.toFixed(0)} ms`);
      }
    }
  }
} finally {
  await chromium.close();
}

const nativeRuns = [];
for (let i = 0; i < runs; ++i) {
  const input = fs.openSync(answers, 'r');
  const start = process.hrtime.bigint();
  const result = spawnSync(process.env.VOCI_NATIVE, { stdio: [input, 'ignore', 'inherit'] });
  nativeRuns.push(Number(process.hrtime.bigint() - start) / 1e6);
  fs.closeSync(input);
  if (result.status !== 0) throw new Error(`${process.env.VOCI_NATIVE} ended with ${result.status}`);
}

const size = fs.statSync(PAGE).size;
const load = os.loadavg()[0].toFixed(1);
console.log(`${new Date().toISOString()}, load average ${load}, ${runs} runs each`);
console.log(`page size: ${size} bytes (${(size / 1048576).toFixed(3)} MiB; goal at most 1 MiB)`);
console.log(`open to title: median ${median(loads).toFixed(0)} ms (range ${Math.min(...loads).toFixed(0)} to ` +
            `${Math.max(...loads).toFixed(0)})`);
console.log(`10,000 passes: page median ${median(pageRuns).toFixed(0)} ms, native median ` +
            `${median(nativeRuns).toFixed(1)} ms, page / native ${(median(pageRuns) / median(nativeRuns)).toFixed(1)}`);
if (big) {
  const m = Object.fromEntries(Object.entries(bigTimes).map(([name, times]) => [name, median(times)]));
  const range = (name) => `${Math.min(...bigTimes[name]).toFixed(0)} to ${Math.max(...bigTimes[name]).toFixed(0)}`;
  const size = fs.statSync(bigAnswers).size;
  console.log(`${size} bytes of answers, ${bigRuns} runs each: picture shown median ${m.shown.toFixed(0)} ms ` +
              `(range ${range('shown')}), hidden ${m.hidden.toFixed(0)} ms (range ${range('hidden')})` +
              (m.before ? `, page before the picture ${m.before.toFixed(0)} ms (range ${range('before')})` : ''));
  console.log(`shown / hidden ${(m.shown / m.hidden).toFixed(2)} (goal at most 1.5)` +
              (m.before ? `; hidden / before ${(m.hidden / m.before).toFixed(2)}, shown / before ` +
                          `${(m.shown / m.before).toFixed(2)}` : ''));
}
