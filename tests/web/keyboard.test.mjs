// The page's terminal as a user meets it: keys typed one by one, with the
// screens checked as a Linux terminal shows them (tabs every 8 columns, each
// screen starting at the top left), and what the page does as a terminal in
// line mode: echo, Backspace over a whole letter, Enter, Ctrl+D, Ctrl+Z then
// Enter, a paste, a pause taking one key without echo.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launch, openPage, runNumber, waitForScreen, waitForState } from './browser.mjs';
import { closing, ended, entry, entryHeader, expectScreen, interrupted, listing, pause, title, typeLine } from './dialogue.mjs';

async function ctrl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

test('a whole dialogue typed key by key, two passes, the closing screen and a restart', async () => {
  const page = await openPage(chromium.browser);
  await expectScreen(page, title, 'the title');
  await page.keyboard.type('2');
  await expectScreen(page, title + '2', 'the count echoed');
  await page.keyboard.press('Enter');
  await expectScreen(page, entry(['ciao'], 0), 'the first prompt');
  await typeLine(page, 'ciao');
  await expectScreen(page, entry(['ciao'], 1) + '\n\t Inserisci il 2 dato : ', 'the second prompt');
  await typeLine(page, 'mondo');
  await expectScreen(page, entry(['ciao', 'mondo']) + '\n\n' + pause, 'the pause');

  // The pause takes one key, not echoed and not left for the answer.
  await page.keyboard.press('q');
  await expectScreen(page, listing(['ciao', 'mondo']), 'the listing and the repeat question');
  assert.ok((await page.$eval('#stato', (stato) => stato.textContent)).startsWith('Il programma è in esecuzione'));
  await typeLine(page, 's');
  await expectScreen(page, title, 'the title of the second pass');

  await typeLine(page, '1');
  await typeLine(page, 'uno');
  await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'the second pause');
  await page.keyboard.press('Enter');
  await expectScreen(page, listing(['uno']), 'the second listing');
  await typeLine(page, 'n');
  await expectScreen(page, closing, 'the closing screen');

  const run = await runNumber(page);
  await page.keyboard.press('x');
  await expectScreen(page, closing + '\n' + ended, 'the line that says the program ended');
  await waitForState(page, 'finito', run);

  // Any key starts it again, and is not typed into the new run.
  await page.keyboard.press('k');
  await waitForState(page, 'in-corso', run + 1);
  await expectScreen(page, title, 'the title after the restart');
  await page.close();
});

// Backspace erases the last letter as the terminal drew it, so that the line
// never holds what the screen does not show: an è, an è made of an e and a
// combining grave accent, an emoji, and a heart with the variation selector a
// tablet's keyboard puts after it (which takes no column). Each round types
// keys and then a letter, erases that letter, and sees what is left.
const erasures = [
  { name: 'è', rounds: [{ keys: 'perch', letter: 'è', echoed: true, left: 'perch' }], last: 'e' },
  {
    name: 'a letter with a combining accent',
    rounds: [{ keys: 'caffe', letter: '\u0300', echoed: true, left: 'caff' }],
    last: 'a',
  },
  {
    name: 'an emoji and over a heart with its variation selector',
    rounds: [{ keys: 'ab', letter: '\u{1f600}', left: 'ab' }, { keys: 'c', letter: '\u2764\ufe0f', left: 'abc' }],
    last: 'd',
  },
];

for (const { name, rounds, last } of erasures) {
  test(`Backspace over ${name} erases the whole letter`, async () => {
    const page = await openPage(chromium.browser);
    await typeLine(page, '1');
    let line = '';
    for (const { keys, letter, echoed, left } of rounds) {
      await page.keyboard.type(keys);
      await page.keyboard.sendCharacter(letter);
      line += keys + letter;
      if (echoed) await expectScreen(page, entry([line], 0) + line, `${JSON.stringify(line)} echoed`);
      await page.keyboard.press('Backspace');
      line = left;
      await expectScreen(page, entry([line], 0) + line, `${JSON.stringify(line)} left by Backspace`);
    }
    await typeLine(page, last);
    await page.keyboard.press('Enter'); // the pause
    await expectScreen(page, listing([line + last]), 'the listing of the word as the screen showed it');
    await page.close();
  });
}

// A key that sends a letter and its combining accent (e, then U+0300) is one
// key press: the pause takes both, and the accent does not become the start
// of the repeat question's answer.
test('a pause takes a letter with its combining accent as one key', async () => {
  const page = await openPage(chromium.browser);
  await typeLine(page, '1');
  await typeLine(page, 'uno');
  await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'the pause');
  await page.keyboard.sendCharacter('e\u0300');
  await expectScreen(page, listing(['uno']), 'the listing');
  await typeLine(page, 's');
  await expectScreen(page, title, 'the title of a second pass');
  await page.close();
});

test('Ctrl+D at the count ends the input: the closing screen', async () => {
  const page = await openPage(chromium.browser);
  await ctrl(page, 'd');
  await expectScreen(page, closing, 'the closing screen');
  await page.keyboard.press('Enter');
  await expectScreen(page, closing + '\n' + ended, 'the end');
  await page.close();
});

test('Ctrl+D at a word: the prompts left are answered at once, then the pause, then the end', async () => {
  const page = await openPage(chromium.browser);
  await typeLine(page, '3');
  await typeLine(page, 'uno');
  await ctrl(page, 'd');
  await expectScreen(page, entry(['uno', '', ''], 1) + '\n\n' + pause, 'the pause after the rows left');
  await page.keyboard.press('Enter');
  // The listing is cleared at once by the closing screen: the answer's read
  // finds the input ended.
  await expectScreen(page, closing, 'the closing screen');
  await page.close();
});

// As at a Linux terminal, Ctrl+D hands over the 1 without a line end, and the
// count's read waits to see whether more digits come: the 2 makes it 12, of
// which the table takes five. A second Ctrl+D, on the empty line, ends the
// input after the count: five prompts, answered at once by the end. Had the
// first Ctrl+D added a line end, the count would be 1 and the 2 its word.
test('Ctrl+D after letters hands them over without a line end', async () => {
  const page = await openPage(chromium.browser);
  await page.keyboard.type('1');
  await ctrl(page, 'd');
  await page.keyboard.type('2');
  await ctrl(page, 'd');
  await ctrl(page, 'd');
  await expectScreen(page, entry(['', '', '', '', ''], 0) + '\n\n' + pause, 'five rows asked for, and the pause');
  await page.close();
});

test('Ctrl+Z then Enter ends the input, as at a Windows console', async () => {
  const page = await openPage(chromium.browser);
  await ctrl(page, 'z');
  await expectScreen(page, title + '^Z', 'Ctrl+Z echoed');
  await page.keyboard.press('Enter');
  await expectScreen(page, closing, 'the closing screen');
  await page.close();
});

test('a paste of several words is typed text', async () => {
  const page = await openPage(chromium.browser);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '3 uno due\ntre\n');
    document.activeElement.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await waitForScreen(page, (rows) => rows.some((row) => row.startsWith('Premere un tasto')), 'the pause');
  await page.keyboard.press('Enter');
  await expectScreen(page, listing(['uno', 'due', 'tre']), 'the listing of the pasted words');
  await page.close();
});

test('keys typed ahead of the prompts wait for their reads', async () => {
  const page = await openPage(chromium.browser);
  await page.keyboard.type('2\nciao mondo\n');
  await waitForScreen(page, (rows) => rows.some((row) => row.startsWith('Premere un tasto')), 'the pause');
  // The pause takes the key after it; what follows is the answer.
  await page.keyboard.type(' n\n');
  await expectScreen(page, closing, 'the closing screen');
  await page.close();
});

test('Ctrl+C ends the run, at a prompt and at a pause; a key starts it again', async () => {
  const page = await openPage(chromium.browser);
  let run = await runNumber(page);
  await page.keyboard.type('1');
  await ctrl(page, 'c');
  await expectScreen(page, title + '1^C\n' + interrupted, 'the run interrupted at the count');
  await waitForState(page, 'finito', run);
  await page.keyboard.press('Enter');
  await waitForState(page, 'in-corso', ++run);
  await typeLine(page, '0');
  await expectScreen(page, entryHeader + '\n\n' + pause, 'the pause');
  await ctrl(page, 'c');
  await expectScreen(page, entryHeader + '\n\n' + pause + '^C\n' + interrupted, 'the run interrupted at the pause');
  await waitForState(page, 'finito', run);
  await page.close();
});

test('letters from a composing keyboard arrive once, as UTF-8', async () => {
  const page = await openPage(chromium.browser);
  const input = await page.createCDPSession();
  await typeLine(page, '1');
  await page.keyboard.type('caff');
  // As an on-screen or composing keyboard sends an accented letter: a
  // composition, then its text.
  await input.send('Input.imeSetComposition', { text: 'e', selectionStart: 1, selectionEnd: 1 });
  await input.send('Input.imeSetComposition', { text: '\u00e8', selectionStart: 1, selectionEnd: 1 });
  await input.send('Input.insertText', { text: '\u00e8' });
  await expectScreen(page, entry(['caff\u00e8'], 0) + 'caff\u00e8', 'the word echoed once');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter'); // the pause
  await expectScreen(page, listing(['caff\u00e8']), 'the listing');
  await page.close();
});

// On a tablet the on-screen keyboard opens for the element that has the
// focus after a tap: the tap must give it to the answer field, and the keys
// then reach the program.
test('a tap on the terminal gives it the keyboard', async () => {
  const page = await openPage(chromium.browser);
  await page.setViewport({ width: 800, height: 600, hasTouch: true });
  await page.evaluate(() => document.activeElement?.blur());
  const editing = () => document.activeElement?.matches('input[type=text], textarea') ?? false;
  assert.equal(await page.evaluate(editing), false);
  const box = await (await page.$('#terminale')).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(editing, { timeout: 30000 });
  await typeLine(page, '0');
  await waitForScreen(page, (rows) => rows.some((row) => row.startsWith('Premere un tasto')), 'the pause');
  await page.close();
});
