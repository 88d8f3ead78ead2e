// "Salva l'output" pressed many times in one WebKitGTK session, as a student
// saves after each try: every file whole and the same, the terminal still
// drawing after each (a key typed is echoed), and the page loaded again shows
// its first screen.
//
// WebKitGTK's MiniBrowser, which its WebDriver drives, adds a row to its
// downloads bar at each download, and the page's view loses that row's
// height: after 13 downloads the view is one pixel high and the browser draws
// it no more (seen with a page of a single download button too, from an
// object URL or a data: URL alike). A session of its own keeps this test
// within those 13.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { firstDifference } from './browser.mjs';
import { launchEngine } from './engines.mjs';
import { exactly, listing, title } from './screens.mjs';

const SAVES = 10;
let engine;

before(async () => {
  engine = await launchEngine('webkit');
});
after(async () => {
  await engine?.close();
});

test(`webkit: ${SAVES} saves in a row, the terminal drawing after each`, async () => {
  const tab = await engine.newTab();
  await tab.openPage();
  await tab.type('1\nuno\n');
  await tab.press('Enter');
  await tab.waitForScreen(exactly(listing(['uno'])), 'the listing');
  // The native program given the same answers and then the end of its input:
  // the page's run, still waiting at the question, has written the start.
  const native = execFileSync(process.env.VOCI_NATIVE, { input: '1\nuno\n' });
  for (let i = 1; i <= SAVES; ++i) {
    const { name, bytes } = await tab.saveOutput();
    assert.equal(name, 'uscita.txt');
    assert.ok(bytes.length > 0 && native.subarray(0, bytes.length).equals(bytes) && bytes.includes('dato 1 : uno'),
              `save ${i}: ${firstDifference(native.subarray(0, bytes.length), bytes)}`);
    const letter = String.fromCharCode(0x61 + i);
    await tab.type(letter);
    await tab.waitForScreen(exactly(listing(['uno']) + letter), `save ${i}: ${letter} echoed`);
    await tab.press('Backspace');
    await tab.waitForScreen(exactly(listing(['uno'])), `save ${i}: ${letter} erased`);
  }
  await tab.openPage();
  await tab.waitForScreen(exactly(title), 'the first screen after loading the page again');
});
