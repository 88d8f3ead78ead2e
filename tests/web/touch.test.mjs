// The page on glass: a phone's or a tablet's on-screen keyboard, emulated in
// chromium (touch, a mobile viewport, and the browser's own input paths: an
// editing command with no key, committed text, composition). What reaches
// the program is what the field showed: Backspace, autocorrect, a
// long-pressed letter, dictation; a tap opens the keyboard; a phone upright
// shows every screen without scrolling sideways, and the cursor stays in
// view with the keyboard up.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  catchDownloads, inPage, launch, openPage, saveOutput, sharedTab, waitForScreen, waitForRow, waitForState,
} from './browser.mjs';
import {
  closing, devices, engineEdit, entry, expectScreen, listing, pause, softKey, softType, title,
} from './dialogue.mjs';

let chromium, session, downloads;
before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-touch-'));
  chromium = await launch();
  session = await catchDownloads(chromium.browser, downloads);
});
after(async () => {
  await chromium?.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

// One tab for each device, shared by the cases on it: each starts with a
// fresh run, through the page's own Ricomincia.
const tabs = new Map();
async function onPhone(device = devices.phone390) {
  if (!tabs.has(device)) {
    tabs.set(device, sharedTab(async () => {
      const page = await openPage(chromium.browser, { viewport: device });
      page.vociInput = await page.createCDPSession();
      return page;
    }));
  }
  const page = await tabs.get(device)();
  return { page, input: page.vociInput };
}

// Enter from an on-screen keyboard is a key of its own, as on a desktop.
async function softLine(page, input, text) {
  await softType(input, text);
  await page.keyboard.press('Enter');
}

// The words as the program stored them, from the saved output: the bytes of
// the listing's rows.
async function listedBytes(page) {
  const saved = await saveOutput(page, session, downloads);
  const text = saved.bytes.toString('latin1');
  const start = text.lastIndexOf('Visualizzazione dati');
  return [...text.slice(start).matchAll(/dato \d+ : ([^\n]*)/g)].map((m) => Buffer.from(m[1], 'latin1'));
}

// An on-screen keyboard deletes in one of two ways: a key with no code of its
// own (229) and the browser's delete command, or only the input events, with
// no key at all.
const softBackspaces = [
  ['with a key of no code', (page, input) => softKey(input, 'deleteBackward')],
  ['as input events alone', (page) => {
    return page.evaluate(() => {
      const field = document.activeElement;
      const at = field.selectionStart;
      const before = [...field.value.slice(0, at)];
      // An engine's own rule for what one Backspace takes: one code point, or
      // a letter with its combining accent.
      let from = before.length - 1;
      while (from > 0 && /\p{M}/u.test(before[from])) --from;
      const start = before.slice(0, from).join('').length;
      const init = { inputType: 'deleteContentBackward', bubbles: true, cancelable: true, composed: true };
      if (!field.dispatchEvent(new InputEvent('beforeinput', init))) return;
      field.setRangeText('', start, at, 'end');
      field.dispatchEvent(new InputEvent('input', { ...init, cancelable: false }));
    });
  }],
];

for (const [how, backspace] of softBackspaces) {
  test(`Backspace from an on-screen keyboard, ${how}, erases the letter on screen and in the word`, async () => {
    const { page, input } = await onPhone();
    await softLine(page, input, '1');
    await softType(input, 'casq');
    await expectScreen(page, entry(['casq'], 0) + 'casq', 'the word echoed');
    await backspace(page, input);
    await expectScreen(page, entry(['cas'], 0) + 'cas', 'the q erased');
    // A letter with a combining accent goes whole, as it was drawn.
    await softType(input, 'e\u0300');
    await backspace(page, input);
    await softType(input, 'a');
    await expectScreen(page, entry(['casa'], 0) + 'casa', 'the word corrected');
    await page.keyboard.press('Enter');
    await softType(input, 'x'); // the pause
    await expectScreen(page, listing(['casa']), 'the listing');
    assert.deepEqual(await listedBytes(page), [Buffer.from('casa')]);
  });
}

test('a word being composed, shortened by the keyboard\'s Backspace, reaches the program as shown', async () => {
  const { page, input } = await onPhone();
  await softLine(page, input, '1');
  // Its accent taken off again leaves the letter as it was drawn before.
  for (const text of ['m', 'mo', 'mon', 'mond', 'mondp', 'mond', 'mondo\u0300', 'mondo'])
    await input.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await input.send('Input.insertText', { text: 'mondo' });
  await expectScreen(page, entry(['mondo'], 0) + 'mondo', 'the word composed');
  await page.keyboard.press('Enter');
  await softType(input, 'x');
  await expectScreen(page, listing(['mondo']), 'the listing');
});

// Autocorrect replaces the word it corrects, in one edit over it, both as a
// correction chosen from a spelling menu (insertReplacementText) and as a
// keyboard's own composition over the word it replaces.
test('autocorrect replaces the word, it does not add to it', async () => {
  const { page, input } = await onPhone();
  await softLine(page, input, '2');
  await softType(input, 'cita');
  await engineEdit(page, 'insertReplacementText', 'citt\u00e0', 0, 4);
  await expectScreen(page, entry(['citt\u00e0'], 0) + 'citt\u00e0', 'the word replaced');
  await page.keyboard.press('Enter');
  await softType(input, 'perche');
  await input.send('Input.imeSetComposition',
                   { text: 'perch\u00e9', selectionStart: 6, selectionEnd: 6, replacementStart: 0, replacementEnd: 6 });
  await input.send('Input.insertText', { text: 'perch\u00e9' });
  await expectScreen(page, entry(['citt\u00e0', 'perch\u00e9'], 1) + 'perch\u00e9', 'the second word replaced');
  await page.keyboard.press('Enter');
  await softType(input, 'x');
  await expectScreen(page, listing(['citt\u00e0', 'perch\u00e9']), 'the listing');
  assert.deepEqual(await listedBytes(page), [Buffer.from('citt\u00e0'), Buffer.from('perch\u00e9')]);
});

// A long press on e offers è: the keyboard commits the letter chosen, with
// no key event of its own, also where a pause waits for one key.
test('a long-pressed è is typed as one letter, and at a pause is one key', async () => {
  const { page, input } = await onPhone();
  await softLine(page, input, '1');
  await softType(input, 'perch');
  await softType(input, '\u00e8');
  await expectScreen(page, entry(['perch\u00e8'], 0) + 'perch\u00e8', 'the word echoed');
  await page.keyboard.press('Enter');
  await expectScreen(page, entry(['perch\u00e8']) + '\n\n' + pause, 'the pause');
  await softType(input, '\u00e8');
  await expectScreen(page, listing(['perch\u00e8']), 'the listing, the pause taking the è unechoed');
  assert.deepEqual(await listedBytes(page), [Buffer.from('perch\u00e8')]);
  // The letter the pause took is not the answer to the repeat question.
  await softType(input, 'n');
  await page.keyboard.press('Enter');
  await expectScreen(page, closing, 'the closing screen');
});

// An input method that composes every letter (as many phone keyboards do):
// at a pause, the first letter it composes is the key, and what it composes
// after that is the answer, not the key again.
test('a composing keyboard at a pause: one letter is the key, the next ones the answer', async () => {
  const { page, input } = await onPhone();
  await softLine(page, input, '1');
  await softLine(page, input, 'uno');
  await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'the pause');
  await input.send('Input.imeSetComposition', { text: 'x', selectionStart: 1, selectionEnd: 1 });
  await expectScreen(page, listing(['uno']), 'the listing, the key unechoed');
  await input.send('Input.imeSetComposition', { text: 's', selectionStart: 1, selectionEnd: 1 });
  await input.send('Input.insertText', { text: 's' });
  await expectScreen(page, listing(['uno']) + 's', 'the answer echoed');
  await page.keyboard.press('Enter');
  await expectScreen(page, title, 'the title of a second pass');
});

// The field's own editing keys: the arrows move in the line, and what is
// typed there is drawn there, the rest of the line after it.
test('a letter typed in the middle of the line is drawn there', async () => {
  const { page } = await onPhone(devices.tablet);
  await page.keyboard.type('1\n');
  await page.keyboard.type('perch\u00e9');
  for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('ES');
  await expectScreen(page, entry(['pESrch\u00e9'], 0) + 'pESrch\u00e9', 'the word edited in the middle');
  await page.keyboard.press('End');
  await page.keyboard.type('!');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await expectScreen(page, listing(['pESrch\u00e9!']), 'the listing');
});

// Dictation: the words grow as a composition while the student speaks, and
// are committed at the end; the two words answer two prompts.
test('dictation: the words spoken are typed', async () => {
  const { page, input } = await onPhone();
  await softLine(page, input, '2');
  for (const text of ['ciao', 'ciao mo', 'ciao mondo'])
    await input.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await input.send('Input.insertText', { text: 'ciao mondo' });
  await expectScreen(page, entry(['ciao mondo'], 0) + 'ciao mondo', 'the words echoed');
  await page.keyboard.press('Enter');
  await expectScreen(page, entry(['ciao', 'mondo']).replace('ciao\n', 'ciao mondo\n').replace(/mondo\n$/, '') +
                     '\n\n' + pause, 'both prompts answered');
  await softType(input, 'x');
  await expectScreen(page, listing(['ciao', 'mondo']), 'the listing');
});

// The keyboard opens for a field that takes text and has the focus after a
// tap: a tap anywhere on the terminal gives it to the answer.
test('a tap on the terminal opens the keyboard on the answer', async () => {
  const { page, input } = await onPhone(devices.tablet);
  await page.evaluate(() => document.activeElement?.blur());
  const editable = () => {
    const field = document.activeElement;
    return !!field && field.matches('input[type=text], textarea') && !field.readOnly && !field.disabled &&
           !field.closest('[inert]') && field.inputMode !== 'none';
  };
  assert.equal(await page.evaluate(editable), false);
  for (const [x, y] of [[0.2, 0.9], [0.5, 0.5], [0.95, 0.1]]) {
    await page.evaluate(() => document.activeElement?.blur());
    const box = await (await page.$('#terminale')).boundingBox();
    await page.touchscreen.tap(box.x + box.width * x, box.y + box.height * y);
    await inPage(page, `the answer to take the keys after a tap at ${x}, ${y}`, editable);
  }
  await softLine(page, input, '0');
  await waitForRow(page, 'Premere un tasto', 'the pause');
});

// Every row of the terminal within the screen's width, and the page no
// wider than the screen.
async function fitsWidth(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const rows = [...document.querySelectorAll('#terminale .xterm-rows > div')];
    const right = Math.max(...rows.map((row) => row.getBoundingClientRect().right),
                           document.querySelector('#terminale .xterm-screen').getBoundingClientRect().right);
    return { width, scrollWidth: document.documentElement.scrollWidth, right, left: Math.min(...rows.map((row) => row.getBoundingClientRect().left)) };
  });
}

async function expectFits(page, what) {
  const { width, scrollWidth, right, left } = await fitsWidth(page);
  assert.ok(scrollWidth <= width, `${what}: the page is ${scrollWidth} px wide on a ${width} px screen`);
  assert.ok(right <= width && left >= 0, `${what}: the terminal spans ${left} to ${right} px on a ${width} px screen`);
}

// The cursor (the answer field sits on it) within the part of the page the
// visual viewport shows.
function cursorInView(page) {
  return page.evaluate(() => {
    const field = document.activeElement;
    const r = field.getBoundingClientRect();
    const v = window.visualViewport;
    return r.top >= v.offsetTop && r.bottom <= v.offsetTop + v.height && r.left >= v.offsetLeft &&
           r.left <= v.offsetLeft + v.width;
  });
}

for (const name of ['phone360', 'phone390']) {
  test(`a phone upright, ${devices[name].width} px: every screen fits its width`, async () => {
    const { page, input } = await onPhone(devices[name]);
    await expectFits(page, 'the title');
    await softLine(page, input, '5');
    for (const word of ['uno', 'due', 'tre', 'quattro', 'cinque']) await softLine(page, input, word);
    await waitForRow(page, 'Premere un tasto', 'the pause');
    await expectFits(page, 'the pause');
    await softType(input, 'x');
    await expectScreen(page, listing(['uno', 'due', 'tre', 'quattro', 'cinque']), 'the listing');
    await expectFits(page, 'the listing');
    await softLine(page, input, 'n');
    await expectScreen(page, closing, 'the closing screen');
    await softType(input, 'x');
    await waitForState(page, 'finito');
    await expectFits(page, 'the end');
    // A key from the on-screen keyboard starts the program again, and is
    // not typed into it.
    await softType(input, 'k');
    await waitForState(page, 'in-corso');
    await expectScreen(page, title, 'the title of the next run');
  });
}

// With the on-screen keyboard up, the page shows only what is above it: the
// prompt's row and the cursor are kept there while the student types.
test('a phone with its keyboard up keeps the prompt and the cursor in view', async () => {
  const { page, input } = await onPhone({ ...devices.phone360, height: 220 });
  await expectScreen(page, title, 'the title');
  assert.ok(await cursorInView(page), 'the cursor is out of view at the title');
  await softLine(page, input, '5');
  const words = ['uno', 'due', 'tre', 'quattro'];
  for (const [i, word] of words.entries()) {
    await softLine(page, input, word);
    await waitForScreen(page, (rows) => rows.some((row) => row.includes(`Inserisci il ${i + 2} dato :`)),
                        `prompt ${i + 2}`);
    assert.ok(await cursorInView(page), `the cursor is out of view after ${word}`);
  }
  await softType(input, 'cin');
  await waitForScreen(page, (rows) => rows.some((row) => row.endsWith('Inserisci il 5 dato : cin')), 'the echo');
  assert.ok(await cursorInView(page), 'the cursor is out of view while typing');
  // The prompt is on the cursor's row: the row is in view.
  const promptInView = await page.evaluate(() => {
    const row = [...document.querySelectorAll('#terminale .xterm-rows > div')]
      .find((r) => r.textContent.includes('Inserisci il 5 dato'));
    const r = row.getBoundingClientRect();
    const v = window.visualViewport;
    return r.top >= v.offsetTop && r.bottom <= v.offsetTop + v.height;
  });
  assert.ok(promptInView, 'the prompt is out of view');
});
