// The page opened from a file with every network request refused: it still
// runs a dialogue and an answers file, and asks for nothing but itself. Its
// Content-Security-Policy allows no connection of any kind.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  catchDownloads, inPage, launch, openPage, PAGE_URL, runAnswers, saveOutput, waitForState,
} from './browser.mjs';
import { closing, expectScreen } from './dialogue.mjs';

let chromium, page, session, downloads;
const refused = [];

before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-downloads-'));
  chromium = await launch();
  session = await catchDownloads(chromium.browser, downloads);
  page = await openPage(chromium.browser, {
    async prepare(page) {
      await page.setOfflineMode(true);
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (request.url() === PAGE_URL) {
          request.continue();
        } else {
          refused.push(request.url());
          request.abort('internetdisconnected');
        }
      });
      // Before the page's own scripts: every refusal of its policy is noted.
      await page.evaluateOnNewDocument(() => {
        window.vociViolations = [];
        document.addEventListener('securitypolicyviolation', (event) =>
          window.vociViolations.push(`${event.effectiveDirective} ${event.blockedURI}`));
      });
    },
  });
});
after(async () => {
  await chromium?.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

test('offline from file://, a dialogue and an answers file run, and nothing else is asked for', async () => {
  await page.keyboard.type('1\nuno\n\nn\n');
  await expectScreen(page, closing, 'the closing screen');
  await page.keyboard.press('Enter');
  await waitForState(page, 'finito');

  await runAnswers(page, path.join(process.env.TRANSCRIPTS_DIR, 'main_path.in'));
  const saved = await saveOutput(page, session, downloads);
  assert.ok(saved.bytes.equals(fs.readFileSync(path.join(process.env.TRANSCRIPTS_DIR, 'main_path.out'))));

  assert.deepEqual(refused, []);
  assert.deepEqual(await page.evaluate(() => window.vociViolations), []);
});

test('the policy allows no connection, no image and no form', async () => {
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
  for (const rule of ["default-src 'none'", "connect-src 'none'", "img-src 'none'", "form-action 'none'"])
    assert.ok(policy.includes(rule), `${rule} in ${policy}`);

  const outcome = await page.evaluate(async () => {
    try {
      await fetch('http://127.0.0.1:9/');
      return 'fetched';
    } catch (error) {
      return 'refused';
    }
  });
  assert.equal(outcome, 'refused');
  await inPage(page, 'the policy\'s refusal', () => window.vociViolations.some((v) => v.startsWith('connect-src')));
  // The refusal came from the policy, before any request was made.
  assert.deepEqual(refused, []);
});
