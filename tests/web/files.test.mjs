// Answers files through the page's "Apri un file di risposte", what "Salva
// l'uscita" saves compared byte for byte with the Linux program's output:
// files whose bytes a page could alter on their way in or out; files that a
// class may choose by mistake or in a hurry: a second file while one runs,
// over a run from the keyboard or from another file; a large file that is not
// text (50 MB of zeros), which runs as the Linux program runs it, in flat
// memory, while the page goes on answering.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  catchDownloads, chooseAnswers, firstDifference, launch, nextRun, openPage, runAnswers, saveOutput, sharedTab,
  waitForNoInstanceLeft, waitForState,
} from './browser.mjs';

const transcripts = process.env.TRANSCRIPTS_DIR;
const mainPath = path.join(transcripts, 'main_path.in');
let chromium, session, scratch, zeros, endless;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-files-'));
  zeros = path.join(scratch, 'zeri.bin');
  const fd = fs.openSync(zeros, 'w');
  fs.ftruncateSync(fd, 50 * 1024 * 1024);
  fs.closeSync(fd);
  // Sparse: 4 GiB of zeros that take no room, and far longer to run than any
  // wait here, so that the run is still going when the next file is chosen.
  endless = path.join(scratch, 'senza-fine.bin');
  const big = fs.openSync(endless, 'w');
  fs.ftruncateSync(big, 4 * 1024 * 1024 * 1024);
  fs.closeSync(big);
  chromium = await launch();
  session = await catchDownloads(chromium.browser, scratch);
});
after(async () => {
  await chromium?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function expectSavedOutput(page, expected) {
  const saved = await saveOutput(page, session, scratch);
  assert.ok(expected.equals(saved.bytes), firstDifference(expected, saved.bytes));
}

// The program's output for each of these files is the native suite's to
// check; the page must only carry the bytes unchanged both ways: NUL and
// bytes over 127, UTF-16 with its byte order mark and CR LF, an odd last
// byte, line ends of every kind, a byte order mark before the count, and a
// pause, which in a run from a file takes nothing of it. One tab, one file
// after another: Chromium asks a user whether a tab may go on downloading
// after its tenth file, and headless, nobody answers.
const carried = ['main_path', 'nul_and_high_bytes_in_words', 'utf16_le_answers_with_crlf',
                 'utf16_lone_surrogate_and_odd_last_byte_read_as_replacement', 'crlf_line_ends', 'lone_cr_line_ends',
                 'byte_order_mark_before_the_count_is_skipped', 'pause_takes_no_input_at_byte_4096'];

test('answers files in, their output saved byte for byte as the Linux program writes it', async () => {
  const page = await openPage(chromium.browser);
  for (const name of carried) {
    await runAnswers(page, path.join(transcripts, `${name}.in`));
    const saved = await saveOutput(page, session, scratch);
    assert.equal(saved.name, 'uscita.txt');
    const expected = fs.readFileSync(path.join(transcripts, `${name}.out`));
    assert.ok(expected.equals(saved.bytes), `${name}: ${firstDifference(expected, saved.bytes)}`);
  }
  await page.close();
});

// The two cases of a file given up for another share a tab, the second
// starting with a fresh run through Ricomincia. (A tab of its own for the
// files above: Chromium asks before a tab's eleventh download.)
const tab = sharedTab(() => openPage(chromium.browser));

test('a file chosen during a dialogue at the keyboard ends the dialogue; the output is the file\'s alone', async () => {
  const page = await tab();
  await page.keyboard.type('2\nzzz\n');
  await runAnswers(page, mainPath);
  await waitForNoInstanceLeft(page);
  await expectSavedOutput(page, fs.readFileSync(path.join(transcripts, 'main_path.out')));
  // Keys now start a new run, rather than reaching the one given up.
  const run = await nextRun(page);
  await page.keyboard.press('Enter');
  await waitForState(page, 'in-corso', run);
});

test('a file chosen while another runs ends the first cleanly', async () => {
  const page = await tab();
  const first = await nextRun(page);
  await chooseAnswers(page, endless);
  await waitForState(page, 'in-corso', first);
  await runAnswers(page, mainPath);
  await waitForNoInstanceLeft(page);
  await waitForState(page, 'finito', first + 1);
  await expectSavedOutput(page, fs.readFileSync(path.join(transcripts, 'main_path.out')));
});

// The renderers' peak resident memory, from /proc: the largest of the
// browser's renderer processes.
function rendererPeakKiB(browserPid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  let peak = 0;
  const visit = (pid) => {
    for (const child of children.get(pid) || []) {
      try {
        if (fs.readFileSync(`/proc/${child}/cmdline`, 'utf8').includes('--type=renderer')) {
          const status = fs.readFileSync(`/proc/${child}/status`, 'utf8');
          peak = Math.max(peak, Number(/VmHWM:\s+(\d+)/.exec(status)[1]));
        }
      } catch {
        // gone meanwhile
      }
      visit(child);
    }
  };
  visit(browserPid);
  return peak;
}

test('50 MB of zeros: the Linux program\'s output, flat memory, and the page answers meanwhile', async () => {
  const page = await openPage(chromium.browser);
  await runAnswers(page, mainPath);
  const before = rendererPeakKiB(chromium.browser.process().pid);
  assert.ok(before > 0, 'no renderer process found');

  // Turns of the page's event loop while the program runs, each a message
  // the page posts to itself and that waits behind the page's other tasks. A
  // run that let the page breathe only now and then would let few through;
  // one that lets it turn once for every piece it reads lets through about as
  // many as there are pieces (at least one per 64 KiB), however fast or busy
  // the machine.
  await page.evaluate(() => {
    window.vociTurns = 0;
    let counting = false;
    const channel = new MessageChannel();
    const stato = document.getElementById('stato');
    channel.port1.onmessage = () => {
      counting = stato.textContent.startsWith('Il programma è in esecuzione');
      if (!counting) return;
      ++window.vociTurns;
      channel.port2.postMessage(0);
    };
    // A run starts: the status line says it goes on.
    new MutationObserver(() => {
      if (!counting) channel.port2.postMessage(0);
    }).observe(stato, { childList: true });
  });
  await runAnswers(page, zeros);
  const turns = await page.evaluate(() => window.vociTurns);
  const pieces = Math.ceil(fs.statSync(zeros).size / (64 * 1024));
  assert.ok(turns >= pieces / 4, `the page's event loop turned ${turns} times while ${pieces} pieces or more were read`);

  const after = rendererPeakKiB(chromium.browser.process().pid);
  assert.ok(after - before < 32 * 1024, `peak resident memory grew from ${before} KiB to ${after} KiB`);

  const native = execFileSync(process.env.VOCI_NATIVE, { input: fs.readFileSync(zeros), maxBuffer: 1 << 20 });
  await expectSavedOutput(page, native);
  await page.close();
});
