// The page's terminal as a user meets it: keys typed one by one, with the
// screens checked as a Linux terminal shows them (tabs every 8 columns, each
// screen starting at the top left), and what the page does as a terminal in
// line mode: echo, Backspace over a whole letter, Enter, Ctrl+D, Ctrl+Z then
// Enter, keys typed ahead, Ctrl+C, a pause taking one key without echo. (A
// paste is paste.test.mjs's; a tap, composition and an on-screen keyboard are
// touch.test.mjs's.)

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launch, openPage, runNumber, sharedTab, waitForRow, waitForState } from './browser.mjs';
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

// The cases share one tab: each starts with a fresh run, through the page's
// own Ricomincia (the first case opens the tab).
const tab = sharedTab(() => openPage(chromium.browser));

test('a whole dialogue typed key by key, two passes, the closing screen and a restart', async () => {
  const page = await tab();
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
});

// Backspace erases the last letter as the terminal drew it, so that the line
// never holds what the screen does not show: an è, an è made of an e and a
// combining grave accent, an emoji, and a heart with the variation selector a
// tablet's keyboard puts after it (which takes no column). Each round types
// keys and then a letter, erases that letter, and sees what is left.
// The è comes from its own key, as on an Italian keyboard: a key down that
// carries the letter, which the browser types; the others are sent as text.
const erasures = [
  { name: 'è', rounds: [{ keys: 'perch', letter: 'è', ownKey: true, echoed: true, left: 'perch' }], last: 'e' },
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
    const page = await tab();
    await typeLine(page, '1');
    let line = '';
    for (const { keys, letter, ownKey, echoed, left } of rounds) {
      await page.keyboard.type(keys);
      if (ownKey) {
        const input = await page.createCDPSession();
        await input.send('Input.dispatchKeyEvent', { type: 'keyDown', key: letter, text: letter, unmodifiedText: letter });
        await input.send('Input.dispatchKeyEvent', { type: 'keyUp', key: letter });
      } else {
        await page.keyboard.sendCharacter(letter);
      }
      line += keys + letter;
      if (echoed) await expectScreen(page, entry([line], 0) + line, `${JSON.stringify(line)} echoed`);
      await page.keyboard.press('Backspace');
      line = left;
      await expectScreen(page, entry([line], 0) + line, `${JSON.stringify(line)} left by Backspace`);
    }
    await typeLine(page, last);
    await page.keyboard.press('Enter'); // the pause
    await expectScreen(page, listing([line + last]), 'the listing of the word as the screen showed it');
  });
}

// A key that sends a letter and its combining accent (e, then U+0300) is one
// key press: the pause takes both, and the accent does not become the start
// of the repeat question's answer.
test('a pause takes a letter with its combining accent as one key', async () => {
  const page = await tab();
  await typeLine(page, '1');
  await typeLine(page, 'uno');
  await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'the pause');
  await page.keyboard.sendCharacter('e\u0300');
  await expectScreen(page, listing(['uno']), 'the listing');
  await typeLine(page, 's');
  await expectScreen(page, title, 'the title of a second pass');
});

test('Ctrl+D at the count ends the input: the closing screen', async () => {
  const page = await tab();
  await ctrl(page, 'd');
  await expectScreen(page, closing, 'the closing screen');
  await page.keyboard.press('Enter');
  await expectScreen(page, closing + '\n' + ended, 'the end');
});

test('Ctrl+D at a word: the prompts left are answered at once, then the pause, then the end', async () => {
  const page = await tab();
  await typeLine(page, '3');
  await typeLine(page, 'uno');
  await ctrl(page, 'd');
  await expectScreen(page, entry(['uno', '', ''], 1) + '\n\n' + pause, 'the pause after the rows left');
  await page.keyboard.press('Enter');
  // The listing is cleared at once by the closing screen: the answer's read
  // finds the input ended.
  await expectScreen(page, closing, 'the closing screen');
});

// As at a Linux terminal, Ctrl+D hands over the 1 without a line end, and the
// count's read waits to see whether more digits come: the 2 makes it 12, of
// which the table takes five. A second Ctrl+D, on the empty line, ends the
// input after the count: five prompts, answered at once by the end. Had the
// first Ctrl+D added a line end, the count would be 1 and the 2 its word.
test('Ctrl+D after letters hands them over without a line end', async () => {
  const page = await tab();
  await page.keyboard.type('1');
  await ctrl(page, 'd');
  await page.keyboard.type('2');
  await ctrl(page, 'd');
  await ctrl(page, 'd');
  await expectScreen(page, entry(['', '', '', '', ''], 0) + '\n\n' + pause, 'five rows asked for, and the pause');
});

test('Ctrl+Z then Enter ends the input, as at a Windows console', async () => {
  const page = await tab();
  await ctrl(page, 'z');
  await expectScreen(page, title + '^Z', 'Ctrl+Z echoed');
  await page.keyboard.press('Enter');
  await expectScreen(page, closing, 'the closing screen');
});

test('keys typed ahead of the prompts wait for their reads', async () => {
  const page = await tab();
  await page.keyboard.type('2\nciao mondo\n');
  await waitForRow(page, 'Premere un tasto', 'the pause');
  // The pause takes the key after it; what follows is the answer.
  await page.keyboard.type(' n\n');
  await expectScreen(page, closing, 'the closing screen');
});

test('Ctrl+C ends the run, at a prompt and at a pause; a key starts it again', async () => {
  const page = await tab();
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
});

// After a key, the program's next screen becomes the answer field's name by a
// fresh field that takes the focus, once the keys have been still for a
// moment: a screen reader still busy with the last key's events says a field
// again when the focus moves under it. That move is not the student's: the
// page stays where the student scrolled it, or a button pressed just then is
// pressed where the page put something else. The page is scrolled away from
// the answer once the next screen is drawn and before the move (a try where
// the move came first proves nothing, and is made again).
test('the answer field takes the next screen\'s words after the keys, and leaves the page where it was', async () => {
  const page = await tab();
  await page.setViewport({ width: 1000, height: 400 });
  let seen;
  for (let attempt = 0; attempt < 5 && !seen?.moved; attempt++) {
    if (attempt > 0) await tab();
    await page.evaluate(() => {
      window.provaScorrimento = new Promise((resolve) => {
        const prima = document.activeElement;
        let tasto;
        document.addEventListener('keydown', () => (tasto = performance.now()), true);
        (function guarda() {
          if (!document.querySelector('#terminale .xterm-rows').textContent.includes('Inserisci il 1 dato')) {
            requestAnimationFrame(guarda);
            return;
          }
          if (document.activeElement !== prima) {
            resolve({ moved: false });
            return;
          }
          window.scrollTo(0, document.documentElement.scrollHeight);
          const scrolled = window.scrollY;
          document.addEventListener('focusin', () => setTimeout(() => resolve({
            moved: true,
            quiet: performance.now() - tasto,
            scrolled,
            after: window.scrollY,
            named: document.activeElement.getAttribute('aria-label'),
          })), { once: true });
        })();
      });
    });
    await typeLine(page, '1');
    seen = await page.evaluate(() => window.provaScorrimento);
  }
  await page.setViewport(null);
  assert.ok(seen.moved, 'in 5 tries the field moved before the next screen was drawn');
  assert.ok(seen.scrolled > 0, 'the page did not scroll: nothing to check');
  assert.match(seen.named, /Inserisci il 1 dato/, 'the field that took the focus');
  assert.ok(seen.quiet >= 145, `the focus moved ${seen.quiet} ms after the last key`);
  assert.equal(seen.after, seen.scrolled, 'the page moved as the field took the focus');
});
