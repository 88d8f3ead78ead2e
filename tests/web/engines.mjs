// The page in three browser engines, driven the same way: Chromium and
// Firefox through puppeteer-core (Chromium over its own protocol, Firefox over
// WebDriver BiDi), WebKitGTK through its WebDriver server and
// selenium-webdriver, on an X server of its own. A tab here types real key
// events to whatever element of the page has the focus, reads the terminal's
// rows and the status line, chooses an answers file, saves the output, and
// puts text on the browser's clipboard by a real copy.
//
// Every engine is sent through a proxy on the loopback that answers nothing
// and notes every request, and where the driver reports requests, they are
// noted too: WATCH says which of the two tells whether a page asked for
// anything, in each engine.
//
// Every process started here (browser, driver, X server) is ended on every
// way out: by close(), by the exit and signal handlers of browser.mjs, and,
// should this process be killed outright, by a watcher that outlives it, which
// ends their process groups and removes their folders when this process's end
// of a pipe to it closes.
//
// Environment, besides browser.mjs's: VOCI_FIREFOX (firefox-esr),
// VOCI_WEBKIT_DRIVER (WebKitWebDriver), VOCI_XVFB (Xvfb).

import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

import * as chromium from './browser.mjs';
import { LIMIT_MS, noteStatus, PAGE_URL, titleShown, until, untilChanged, within } from './browser.mjs';

const require = createRequire(path.join(process.env.VOCI_WEB_MODULES, 'x.js'));

// How each engine's requests are watched. Chromium: its protocol's request
// events and the proxy (started with --disable-background-networking, it asks
// for nothing of its own). Firefox: WebDriver BiDi's request events alone,
// since the browser's own services (remote settings) go through the proxy too
// and cannot be told from a page's requests there. WebKitGTK: its driver
// reports no requests; the proxy alone, which its browser leaves alone.
export const WATCH = {
  chromium: 'request events and the loopback proxy',
  firefox: 'WebDriver BiDi request events',
  webkit: 'the loopback proxy',
};

// Everything of one engine lives in one folder, removed at the end, with a
// list of the process groups started for it. A watcher outlives this process:
// if this process ends without saying it is done (killed outright, say), the
// watcher's end of a pipe closes, and it ends those groups and removes the
// folder. Each group is noted the moment its process starts (Firefox notes
// its own, from a wrapper, before it becomes the browser), and forgotten
// once it has ended, so that no group of another's is ended in its place.
function keeper(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const list = path.join(folder, 'groups');
  fs.writeFileSync(list, '');
  // procps's kill, through env: dash's own takes no process group. TERM
  // first, which lets Xvfb remove its lock and socket, then KILL what is left
  // a second later: nothing here waits on that second but the watcher.
  const guard = spawn('sh', ['-c', 'if read -r _; then exit 0; fi; groups=$(cat "$0/groups"); ' +
                             'for g in $groups; do env kill -s TERM -- "-$g" 2>/dev/null; done; sleep 1; ' +
                             'for g in $groups; do env kill -s KILL -- "-$g" 2>/dev/null; done; rm -rf -- "$0"',
                             folder],
                      { stdio: ['pipe', 'ignore', 'ignore'], detached: true });
  guard.unref();
  guard.stdin.unref?.();
  guard.stdin.on('error', () => {});
  const groups = () => fs.readFileSync(list, 'utf8').split('\n').filter(Boolean).map(Number);
  const children = [];
  return {
    folder,
    list,
    note(child) {
      children.push(child);
      fs.appendFileSync(list, `${child.pid}\n`);
      child.once('exit', () => this.forget(child.pid));
    },
    // Asks the processes started here to end, the last started first (Xvfb,
    // asked so, removes its lock and socket), and waits for each, within the
    // bound; end() kills what is left.
    async stop() {
      for (const child of children.reverse()) {
        if (child.exitCode !== null || child.signalCode !== null) continue;
        const gone = new Promise((resolve) => child.once('exit', resolve));
        try {
          process.kill(-child.pid, 'SIGTERM');
        } catch {
          continue;
        }
        await within(gone, `${child.spawnfile} to end`).catch(() => {});
      }
    },
    forget(pid) {
      try {
        fs.writeFileSync(list, groups().filter((group) => group !== pid).map((group) => `${group}\n`).join(''));
      } catch {
        // the folder is gone: nothing left to end
      }
    },
    // Ends what is left of the groups, removes the folder, and lets the
    // watcher go.
    end() {
      let left = [];
      try {
        left = groups();
      } catch {
        // no folder
      }
      for (const group of left) {
        try {
          process.kill(-group, 'SIGKILL');
        } catch {
          // already gone
        }
      }
      fs.rmSync(folder, { recursive: true, force: true, maxRetries: 3 });
      guard.stdin.end('done\n');
    },
  };
}

// A loopback HTTP proxy that notes every request and refuses it.
async function startProxy() {
  const seen = [];
  const server = http.createServer((request, response) => {
    seen.push(`${request.method} ${request.url}`);
    response.writeHead(502, { connection: 'close' });
    response.end();
  });
  server.on('connect', (request, socket) => {
    seen.push(`CONNECT ${request.url}`);
    socket.destroy();
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    port: server.address().port,
    seen,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A page of its own that sends one request through the network: the proof
// that the watch on requests sees one.
export const PROBE_URL = 'http://voci-sonda.invalid/';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The text of a helper page for copying: two text fields, the first holding
// the text.
function copyPage(text) {
  const escaped = text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  return 'data:text/html;charset=utf-8,' +
         encodeURIComponent(`<!DOCTYPE html><textarea id="da">${escaped}</textarea><textarea id="a"></textarea>`);
}

// Launches an engine: { name, newTab(), requests(), close() }.
export async function launchEngine(name) {
  const proxy = await startProxy();
  try {
    if (name === 'chromium') return await launchPuppeteer(name, proxy);
    if (name === 'firefox') return await launchPuppeteer(name, proxy);
    if (name === 'webkit') return await launchWebKit(proxy);
    throw new Error(`no engine ${name}`);
  } catch (error) {
    await proxy.close();
    throw error;
  }
}

async function launchPuppeteer(name, proxy) {
  const keep = keeper(`voci-${name}-`);
  const downloads = path.join(keep.folder, 'downloads');
  fs.mkdirSync(downloads);
  const profile = path.join(keep.folder, 'profile');
  const requests = [];
  let handle, context, session;
  try {
    if (name === 'chromium') {
      // Chromium ends when this process's end of its pipe closes.
      handle = await chromium.launch({
        profile,
        args: [`--proxy-server=http://127.0.0.1:${proxy.port}`, '--proxy-bypass-list=<-loopback>'],
      });
      context = handle.browser.defaultBrowserContext();
      session = await chromium.catchDownloads(handle.browser, downloads);
    } else {
      // Firefox, through a wrapper that notes its process group and then
      // becomes the browser: puppeteer starts it in a group of its own.
      const wrapper = path.join(keep.folder, 'firefox');
      fs.writeFileSync(wrapper, `#!/bin/sh\necho $$ >> '${keep.list}'\n` +
                                `exec '${process.env.VOCI_FIREFOX || '/usr/bin/firefox-esr'}' "$@"\n`, { mode: 0o755 });
      handle = await chromium.launch({
        browser: 'firefox',
        executablePath: wrapper,
        profile,
        extraPrefsFirefox: {
          'network.proxy.type': 1,
          'network.proxy.http': '127.0.0.1',
          'network.proxy.http_port': proxy.port,
          'network.proxy.ssl': '127.0.0.1',
          'network.proxy.ssl_port': proxy.port,
          'network.proxy.no_proxies_on': '',
          'network.proxy.allow_hijacking_localhost': true,
        },
      });
      handle.browser.process().once('exit', () => keep.forget(handle.browser.process().pid));
      context = await handle.browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
    }
  } catch (error) {
    await handle?.close();
    keep.end();
    throw error;
  }

  return {
    name,
    requests: () => (name === 'chromium' ? [...proxy.seen, ...requests] : [...requests]),
    async newTab() {
      const page = await context.newPage();
      // The tab in front, as the one a student looks at: its page has the focus.
      await page.bringToFront();
      page.on('request', (request) => {
        const url = request.url();
        if (url !== PAGE_URL && !url.startsWith('data:')) requests.push(`${request.method()} ${url}`);
      });
      const keys = name === 'chromium' ? await page.createCDPSession() : null;
      return puppeteerTab(name, page, keys, async () => {
        if (name === 'chromium') return chromium.saveOutput(page, session, downloads);
        return saveFirefoxOutput(handle.browser, page, downloads);
      });
    },
    async close() {
      try {
        await handle.close();
        await proxy.close();
      } finally {
        keep.end();
      }
    },
  };
}

// Firefox reports a download's end over WebDriver BiDi, with the file's path.
async function saveFirefoxOutput(browser, page, folder) {
  const connection = browser.connection;
  let name;
  const begun = new Promise((resolve) => {
    connection.on('browsingContext.downloadWillBegin', function listener(event) {
      connection.off('browsingContext.downloadWillBegin', listener);
      name = event.suggestedFilename;
      resolve();
    });
  });
  const ended = new Promise((resolve, reject) => {
    connection.on('browsingContext.downloadEnd', function listener(event) {
      connection.off('browsingContext.downloadEnd', listener);
      if (event.status === 'complete') resolve(event.filepath);
      else reject(new Error(`the download ended ${event.status}`));
    });
  });
  await page.click('#salva');
  await within(begun, 'the download to begin');
  const file = await within(ended, 'the saved output');
  if (path.dirname(file) !== folder) throw new Error(`the download went to ${file}`);
  const bytes = fs.readFileSync(file);
  fs.rmSync(file);
  return { name, bytes };
}

// Characters a US keyboard has a key for: puppeteer types them with their
// keys. Others (è, €) come from keys of other layouts.
const usKeys = /^[\x20-\x7e\n]$/;

function puppeteerTab(engine, page, keys, save) {
  const tab = {
    engine,
    page,
    run: (fn, ...args) => page.evaluate(fn, ...args),
    async goto(url) {
      await page.bringToFront();
      await page.goto(url, { waitUntil: 'load', timeout: LIMIT_MS });
    },
    async type(text) {
      for (const letter of text) {
        if (usKeys.test(letter) || !keys) await page.keyboard.type(letter);
        else {
          // As a key of an Italian keyboard sends it: key down with its
          // letter, which the browser types, and key up.
          await keys.send('Input.dispatchKeyEvent', { type: 'keyDown', key: letter, text: letter, unmodifiedText: letter });
          await keys.send('Input.dispatchKeyEvent', { type: 'keyUp', key: letter });
        }
      }
    },
    async press(key) {
      await page.keyboard.press(key);
    },
    async ctrl(letter) {
      await page.keyboard.down('Control');
      await page.keyboard.press(letter);
      await page.keyboard.up('Control');
    },
    async click(selector) {
      await page.click(selector);
    },
    async chooseAnswers(file) {
      const input = await page.$('#risposte');
      await input.uploadFile(file);
    },
    saveOutput: save,
    async close() {
      await page.close();
    },
  };
  return withCommonSteps(tab);
}

// WebKitGTK: its WebDriver server on a free loopback port, on an X server
// started here, with a home of its own (its caches, and the downloads, which
// its browser saves in the home folder).
async function launchWebKit(proxy) {
  const { Builder, By, Key } = require('selenium-webdriver');
  const keep = keeper('voci-webkit-');
  const folder = keep.folder;
  const home = path.join(folder, 'home');
  fs.mkdirSync(home);
  const driverGroups = [];
  let driver;
  try {
    const display = await startX(keep);
    const env = {
      ...process.env,
      DISPLAY: `:${display}`,
      XAUTHORITY: path.join(folder, 'Xauthority'),
      HOME: home,
      XDG_CACHE_HOME: path.join(folder, 'cache'),
      XDG_CONFIG_HOME: path.join(folder, 'config'),
      XDG_DATA_HOME: path.join(folder, 'data'),
      XDG_RUNTIME_DIR: folder,
      NO_AT_BRIDGE: '1',
    };
    const port = await startDriver(env, keep, driverGroups);
    driver = await within(
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: 'MiniBrowser',
          proxy: { proxyType: 'manual', httpProxy: `127.0.0.1:${proxy.port}`, sslProxy: `127.0.0.1:${proxy.port}` },
        })
        .build(),
      'a WebKitGTK session'
    );
  } catch (error) {
    keep.end();
    throw error;
  }

  const keys = { Enter: Key.ENTER, Backspace: Key.BACK_SPACE };
  // Each command bounded: selenium-webdriver's own wait for an answer has none.
  const send = (command, what) => within(command, `WebKitWebDriver to ${what}`);
  const tab = {
    engine: 'webkit',
    driver,
    run: (fn, ...args) => send(driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args), 'run a script'),
    async goto(url) {
      await send(driver.get(url), `load ${url.slice(0, 60)}`);
    },
    async type(text) {
      await send(driver.actions().sendKeys(...[...text].map((l) => (l === '\n' ? Key.ENTER : l))).perform(), 'type');
    },
    async press(key) {
      await send(driver.actions().sendKeys(keys[key] ?? key).perform(), `press ${key}`);
    },
    async ctrl(letter) {
      await send(driver.actions().keyDown(Key.CONTROL).sendKeys(letter).keyUp(Key.CONTROL).perform(), `press Ctrl+${letter}`);
    },
    // A person clicks what stands still. After a control is used, the page
    // scrolls its answer field into view; a click WebKitWebDriver aims
    // before that scroll has reached the browser's window lands on what took
    // the button's place. So a click waits for three frames without a scroll.
    async click(selector) {
      await send(driver.executeAsyncScript(stillFrames, 3), 'wait for the page to stand still');
      await send(driver.findElement(By.css(selector)).then((element) => element.click()), `click ${selector}`);
    },
    async chooseAnswers(file) {
      await send(driver.findElement(By.css('#risposte')).then((input) => input.sendKeys(file)), 'choose a file');
    },
    // The browser saves in its home folder, under the page's name; it may
    // make the file first and write it after, so the file is whole once no
    // process of the driver's (its browser's network process) holds it open.
    async saveOutput() {
      const file = path.join(home, 'uscita.txt');
      fs.rmSync(file, { force: true });
      await tab.click('#salva');
      await until(() => fs.existsSync(file) && !heldOpen(file, driverGroups),
                  'the saved output in the home folder, written and closed');
      const bytes = fs.readFileSync(file);
      fs.rmSync(file);
      return { name: path.basename(file), bytes };
    },
    async close() {
      await tab.goto('about:blank');
    },
  };
  withCommonSteps(tab);

  return {
    name: 'webkit',
    requests: () => [...proxy.seen],
    async newTab() {
      return tab;
    },
    async close() {
      try {
        await within(driver.quit(), 'the WebKitGTK session to end');
        await proxy.close();
      } finally {
        await keep.stop();
        keep.end();
      }
    },
  };
}

// A script for WebDriver's executeAsyncScript: done after `frames` frames in
// a row with the page's scroll where it was.
const stillFrames = `
  const [frames, done] = arguments;
  let place = scrollX + ',' + scrollY;
  let still = 0;
  (function look() {
    requestAnimationFrame(() => {
      const now = scrollX + ',' + scrollY;
      still = now === place ? still + 1 : 0;
      place = now;
      if (still >= frames) done();
      else look();
    });
  })();`;

// Whether a process in one of these process groups has the file open.
function heldOpen(file, groups) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const group = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
      if (!groups.includes(group)) continue;
      for (const fd of fs.readdirSync(`/proc/${entry}/fd`))
        if (fs.readlinkSync(`/proc/${entry}/fd/${fd}`) === file) return true;
    } catch {
      // gone meanwhile
    }
  }
  return false;
}

// An X authority file in the folder with a fresh cookie whose entry fits any
// display (family "wild", no address, no number), so that it can be written
// before the server says its number; its path.
export function xauthority(folder) {
  const name = Buffer.from('MIT-MAGIC-COOKIE-1');
  const cookie = crypto.randomBytes(16);
  const u16 = (n) => {
    const b = Buffer.alloc(2);
    b.writeUInt16BE(n);
    return b;
  };
  const authority = path.join(folder, 'Xauthority');
  fs.writeFileSync(authority, Buffer.concat([u16(0xffff), u16(0), u16(0), u16(name.length), name, u16(cookie.length), cookie]),
                   { mode: 0o600 });
  return authority;
}

// Xvfb on the first free display, told by the server itself (-displayfd), with
// a cookie only this process's children know. The cookie's entry fits any
// display (family "wild", no address, no number), so it is written before the
// number is known.
async function startX(keep) {
  const folder = keep.folder;
  const authority = xauthority(folder);
  const x = spawn(process.env.VOCI_XVFB || 'Xvfb',
                  ['-displayfd', '3', '-auth', authority, '-nolisten', 'tcp', '-noreset', '-screen', '0', '1280x1024x24'],
                  { stdio: ['ignore', 'ignore', 'pipe', 'pipe'], detached: true });
  keep.note(x);
  let log = '';
  x.stderr.on('data', (data) => (log += data));
  const display = await within(
    new Promise((resolve, reject) => {
      let told = '';
      x.stdio[3].on('data', (data) => {
        told += data;
        if (told.includes('\n')) resolve(told.trim());
      });
      x.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it told its display:\n${log}`)));
      x.once('error', reject);
    }),
    'Xvfb to tell its display'
  );
  x.stderr.removeAllListeners('data');
  x.stderr.resume();
  return display;
}

// The driver on a port that was free a moment ago: if another program took
// it meanwhile, the driver ends, and another port is tried.
async function startDriver(env, keep, groups) {
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    const driver = spawn(process.env.VOCI_WEBKIT_DRIVER || 'WebKitWebDriver', [`--port=${port}`, '--host=local'],
                         { env, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    keep.note(driver);
    let log = '';
    driver.stderr.on('data', (data) => (log += data));
    let ended = false;
    driver.once('exit', () => (ended = true));
    const ready = await until(async () => {
      if (ended) return 'ended';
      try {
        const response = await fetch(`http://127.0.0.1:${port}/status`);
        return response.ok ? 'ready' : false;
      } catch {
        return false;
      }
    }, 'WebKitWebDriver to listen');
    if (ready === 'ready') {
      groups.push(driver.pid);
      return port;
    }
    if (attempt === 2) throw new Error(`WebKitWebDriver would not start:\n${log}`);
  }
}

// What every tab does the same way in every engine, on top of its engine's
// steps (run, goto, type, press, ctrl, click, chooseAnswers, saveOutput).
function withCommonSteps(tab) {
  Object.assign(tab, {
    // Opens the page (or a copy of it at url), as browser.mjs's openPage does.
    async openPage(url = PAGE_URL) {
      await tab.goto(url);
      await tab.waitForScreen(titleShown, 'the title');
      await tab.run(noteStatus);
      await tab.focusIsInThePage();
    },
    // The page gives its answer field the focus: keys typed go there.
    async focusIsInThePage() {
      await until(() => tab.run(() => document.activeElement !== null && document.activeElement !== document.body),
                  'the page to give an element the focus');
    },
    screen() {
      return tab.run(() =>
        [...document.querySelectorAll('#terminale .xterm-rows > div')].map((row) =>
          row.textContent.replace(/\u00a0/g, ' ').replace(/ +$/, '')));
    },
    status() {
      return tab.run(() => document.getElementById('stato').textContent);
    },
    waitForScreen(check, what = 'the screen') {
      let rows = [];
      return untilChanged(tab.run, { selector: '#terminale .xterm-rows' }, async () => {
        rows = await tab.screen();
        return check(rows) ? rows : false;
      }, `${tab.engine}: ${what}`, () => `the screen was:\n${rows.join('\n')}`);
    },
    waitForStatus(check, what = 'the status line') {
      let text;
      return untilChanged(tab.run, { selector: '#stato' }, async () => {
        text = await tab.status();
        return check(text) ? text : false;
      }, `${tab.engine}: ${what}`, () => `it said ${JSON.stringify(text)}`);
    },
    // Every text the status line showed since the page was opened.
    statusLog() {
      return tab.run(() => window.vociStati);
    },
    // Chooses an answers file and waits for its run to end: the status line
    // says the run with that file goes on, and then something else.
    async runAnswers(file) {
      const from = (await tab.statusLog()).length;
      await tab.chooseAnswers(file);
      const name = path.basename(file);
      await until(async () => {
        const texts = (await tab.statusLog()).slice(from);
        const started = texts.findIndex((text) => text.startsWith('Il programma è in esecuzione') && text.includes(name));
        return started >= 0 && texts.slice(started + 1).some((text) => !text.startsWith('Il programma è in esecuzione'));
      }, `the run of ${name} to start and end`);
    },
    // Puts text on the browser's clipboard as a user does: selects it in a
    // text field with Ctrl+A and copies it with Ctrl+C, both real keys; then
    // pastes it with Ctrl+V into a second field, which must then hold it, so
    // that a paste that fails later is the page's fault, not the driver's.
    // Leaves the tab on that helper page.
    async copy(text) {
      await tab.goto(copyPage(text));
      await tab.run(() => document.getElementById('da').focus());
      await tab.ctrl('a');
      await tab.ctrl('c');
      await tab.run(() => document.getElementById('a').focus());
      await tab.ctrl('v');
      return tab.run(() => document.getElementById('a').value);
    },
  });
  return tab;
}
