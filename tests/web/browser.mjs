// The page in Debian's chromium, headless, driven through puppeteer-core over
// a pipe: when this process dies, however it dies, the browser's end of the
// pipe closes and the browser ends too. (engines.mjs drives it in Firefox and
// WebKitGTK too.) Each browser has a profile folder of
// its own, made here and removed on the way out.
//
// Environment: VOCI_PAGE (the built voci.html), VOCI_CHROMIUM (the browser),
// VOCI_WEB_MODULES (the node_modules folder holding puppeteer-core).

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(path.join(process.env.VOCI_WEB_MODULES, 'x.js'));
const puppeteer = require('puppeteer-core');

export const PAGE = process.env.VOCI_PAGE;
export const PAGE_URL = pathToFileURL(PAGE).href;
// Every wait below is for something the page shows, bounded by this.
export const LIMIT_MS = 30000;

const open = new Set();

// Launches the browser; close() it (the tests do, in an after hook), or it
// goes when this process ends. Options: args for chromium besides these; or
// browser: 'firefox', with its executablePath and extraPrefsFirefox, for
// Firefox over WebDriver BiDi (which needs a socket, not a pipe); profile, a
// folder to make and use for the profile instead of a new one.
export async function launch(options = {}) {
  const firefox = options.browser === 'firefox';
  let profile = options.profile;
  if (profile) fs.mkdirSync(profile);
  else profile = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-chromium-'));
  let browser;
  try {
    browser = await puppeteer.launch(firefox ? {
      browser: 'firefox',
      executablePath: options.executablePath,
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: options.extraPrefsFirefox,
      timeout: LIMIT_MS,
      protocolTimeout: LIMIT_MS * 4,
    } : {
      executablePath: process.env.VOCI_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      pipe: true,
      userDataDir: profile,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', ...(options.args ?? [])],
      timeout: LIMIT_MS,
      protocolTimeout: LIMIT_MS * 4,
    });
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const handle = {
    browser,
    profile,
    async close() {
      open.delete(handle);
      try {
        await browser.close();
      } catch {
        browser.process()?.kill('SIGKILL');
      }
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
  open.add(handle);
  return handle;
}

function closeAllNow() {
  for (const handle of open) {
    handle.browser.process()?.kill('SIGKILL');
    fs.rmSync(handle.profile, { recursive: true, force: true, maxRetries: 3 });
  }
  open.clear();
}
process.on('exit', closeAllNow);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    closeAllNow();
    process.kill(process.pid, 'SIGKILL');
  });
}

// The one way a test waits: check() again and again, each time after
// between() (a moment, unless told), until it gives something other than
// false, null or undefined, which it returns; after limit (LIMIT_MS unless
// told) it fails, saying what it waited for and, if told, what it saw last
// (shown()).
export async function until(check, what, { between = moment, shown, limit = LIMIT_MS } = {}) {
  const deadline = Date.now() + limit;
  for (;;) {
    const result = await check();
    if (result !== false && result !== null && result !== undefined) return result;
    if (Date.now() > deadline) throw new Error(`waited ${limit} ms for ${what}${shown ? `; ${await shown()}` : ''}`);
    await between();
  }
}

function moment() {
  return new Promise((resolve) => setTimeout(resolve, 50));
}

// Waits until fn(...args), run in the page, gives a true value.
export function inPage(page, what, fn, ...args) {
  return until(async () => (await page.evaluate(fn, ...args)) || false, what);
}

// In the page: how many changes there have been under the element (to its
// attributes too, if asked), counted from the first time a test asked.
export function changesSoFar(selector, attributes = false) {
  const all = (window.vociCambi ??= new Map());
  const key = `${selector} ${attributes}`;
  let seen = all.get(key);
  if (!seen) {
    seen = { n: 0, waiting: [] };
    all.set(key, seen);
    new MutationObserver(() => {
      ++seen.n;
      for (const resolve of seen.waiting.splice(0)) resolve(true);
    }).observe(document.querySelector(selector), { childList: true, subtree: true, characterData: true, attributes });
  }
  return seen.n;
}

// In the page: resolves once there have been more than n changes under the
// element, or after a while (a page loaded again counts from nothing).
export function moreChangesThan(selector, attributes, n) {
  return new Promise((resolve) => {
    const seen = window.vociCambi?.get(`${selector} ${attributes}`);
    if (!seen || seen.n > n) return resolve(true);
    seen.waiting.push(resolve);
    setTimeout(() => resolve(false), 500);
  });
}

// The one way a test waits for what the page shows: look() again and again,
// as until() does; between two looks, for a change under the element, counted
// in the page from before the look, so that a change that comes while the
// test looks is not missed. run(fn, ...args) runs fn in the page.
export function untilChanged(run, { selector, attributes = false }, look, what, shown) {
  let n;
  return until(async () => {
    n = await run(changesSoFar, selector, attributes);
    return look();
  }, what, { between: () => run(moreChangesThan, selector, attributes, n), shown });
}

// The title's prompt on the screen: the page is up and its first run waits.
export const titleShown = (rows) => rows.some((row) => row.includes('Digita il nunmero'));

// In the page, before its own scripts: every instance of the program that the
// page creates is counted (window.vociIstanze) from its creation until it
// exits (the page calls onExit for an exit inside a wait too), aborts or
// fails to start, by wrapping the function that creates it; each instance's
// module is kept (moduli), for a test that reads its memory. Nothing on the page shows that a run given up
// for another has ended: the tests watch it from here.
export function watchInstances() {
  const conto = { create: 0, finite: 0, moduli: [] };
  window.vociIstanze = conto;
  let crea;
  function creaContata(opzioni) {
    ++conto.create;
    let finita = false;
    const fine = () => {
      if (!finita) ++conto.finite;
      finita = true;
    };
    for (const nome of ['onExit', 'onAbort']) {
      const suo = opzioni[nome];
      opzioni[nome] = (...argomenti) => {
        try {
          return suo?.(...argomenti);
        } finally {
          fine();
        }
      };
    }
    return crea(opzioni).then((modulo) => {
      conto.moduli.push(modulo);
      return modulo;
    }, (errore) => {
      fine();
      throw errore;
    });
  }
  Object.defineProperty(window, 'creaVoci', {
    configurable: true,
    get: () => crea && creaContata,
    set: (f) => {
      crea = f;
    },
  });
}

// Waits until every instance the page created has ended (one at least).
export function waitForNoInstanceLeft(page) {
  let seen;
  return until(async () => {
    // The counts alone: the modules kept beside them are whole heaps.
    seen = await page.evaluate(() => ({ create: window.vociIstanze.create, finite: window.vociIstanze.finite }));
    return seen.create > 0 && seen.create === seen.finite;
  }, 'every instance of the program to end', { shown: () => `created and ended: ${JSON.stringify(seen)}` });
}

// The one way a test opens the page: a new tab (of a browser or a browser
// context), on a device if given; bypassCSP lets a test add a script of its
// own (axe-core); prepare(page) does what must come before the page loads.
// The tab then loads the page (loadPage).
export async function openPage(browser, { viewport, bypassCSP = false, prepare } = {}) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (bypassCSP) await page.setBypassCSP(true);
  if (prepare) await prepare(page);
  await loadPage(page);
  return page;
}

// Loads the page in a tab, its instances watched from the start; waits for
// the first run's title, and notes the status line from then on.
export async function loadPage(page) {
  await page.evaluateOnNewDocument(watchInstances);
  await page.goto(PAGE_URL, { waitUntil: 'load', timeout: LIMIT_MS });
  await waitForScreen(page, titleShown, 'the title');
  await page.evaluate(noteStatus);
}

// A fresh run in a tab already open, through the page's own «Ricomincia»,
// which ends the run going on: for a case that needs a new run, not a new
// page.
export async function restart(page) {
  const run = await nextRun(page);
  await page.click('#ricomincia');
  await waitForState(page, 'in-corso', run);
  await waitForScreen(page, titleShown, 'the title of a new run');
}

// One tab for the cases of a file that need a fresh run and nothing else
// fresh: the first case opens it (open()), each next one brings it to the
// front and restarts the run in it. A case leaves it open.
export function sharedTab(open) {
  let page;
  return async () => {
    if (page && !page.isClosed()) {
      // A tab opened since is in front: this one is brought back, as a
      // student clicks it, or it is drawn and answers as a hidden tab.
      await page.bringToFront();
      await restart(page);
    } else {
      page = await open();
    }
    return page;
  };
}

// The terminal's 24 rows as the page's DOM holds them, each without the
// spaces after its last letter.
export function screen(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#terminale .xterm-rows > div')].map((row) =>
      row.textContent.replace(/\u00a0/g, ' ').replace(/ +$/, '')
    )
  );
}

// Waits until check(rows) is true for the screen; on timeout, fails showing
// it. Between two looks, it waits for a change to the terminal's rows.
export function waitForScreen(page, check, what = 'the screen') {
  let rows = [];
  return untilChanged((...a) => page.evaluate(...a), { selector: '#terminale .xterm-rows' }, async () => {
    rows = await screen(page);
    return check(rows) ? rows : false;
  }, what, () => `the screen was:\n${rows.join('\n')}`);
}

// Waits for a row that starts with this text.
export function waitForRow(page, start, what = JSON.stringify(start)) {
  return waitForScreen(page, (rows) => rows.some((row) => row.startsWith(start)), what);
}

// The page's state as its status line (#stato) says it: "Il programma è in esecuzione..." while a
// run goes on; once it has ended, how it ended. Run numbers count the runs
// the status line announced since the page was opened: a note of every text
// it showed, kept in the page by the test, which sees each text even when two
// follow in one task.
// In the page: the note, kept from now on (engines.mjs runs it in every engine).
export function noteStatus() {
  if (window.vociStati) return;
  const stato = document.getElementById('stato');
  window.vociStati = [stato.textContent];
  new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes) window.vociStati.push(node.textContent);
  }).observe(stato, { childList: true });
}

async function statusTexts(page) {
  await page.evaluate(noteStatus);
  return page.evaluate(() => window.vociStati);
}

function stateOf(texts) {
  const last = texts[texts.length - 1] ?? '';
  return {
    state: last.startsWith('Il programma è in esecuzione') ? 'in-corso' : last === '' ? '' : 'finito',
    run: texts.filter((text) => text.startsWith('Il programma è in esecuzione')).length,
  };
}

// Waits for the page's state ('in-corso' or 'finito'), of run number run if given.
export async function waitForState(page, state, run) {
  let now;
  await untilChanged((...a) => page.evaluate(...a), { selector: '#stato' }, async () => {
    now = stateOf(await statusTexts(page));
    return now.state === state && (run === undefined || now.run === run);
  }, `the state ${state}${run === undefined ? '' : ` of run ${run}`}`, () => `it was ${JSON.stringify(now)}`);
}

export async function runNumber(page) {
  return stateOf(await statusTexts(page)).run;
}

// The run number the next run will have.
export async function nextRun(page) {
  return (await runNumber(page)) + 1;
}

// Chooses an answers file in the page's file input, and waits for its run to end.
export async function runAnswers(page, file) {
  const run = await nextRun(page);
  await chooseAnswers(page, file);
  await waitForState(page, 'finito', run);
  return run;
}

export async function chooseAnswers(page, file) {
  const input = await page.$('#risposte');
  await input.uploadFile(file);
}

// Downloads go to a folder of the test's own, each reported when complete.
export async function catchDownloads(browser, folder) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: folder,
                                                      eventsEnabled: true });
  return session;
}

// Clicks "Salva l'output" and returns the file it saved: its name and bytes.
export async function saveOutput(page, session, folder) {
  let names = {};
  const begun = new Promise((resolve) => {
    session.on('Browser.downloadWillBegin', function listener(event) {
      session.off('Browser.downloadWillBegin', listener);
      names[event.guid] = event.suggestedFilename;
      resolve();
    });
  });
  const done = new Promise((resolve, reject) => {
    session.on('Browser.downloadProgress', function listener(event) {
      if (event.state === 'completed' || event.state === 'canceled') {
        session.off('Browser.downloadProgress', listener);
        if (event.state === 'canceled') reject(new Error('the download was cancelled'));
        else resolve(event.guid);
      }
    });
  });
  await page.click('#salva');
  await within(begun, 'the download to begin');
  const guid = await within(done, 'the saved output');
  const file = path.join(folder, guid);
  const bytes = fs.readFileSync(file);
  fs.rmSync(file);
  return { name: names[guid], bytes };
}

// A promise, or a failure after limit (LIMIT_MS unless told).
export function within(promise, what, limit = LIMIT_MS) {
  let timer;
  const failure = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`waited ${limit} ms for ${what}`)), limit);
  });
  return Promise.race([promise, failure]).finally(() => clearTimeout(timer));
}

// Where bytes first differ, for a failure message.
export function firstDifference(expected, actual) {
  let i = 0;
  while (i < expected.length && i < actual.length && expected[i] === actual[i]) ++i;
  const show = (b) => JSON.stringify(Buffer.from(b.subarray(Math.max(0, i - 40), i + 40)).toString('latin1'));
  return `first difference at byte ${i} of ${expected.length} expected, ${actual.length} written:\n` +
         `expected ${show(expected)}\nwritten  ${show(actual)}`;
}
