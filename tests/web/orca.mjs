// The page heard through Debian's Orca, as a blind student hears it: a desktop
// of its own for each engine (an X server, a session bus, the accessibility
// bus, speech-dispatcher speaking through libao's null driver, and Orca
// logging every utterance), the browser shown on it, and keys typed as real X
// events (xdotool), which take the path a person's keys take, through Orca
// first.
//
// What Orca says is read from its debug log, one "SPEECH OUTPUT" line per
// utterance, as it writes it: the log goes to a terminal of its own (script),
// so that Orca's Python writes it line by line. Every wait is for an
// utterance or for the page's state, within a bound.
//
// Every process started for a desktop carries a mark in its environment (the
// desktop's folder); a watcher that outlives this process ends every process
// so marked, however it left its process group (speech-dispatcher's modules,
// the browser's helpers), when this process's end of a pipe to it closes, and
// stop() does the same on the way out.
//
// Environment, besides browser.mjs's: VOCI_ORCA, VOCI_XVFB, VOCI_XDOTOOL,
// VOCI_DBUS_DAEMON, VOCI_SPEECHD, VOCI_ATSPI_LAUNCHER, VOCI_FIREFOX,
// VOCI_WEBKIT_DRIVER.

import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

import { LIMIT_MS, PAGE_URL, until, within } from './browser.mjs';
import { xauthority } from './engines.mjs';
import { speechReader } from './orca_speech.mjs';

const require = createRequire(path.join(process.env.VOCI_WEB_MODULES, 'x.js'));

const tool = (name, fallback) => process.env[name] || fallback;
const ORCA = tool('VOCI_ORCA', 'orca');
const XVFB = tool('VOCI_XVFB', 'Xvfb');
const XDOTOOL = tool('VOCI_XDOTOOL', 'xdotool');
const DBUS_DAEMON = tool('VOCI_DBUS_DAEMON', 'dbus-daemon');
const SPEECHD = tool('VOCI_SPEECHD', 'speech-dispatcher');
const ATSPI = tool('VOCI_ATSPI_LAUNCHER', '/usr/libexec/at-spi-bus-launcher');

export const MARK = 'VOCI_ORCA_DESKTOP';

function run(file, args, env) {
  return new Promise((resolve, reject) => {
    execFile(file, args, { env, timeout: LIMIT_MS }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${file} ${args.join(' ')}: ${error.message}\n${stderr}`));
      else resolve(stdout);
    });
  });
}

// The processes whose environment holds this desktop's mark, by pid.
function marked(folder) {
  const found = [];
  const mark = Buffer.from(`${MARK}=${folder}\0`);
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/environ`).includes(mark)) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

function signal(pids, name) {
  for (const pid of pids) {
    try {
      process.kill(pid, name);
    } catch {
      // already gone
    }
  }
}

// A desktop's folder and its watcher. The watcher, should this process go
// without a word, ends the marked processes (TERM, then KILL a second later)
// and removes the folder.
function keeper() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-orca-'));
  const guard = spawn('sh', ['-c',
    'if read -r _; then exit 0; fi; ' +
    'ends() { for f in /proc/[0-9]*/environ; do ' +
    '  if tr "\\0" "\\n" < "$f" 2>/dev/null | grep -qxF "$1=$0"; then p=${f#/proc/}; echo "${p%/environ}"; fi; done; }; ' +
    'for p in $(ends ' + MARK + '); do env kill -s TERM "$p" 2>/dev/null; done; sleep 1; ' +
    'for p in $(ends ' + MARK + '); do env kill -s KILL "$p" 2>/dev/null; done; rm -rf -- "$0"', folder],
    { stdio: ['pipe', 'ignore', 'ignore'], detached: true, env: { PATH: process.env.PATH } });
  guard.unref();
  guard.stdin.unref?.();
  guard.stdin.on('error', () => {});
  return {
    folder,
    // Ends every marked process: TERM, then, within the bound, KILL.
    async sweep() {
      signal(marked(folder), 'SIGTERM');
      await until(() => marked(folder).length === 0, 'the desktop\'s processes to end', { limit: 5000 }).catch(() => {
        signal(marked(folder), 'SIGKILL');
      });
      await until(() => marked(folder).length === 0, 'the desktop\'s processes to be killed', { limit: 5000 }).catch(() => {});
    },
    end() {
      fs.rmSync(folder, { recursive: true, force: true, maxRetries: 3 });
      guard.stdin.end('done\n');
    },
  };
}

// Xvfb on the first free display, told by the server itself, with a cookie
// only this desktop's processes know (an entry that fits any display).
async function startX(folder, env) {
  const authority = xauthority(folder);
  const x = spawn(XVFB, ['-displayfd', '3', '-auth', authority, '-nolisten', 'tcp', '-noreset', '-screen', '0', '1280x1024x24'],
                  { stdio: ['ignore', 'ignore', 'pipe', 'pipe'], env });
  let log = '';
  x.stderr.on('data', (data) => (log += data));
  const display = await within(new Promise((resolve, reject) => {
    let told = '';
    x.stdio[3].on('data', (data) => {
      told += data;
      if (told.includes('\n')) resolve(told.trim());
    });
    x.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it told its display:\n${log}`)));
    x.once('error', reject);
  }), 'Xvfb to tell its display');
  return { display: `:${display}`, authority };
}

// A session bus of its own: dbus-daemon, which prints its address once it
// listens.
async function startBus(folder, env) {
  const bus = spawn(DBUS_DAEMON, ['--session', '--nofork', '--nopidfile', `--address=unix:path=${folder}/bus`,
                                  '--print-address=1'], { stdio: ['ignore', 'pipe', 'pipe'], env });
  return within(new Promise((resolve, reject) => {
    let told = '';
    bus.stdout.on('data', (data) => {
      told += data;
      if (told.includes('\n')) resolve(told.trim());
    });
    bus.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code})`)));
    bus.once('error', reject);
  }), 'the session bus');
}

// speech-dispatcher, with a configuration of its own: espeak-ng, its audio to
// libao, which $HOME/.libao sends to the null driver (nothing to hear, and
// nothing to block on); Italian by default.
function speechConfig(folder) {
  const config = path.join(folder, 'speech-dispatcher');
  fs.cpSync('/etc/speech-dispatcher', config, { recursive: true, dereference: true });
  const conf = path.join(config, 'speechd.conf');
  const lines = fs.readFileSync(conf, 'utf8').split('\n')
    .filter((line) => !/^\s*(AudioOutputMethod|DefaultModule|DefaultLanguage|LogDir|AddModule|Include)\b/.test(line));
  lines.push('AudioOutputMethod "libao"', 'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"',
             'DefaultModule espeak-ng', 'DefaultLanguage "it"', `LogDir "${folder}/speechd-log"`, 'DisableAutoSpawn');
  fs.mkdirSync(path.join(folder, 'speechd-log'));
  fs.writeFileSync(conf, lines.join('\n') + '\n');
  return config;
}

// The desktop: { env, display, keys, speech, startBrowser helpers, stop() }.
export async function startDesktop(name) {
  const keep = keeper();
  const folder = keep.folder;
  try {
    const home = path.join(folder, 'home');
    fs.mkdirSync(home);
    fs.writeFileSync(path.join(home, '.libao'), 'default_driver=null\n');
    const runtime = path.join(folder, 'run');
    fs.mkdirSync(runtime, { mode: 0o700 });
    const env = {
      PATH: process.env.PATH,
      [MARK]: folder,
      HOME: home,
      XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: path.join(folder, 'config'),
      XDG_CACHE_HOME: path.join(folder, 'cache'),
      XDG_DATA_HOME: path.join(folder, 'data'),
      TMPDIR: folder,
      LANG: 'C.UTF-8',
      LANGUAGE: 'it',
    };
    const x = await startX(folder, env);
    Object.assign(env, { DISPLAY: x.display, XAUTHORITY: x.authority });
    // An Italian keyboard: è has a key of its own, as on a student's.
    await run('setxkbmap', ['-layout', 'it'], env);
    env.DBUS_SESSION_BUS_ADDRESS = await startBus(folder, env);
    Object.assign(env, { GTK_MODULES: 'gail:atk-bridge', GNOME_ACCESSIBILITY: '1', QT_ACCESSIBILITY: '1' });

    const launcher = spawn(ATSPI, ['--launch-immediately'], { stdio: 'ignore', env });
    launcher.on('error', () => {});
    await until(() => run('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                                        'org.a11y.Bus.GetAddress'], env).then(() => true, () => false),
                'the accessibility bus');
    await run('gsettings', ['set', 'org.gnome.desktop.interface', 'toolkit-accessibility', 'true'], env);

    const socket = path.join(runtime, 'speechd.sock');
    const speechd = spawn(SPEECHD, ['-s', '-t', '0', '-C', speechConfig(folder), '-c', 'unix_socket', '-S', socket],
                          { stdio: 'ignore', env });
    speechd.on('error', () => {});
    await until(() => fs.existsSync(socket), 'speech-dispatcher\'s socket');
    env.SPEECHD_ADDRESS = `unix_socket:${socket}`;

    const speech = await startOrca(folder, env);
    return {
      name,
      env,
      folder,
      speech,
      // Keys as X events, to the window that has the X focus.
      async keys(...names) {
        await run(XDOTOOL, ['key', '--clearmodifiers', '--delay', '30', ...names], env);
      },
      async type(text) {
        await run(XDOTOOL, ['type', '--clearmodifiers', '--delay', '30', '--', text], env);
      },
      // Gives the X focus (there is no window manager) to the largest shown
      // window whose name includes this, and the pointer to its middle.
      async focusWindow(named) {
        const windows = (await run(XDOTOOL, ['search', '--onlyvisible', '--name', named], env).catch(() => ''))
          .split('\n').filter(Boolean);
        let best = null;
        for (const id of windows) {
          const shape = await run(XDOTOOL, ['getwindowgeometry', '--shell', id], env).catch(() => '');
          const get = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(shape)?.[1] ?? 0);
          const area = get('WIDTH') * get('HEIGHT');
          if (!best || area > best.area) best = { id, area, x: get('X') + get('WIDTH') / 2, y: get('Y') + get('HEIGHT') / 2 };
        }
        if (!best) throw new Error(`no window named ${named}`);
        await run(XDOTOOL, ['mousemove', String(Math.round(best.x)), String(Math.round(best.y)), 'windowfocus', '--sync', best.id], env);
        return best.id;
      },
      async stop() {
        try {
          await speech.stop();
        } finally {
          await keep.sweep();
          keep.end();
        }
      },
    };
  } catch (error) {
    await keep.sweep();
    keep.end();
    throw error;
  }
}

// Orca, its log read as it is written: every utterance, in order
// (orca_speech.mjs), and the lines around it.
async function startOrca(folder, env) {
  const prefs = path.join(folder, 'orca');
  fs.mkdirSync(prefs);
  const command = `exec '${ORCA}' --debug --debug-file=/dev/stdout --user-prefs='${prefs}'`;
  const orca = spawn('script', ['-qfec', command, '/dev/null'], { stdio: ['pipe', 'pipe', 'pipe'], env });
  orca.on('error', () => {});
  const { said, moves, line: read } = speechReader();
  const lines = [];
  let part = '';
  const waiting = new Set();
  orca.stdout.on('data', (data) => {
    part += data.toString('utf8').replace(/\r/g, '');
    const complete = part.split('\n');
    part = complete.pop();
    for (const line of complete) {
      lines.push(line);
      read(line);
    }
    for (const wake of waiting) wake();
  });
  let ended = false;
  orca.once('exit', () => {
    ended = true;
    for (const wake of waiting) wake();
  });
  const speech = {
    said,
    moves,
    lines,
    // Waits until check(said) holds, and returns its value.
    wait(check, what, limit = LIMIT_MS) {
      return new Promise((resolve, reject) => {
        const test = () => {
          let value;
          try {
            value = check(said);
          } catch (error) {
            finish();
            reject(error);
            return;
          }
          if (value) {
            finish();
            resolve(value);
          } else if (ended) {
            finish();
            reject(new Error(`Orca ended while waiting for ${what}; it said:\n${said.map((s) => s.text).join('\n')}`));
          }
        };
        const timer = setTimeout(() => {
          finish();
          reject(new Error(`waited ${limit} ms for Orca to say ${what}; it said last:\n` +
                           said.slice(-12).map((s) => s.text).join('\n')));
        }, limit);
        const finish = () => {
          clearTimeout(timer);
          waiting.delete(test);
        };
        waiting.add(test);
        test();
      });
    },
    async stop() {
      if (ended) return;
      orca.kill('SIGTERM');
      await within(new Promise((resolve) => orca.once('exit', resolve)), 'Orca to end', 10000).catch(() => {});
    },
  };
  await speech.wait((s) => s.length > 0, 'its first words (Orca started)', LIMIT_MS * 2);
  return speech;
}

// A browser on the desktop, shown (not headless), its accessibility on, the
// page open in it and its window given the X focus: { page, run(fn), close() }.
export async function openBrowser(desktop, engine, url = PAGE_URL) {
  const folder = path.join(desktop.folder, engine);
  fs.mkdirSync(folder);
  if (engine === 'webkit') return openWebKit(desktop, folder, url);
  const puppeteer = require('puppeteer-core');
  const options = engine === 'chromium' ? {
    executablePath: process.env.VOCI_CHROMIUM || '/usr/bin/chromium',
    pipe: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--disable-dev-shm-usage', '--force-renderer-accessibility', '--window-position=0,0',
           '--window-size=1280,1000', '--password-store=basic', '--disable-features=Translate', url],
  } : {
    browser: 'firefox',
    executablePath: process.env.VOCI_FIREFOX || '/usr/bin/firefox-esr',
    extraPrefsFirefox: { 'accessibility.force_disabled': 0 },
    args: [url],
  };
  const browser = await puppeteer.launch({
    ...options,
    headless: false,
    userDataDir: path.join(folder, 'profile'),
    env: desktop.env,
    timeout: LIMIT_MS,
    protocolTimeout: LIMIT_MS * 4,
  });
  // The page given on the command line, as a student opens it: the browser
  // starts with its content focused, not its address bar.
  const page = await until(async () => (await browser.pages()).find((p) => p.url() === url), 'the page to open');
  await page.waitForFunction(() => document.readyState === 'complete', { timeout: LIMIT_MS });
  return {
    page,
    pid: browser.process().pid,
    run: (fn, ...args) => page.evaluate(fn, ...args),
    goto: (url) => page.goto(url, { waitUntil: 'load', timeout: LIMIT_MS }),
    async close() {
      await within(browser.close(), 'the browser to close', 10000).catch(() => browser.process()?.kill('SIGKILL'));
    },
  };
}

async function openWebKit(desktop, folder, url) {
  const { Builder } = require('selenium-webdriver');
  const port = await new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
  const driverProcess = spawn(process.env.VOCI_WEBKIT_DRIVER || 'WebKitWebDriver', [`--port=${port}`, '--host=local'],
                              { env: desktop.env, stdio: 'ignore' });
  driverProcess.on('error', () => {});
  await until(async () => {
    try {
      return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
    } catch {
      return false;
    }
  }, 'WebKitWebDriver to listen');
  const driver = await within(new Builder().usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({ browserName: 'MiniBrowser' }).build(), 'a WebKitGTK session');
  const send = (command, what) => within(command, `WebKitWebDriver to ${what}`);
  await send(driver.get(url), 'load the page');
  return {
    driver,
    pid: driverProcess.pid,
    run: (fn, ...args) => send(driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args), 'run a script'),
    goto: (url) => send(driver.get(url), 'load the page'),
    async close() {
      await within(driver.quit(), 'the WebKitGTK session to end', 10000).catch(() => {});
      driverProcess.kill('SIGTERM');
    },
  };
}
