// Pasting into the page as into any text field: the platform's paste keys
// with a real clipboard, no control byte typed by them; a paste of several
// lines is lines typed ahead, each handed over in turn; a Ctrl+C in a paste
// ends the run and nothing after it is shown or handed over.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  catchDownloads, inPage, launch, openPage, sharedTab, PAGE_URL, runNumber, saveOutput, screen, waitForNoInstanceLeft, waitForRow,
  waitForState,
} from './browser.mjs';
import { chord, closing, entry, entryHeader, expectScreen, interrupted, listing, pause, title, typeLine } from './dialogue.mjs';

let chromium, session, downloads;
before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-paste-'));
  chromium = await launch();
  session = await catchDownloads(chromium.browser, downloads);
  await chromium.browser.defaultBrowserContext().overridePermissions(
    new URL(PAGE_URL).origin === 'null' ? 'file://' : new URL(PAGE_URL).origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
});
after(async () => {
  await chromium?.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

// The cases share one tab: each starts with a fresh run, through the page's
// own Ricomincia (the first case opens the tab).
const tab = sharedTab(() => openPage(chromium.browser));

// Puts text on the browser's clipboard, as another program would.
async function toClipboard(page, text) {
  await page.evaluate((text) => navigator.clipboard.writeText(text), text);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text, 'the clipboard holds the text');
}

// Cmd+V is a Mac's: there the browser maps it to its paste command, which
// the key here carries as a Mac's browser would.
const pasteKeys = [
  ['Ctrl+V', ['Control'], 'v'],
  ['Ctrl+Shift+V', ['Control', 'Shift'], 'V'],
  ['Shift+Insert', ['Shift'], 'Insert'],
  ['Cmd+V', ['Meta'], 'v', ['paste']],
];

// Each key pastes one word, after letters typed, into a dialogue of one
// word a key; the saved output then holds no control byte but the program's
// tabs, line ends and form feeds.
test('the paste keys paste from the clipboard, and type no control byte', async () => {
  const page = await tab();
  await typeLine(page, String(pasteKeys.length));
  const words = [];
  for (const [name, modifiers, key, commands] of pasteKeys) {
    const word = `ri${name.replace(/\W/g, '').toLowerCase()}`;
    await toClipboard(page, word.slice(2));
    await page.keyboard.type('ri');
    await chord(page, modifiers, key, commands);
    await expectScreen(page, entry([...words, word], words.length) + word, `${name}: the word pasted after the letters typed`);
    words.push(word);
    await page.keyboard.press('Enter');
  }
  await page.keyboard.press('Enter'); // the pause
  await expectScreen(page, listing(words), 'the listing');
  const saved = await saveOutput(page, session, downloads);
  // Saved as written to a file: line ends, tabs and the clear screen's form feeds.
  assert.ok(!saved.bytes.some((b) => b < 0x20 && b !== 0x0a && b !== 0x09 && b !== 0x0c),
            `a control byte in the output: ${JSON.stringify(saved.bytes.toString('latin1'))}`);
});

// The paste's line ends, CR LF, CR or LF, each hand one line over, as the
// reads come; its last line, with no line end, is left on the line being
// typed, to go on. The echo of the lines is on the screen at once, as typed
// ahead, the prompts after it.
test('a paste of several lines: each line end hands one line over, the last line is left to finish', async () => {
  const page = await tab();
  await typeLine(page, '4');
  await expectScreen(page, entry(['uno'], 0), 'the first prompt');
  await toClipboard(page, 'uno\r\ndue\rtre\nqu');
  await chord(page, ['Control'], 'v');
  const screen = entryHeader + '\n\t Inserisci il 1 dato : uno\ndue\ntre\nqu' +
                 '\n\t Inserisci il 2 dato : \n\t Inserisci il 3 dato : \n\t Inserisci il 4 dato : qu';
  await expectScreen(page, screen, 'three lines handed over, no blank line between them, the fourth on the line');
  await typeLine(page, 'attro');
  await expectScreen(page, screen + 'attro\n\n\n' + pause, 'the pause');
  await page.keyboard.press('Enter');
  await expectScreen(page, listing(['uno', 'due', 'tre', 'quattro']), 'the listing');
});

// A paste in the middle of the line goes where the cursor is.
test('a paste into the middle of a line goes where the cursor is', async () => {
  const page = await tab();
  await typeLine(page, '2');
  await toClipboard(page, 'mon\ndo');
  await page.keyboard.type('ciao');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await chord(page, ['Control'], 'v');
  // "ci" + "mon" handed over; "do" + "ao" left on the line, echoed as
  // typed, then shown again after the next prompt.
  await expectScreen(page, entryHeader + '\n\t Inserisci il 1 dato : cimon\ndoao\n\t Inserisci il 2 dato : doao',
                     'the paste at the cursor');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await expectScreen(page, listing(['cimon', 'doao']), 'the listing');
});

// Ctrl+C in what is pasted ends the run there: nothing after it is echoed,
// and its line end runs no Enter on a closed line.
for (const [name, modifiers, key] of [pasteKeys[0], pasteKeys[2]]) {
  test(`a Ctrl+C inside a paste (${name}) ends the run, and nothing more of the paste is shown or handed over`, async () => {
  const page = await tab();
  const run = await runNumber(page);
  await toClipboard(page, '1\x03uno\ndue\n');
  await chord(page, modifiers, key);
  await expectScreen(page, title + '1^C\n' + interrupted, 'the run interrupted, the rest of the paste dropped');
  await waitForState(page, 'finito', run);
  assert.equal(await page.evaluate(() => document.activeElement.value ?? ''), '', 'the rest of the paste left in the field');
  // Once the run's instance has ended, still nothing more on screen.
  await waitForNoInstanceLeft(page);
  assert.ok((await screen(page)).join('\n').indexOf('uno') < 0, 'the rest of the paste was echoed');
});
}

// At a pause too, as at a Linux terminal: a Ctrl+C pasted ends the run, and
// the program's instance ends with it rather than waiting for ever.
test('a Ctrl+C pasted at a pause ends the run and its instance', async () => {
  const page = await tab();
  await typeLine(page, '0');
  await expectScreen(page, entryHeader + '\n\n' + pause, 'the pause');
  const run = await runNumber(page);
  await toClipboard(page, '\x03s\n');
  await chord(page, ['Control'], 'v');
  await expectScreen(page, entryHeader + '\n\n' + pause + '^C\n' + interrupted, 'the run interrupted at the pause');
  await waitForState(page, 'finito', run);
  await waitForNoInstanceLeft(page);
});

// A paste whose last line waits on the line when a pause comes: the pause
// takes its first letter, and the rest is what Enter hands over.
test('a pause takes the first letter of a pasted line not yet handed over', async () => {
  const page = await tab();
  await toClipboard(page, '1\nuno\nxs');
  await chord(page, ['Control'], 'v');
  await expectScreen(page, listing(['uno']) + 's', 'the listing: the pause took the x, s left on the line');
  await page.keyboard.press('Enter');
  await expectScreen(page, title, 'the title of a second pass: s was the answer');
});

// Text selected on the terminal with the mouse is copied by Ctrl+C, which
// then interrupts nothing; a click puts the keys back in the answer.
// A page of its own: after «Ricomincia», the selection's Ctrl+C copies nothing
// (the focus is on no field then), which is for the page to mend.
test('text selected in the terminal is copied by Ctrl+C', async () => {
  const page = await openPage(chromium.browser);
  await toClipboard(page, 'prima');
  const run = await runNumber(page);
  const row = await page.evaluateHandle(() => [...document.querySelectorAll('#terminale .xterm-rows > div')]
    .find((r) => r.textContent.includes('Caricamento')));
  const box = await row.boundingBox();
  const screenBox = await (await page.$('#terminale .xterm-screen')).boundingBox();
  const cell = screenBox.width / 80;
  await page.mouse.move(screenBox.x + 16 * cell + 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(screenBox.x + 27 * cell + 2, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  await chord(page, ['Control'], 'c');
  await inPage(page, 'the selection on the clipboard',
               () => navigator.clipboard.readText().then((text) => text === 'Caricamento'));
  assert.ok((await page.$eval('#stato', (stato) => stato.textContent)).startsWith('Il programma è in esecuzione'), 'the run ended');
  assert.equal(await runNumber(page), run);
  const terminal = await (await page.$('#terminale')).boundingBox();
  await page.mouse.click(terminal.x + terminal.width / 2, terminal.y + terminal.height - 10);
  await typeLine(page, '0');
  await expectScreen(page, entryHeader + '\n\n' + pause, 'the pause: the keys reach the answer again');
  await page.close();
});

// Text dragged from elsewhere and dropped on the terminal is typed, as a
// paste, lines and all.
test('text dropped on the terminal is typed', async () => {
  const page = await tab();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '2\nuno\ndue\n');
    const terminal = document.getElementById('terminale');
    const box = terminal.getBoundingClientRect();
    const at = { bubbles: true, cancelable: true, dataTransfer: data,
                 clientX: box.left + box.width / 2, clientY: box.top + box.height * 0.8 };
    terminal.querySelector('.xterm-screen').dispatchEvent(new DragEvent('dragover', at));
    terminal.querySelector('.xterm-screen').dispatchEvent(new DragEvent('drop', at));
  });
  await waitForRow(page, 'Premere un tasto', 'the pause');
  await page.keyboard.press('Enter');
  await expectScreen(page, listing(['uno', 'due']), 'the listing of the dropped words');
});

// A paste at a pause: its first letter is the key, the rest typed after.
test('a paste at a pause: the first letter is the key, the rest is typed ahead', async () => {
  const page = await tab();
  await typeLine(page, '1');
  await typeLine(page, 'uno');
  await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'the pause');
  await toClipboard(page, 'xn\n');
  await chord(page, ['Control'], 'v');
  await expectScreen(page, closing, 'the closing screen: x the key, n the answer');
});
