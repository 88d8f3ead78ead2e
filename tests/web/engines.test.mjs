// One table of cases, run in the engine VOCI_ENGINE names (firefox or webkit;
// the Chromium files hold each case for Chromium): what a student does at the
// page with a desktop keyboard, each key a real key event sent to whatever
// element the page gave the focus, where engines differ, and no request made
// by the page over all of them.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { firstDifference, until } from './browser.mjs';
import { launchEngine, PROBE_URL, WATCH } from './engines.mjs';
import { closing, entry, exactly, listing, pause, title } from './screens.mjs';

const name = process.env.VOCI_ENGINE;
const transcripts = process.env.TRANSCRIPTS_DIR;
let engine;

before(async () => {
  engine = await launchEngine(name);
});
after(async () => {
  await engine?.close();
});

async function expectScreen(tab, text, what) {
  await tab.waitForScreen(exactly(text), what);
}

async function typeLine(tab, text) {
  await tab.type(text);
  await tab.press('Enter');
}

const running = (text) => text.startsWith('Il programma è in esecuzione');
const ended = (text) => text !== '' && !running(text);

// The saved output of a run at the keyboard holds the listing's bytes.
async function expectListed(tab, words) {
  const { bytes } = await tab.saveOutput();
  const listed = Buffer.from(words.map((word, i) => `\n\t dato ${i + 1} : ${word}`).join(''));
  assert.ok(bytes.includes(listed), `the saved output lacks ${JSON.stringify(listed.toString())}:\n` +
                                    JSON.stringify(bytes.toString('latin1')));
  return bytes;
}

// The native program's output for an answers file: what the page must save.
function nativeOutput(file) {
  return execFileSync(process.env.VOCI_NATIVE, { input: fs.readFileSync(file), maxBuffer: 1 << 24 });
}

const cases = {
  // The pause takes one key, an è too, unechoed, and leaves nothing of it for
  // the answer that follows.
  async 'the typed dialogue: two passes, the pause taking one key, the listing, the closing screen'(tab) {
    await expectScreen(tab, title, 'the title');
    await tab.type('2');
    await expectScreen(tab, title + '2', 'the count echoed');
    await tab.press('Enter');
    await expectScreen(tab, entry(['ciao'], 0), 'the first prompt');
    await typeLine(tab, 'ciao');
    await expectScreen(tab, entry(['ciao', 'mondo'], 1), 'the second prompt');
    await typeLine(tab, 'mondo');
    await expectScreen(tab, entry(['ciao', 'mondo']) + '\n\n' + pause, 'the pause');
    await tab.type('\u00e8');
    await expectScreen(tab, listing(['ciao', 'mondo']), 'the listing and the repeat question, the key not echoed');
    await typeLine(tab, 'S');
    await expectScreen(tab, title, 'the title of the second pass: the answer was S, not the key');
    await typeLine(tab, '1');
    await typeLine(tab, 'uno');
    await tab.press('Enter');
    await expectScreen(tab, listing(['uno']), 'the second listing');
    assert.ok(running(await tab.status()), await tab.status());
    await typeLine(tab, 'n');
    await expectScreen(tab, closing, 'the closing screen');
    await tab.press('Enter');
    await tab.waitForStatus(ended, 'the status line to say the program ended');
    // Saved as the program writes to a file: as the native program's output
    // for the same answers, whose pauses take no key.
    const { bytes } = await tab.saveOutput();
    const expected = execFileSync(process.env.VOCI_NATIVE, { input: '2\nciao\nmondo\nS\n1\nuno\nn\n' });
    assert.ok(expected.equals(bytes), `the saved output: ${firstDifference(expected, bytes)}`);
  },

  async 'accented letters typed on their own keys reach the program as UTF-8'(tab) {
    const words = ['citt\u00e0', 'perch\u00e9', 'pi\u00f9', '\u20acuro'];
    await typeLine(tab, String(words.length));
    for (const [i, word] of words.entries()) {
      await tab.type(word);
      await expectScreen(tab, entry(words.slice(0, i + 1), i) + word, `${word} echoed`);
      await tab.press('Enter');
    }
    await tab.press('Enter');
    await expectScreen(tab, listing(words), 'the listing');
    await expectListed(tab, words);
  },

  async 'Backspace erases the last letter, an accented one whole'(tab) {
    await typeLine(tab, '2');
    await tab.type('caffe');
    await tab.press('Backspace');
    await expectScreen(tab, entry(['caff'], 0) + 'caff', 'the e erased');
    await tab.type('\u00e8');
    await tab.press('Enter');
    await tab.type('perch\u00e8');
    await tab.press('Backspace');
    await expectScreen(tab, entry(['caff\u00e8', 'perch'], 1) + 'perch', 'the \u00e8 erased whole');
    await typeLine(tab, '\u00e9');
    await tab.press('Enter');
    await expectScreen(tab, listing(['caff\u00e8', 'perch\u00e9']), 'the listing of the words as the screen showed them');
    await expectListed(tab, ['caff\u00e8', 'perch\u00e9']);
  },

  // The text goes on the clipboard by a real copy in a page of its own, and
  // a second field there takes a real paste of it: the clipboard works. Then
  // Ctrl+V at the page's prompt must paste it, as in any text field.
  async 'Ctrl+V pastes from the clipboard, and types no control byte'(tab) {
    assert.equal(await tab.copy('incollato'), 'incollato', 'the driver\'s own copy and paste');
    await tab.openPage();
    await typeLine(tab, '1');
    await expectScreen(tab, entry(['incollato'], 0), 'the prompt');
    await tab.ctrl('v');
    await expectScreen(tab, entry(['incollato'], 0) + 'incollato', 'the pasted word echoed');
    await tab.press('Enter');
    await tab.press('Enter');
    await expectScreen(tab, listing(['incollato']), 'the listing');
    const bytes = await expectListed(tab, ['incollato']);
    assert.equal(bytes.indexOf(0x16), -1, 'a Ctrl+V byte in the output');
  },

  // Ctrl+D hands over the 1 without a line end: the count's read waits for
  // more digits, and the 2 typed next makes it 12, of which the table takes
  // five. Had Ctrl+D added a line end, the count would be 1 and the 2 its word.
  async 'Ctrl+D after a digit hands it over without a line end: 1, Ctrl+D, 2 is twelve'(tab) {
    await tab.type('1');
    await tab.ctrl('d');
    await tab.type('2');
    await expectScreen(tab, title + '12', 'the digits on the count\'s line');
    await tab.press('Enter');
    await expectScreen(tab, entry(['a'], 0), 'the first prompt, waiting');
    const words = ['a', 'b', 'c', 'd', 'e'];
    await typeLine(tab, words.join(' '));
    await tab.waitForScreen((rows) => rows.some((row) => row.startsWith('Premere un tasto')), 'the pause');
    await tab.press('Enter');
    await expectScreen(tab, listing(words), 'five rows listed');
  },

  async 'answers files in, their output saved byte for byte as the native program writes it'(tab) {
    for (const file of ['main_path', 'utf8_letters_never_split', 'utf16_le_answers_with_crlf',
                        'nul_and_high_bytes_in_words']) {
      const answers = path.join(transcripts, `${file}.in`);
      await tab.runAnswers(answers);
      const saved = await tab.saveOutput();
      assert.equal(saved.name, 'uscita.txt');
      const expected = nativeOutput(answers);
      assert.ok(expected.equals(saved.bytes), `${file}: ${firstDifference(expected, saved.bytes)}`);
    }
  },

  // Ctrl+D at the count ends the input: the closing screen, then the end.
  async 'restart: a key after the end, and Ricomincia in the middle, start a fresh run'(tab) {
    await tab.ctrl('d');
    await expectScreen(tab, closing, 'the closing screen');
    await tab.press('Enter');
    await tab.waitForStatus(ended, 'the end');
    await tab.press('x');
    await tab.waitForStatus(running, 'a new run');
    await expectScreen(tab, title, 'the title, the key not typed into it');
    await typeLine(tab, '3');
    await typeLine(tab, 'vecchio');
    await tab.click('#ricomincia');
    await expectScreen(tab, title, 'the title again');
    // The keys reach the new run: the focus came back to the page's field.
    await typeLine(tab, '1');
    await typeLine(tab, 'nuovo');
    await tab.press('Enter');
    await expectScreen(tab, listing(['nuovo']), 'the new run\'s listing');
  },

};

// Cases that open the page themselves.
const ownPage = new Set(['Ctrl+V pastes from the clipboard, and types no control byte']);

// Every request is watched (WATCH says how, in each engine): a tab of its own
// asks for a page on the network first, which proves the watch sees one; then
// the cases run, and after the last of them the page has asked for nothing.
// (What the probe's tab asks for later, its icon, is its own.)
const probed = (request) => request.includes('voci-sonda.invalid');
let fromProbe;

test(`${name}: the watch on requests sees one`, async () => {
  const probe = await engine.newTab();
  await probe.goto(PROBE_URL).catch(() => {});
  await probe.close();
  const seen = engine.requests();
  assert.ok(seen.some(probed), `${WATCH[name]} did not see the probe's request: ${JSON.stringify(seen)}`);
  fromProbe = seen.length;
});

// The other cases share a tab: each starts with a fresh run, through the
// page's own Ricomincia; the page is opened again after a case that opened
// its own, or one that failed.
let shared;
async function freshRun() {
  if (!shared) {
    shared = await engine.newTab();
    await shared.openPage();
    return shared;
  }
  const runs = (await shared.statusLog()).filter(running).length;
  await shared.click('#ricomincia');
  await until(async () => (await shared.statusLog()).filter(running).length > runs, `${name}: a new run`);
  await expectScreen(shared, title, 'the title of a new run');
  return shared;
}
async function closeShared() {
  await shared?.close();
  shared = undefined;
}

for (const [what, run] of Object.entries(cases)) {
  test(`${name}: ${what}`, async () => {
    let tab;
    try {
      if (ownPage.has(what)) {
        await closeShared();
        tab = await engine.newTab();
      } else {
        tab = await freshRun();
      }
      await run(tab);
      assert.deepEqual(await tab.run(() => performance.getEntriesByType('resource').map((entry) => entry.name)), [],
                       'the page fetched something');
      if (tab !== shared) await tab.close();
    } catch (error) {
      if (tab === shared) await closeShared();
      else await tab?.close();
      throw error;
    }
  });
}

test(`${name}: no network: the page asked for nothing in any case`, async () => {
  await closeShared();
  assert.ok(fromProbe !== undefined, 'the probe did not run');
  assert.deepEqual(engine.requests().slice(fromProbe).filter((request) => !probed(request)), [], WATCH[name]);
});
