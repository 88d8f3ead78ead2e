// Every transcript through the page's answers file: the file chosen in
// "Apri un file di risposte", what "Salva l'output" saves compared byte for
// byte with the Linux program's output. Each case has a tab of its own:
// Chromium asks a user whether a tab may go on downloading after its tenth
// file, and headless, nobody answers.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { catchDownloads, firstDifference, launch, openPage, runAnswers, saveOutput } from './browser.mjs';

const dir = process.env.TRANSCRIPTS_DIR;
const names = fs.readdirSync(dir).filter((name) => name.endsWith('.in')).map((name) => name.slice(0, -3)).sort();

let chromium, session, downloads;
before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-downloads-'));
  chromium = await launch();
  session = await catchDownloads(chromium.browser, downloads);
});
after(async () => {
  await chromium?.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

test('the transcripts folder holds cases', () => {
  assert.ok(names.length > 0);
});

for (const name of names) {
  test(name, async () => {
    const page = await openPage(chromium.browser);
    await runAnswers(page, path.join(dir, name + '.in'));
    const saved = await saveOutput(page, session, downloads);
    assert.equal(saved.name, 'uscita.txt');
    const expected = fs.readFileSync(path.join(dir, name + '.out'));
    assert.ok(expected.equals(saved.bytes), firstDifference(expected, saved.bytes));
    await page.close();
  });
}
