// The picture of main's table against a model of memory, for random answers
// files from the fuzz test's generator (tests/support/random_dialogue.h, one
// file per seed, written by answers_file): counts in and out of range, long
// words with letters across the row's end, stray and invalid bytes, NULs,
// several passes, input that ends mid-pass.
//
// For each file: the run to its end, then "Avanti" at every read (the count,
// each word, the pause, the answer, the closing pause), once "Indietro". At
// each stop, and after main has returned, every one of the 150 bytes shown,
// each byte's label, the rows marked and every note against the model; the
// statement the source view marks; and what the terminal was given, against
// the native program's output cut at that read.
//
// VOCI_ENGINE: chromium, firefox or webkit (tests/web/engines.mjs drives
// each); VOCI_MODEL_FILES: how many random files, after a few written out;
// VOCI_MODEL_SEED: the first seed (random unless given, printed for a replay).

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { launchEngine } from './engines.mjs';
import { untilChanged } from './browser.mjs';
import { compare, cuts, model, readPicture, STATEMENT, watchedPage } from './tabella_modello.mjs';

const ENGINE = process.env.VOCI_ENGINE || 'chromium';
const FILES = Number(process.env.VOCI_MODEL_FILES || 10);
const SEED = process.env.VOCI_MODEL_SEED ? Number(process.env.VOCI_MODEL_SEED)
  : crypto.randomInt(1000, 2 ** 40);

let engine, tab, scratch, url;
before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-modello-'));
  const page = path.join(scratch, 'voci.html');
  fs.writeFileSync(page, watchedPage(fs.readFileSync(process.env.VOCI_PAGE, 'utf8'), crypto));
  url = pathToFileURL(page).href;
  engine = await launchEngine(ENGINE);
  tab = await engine.newTab();
});
after(async () => {
  await tab?.close().catch(() => {});
  await engine?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Waits, with a bound, until fn() gives something; between tries, for a
// change in the page or a while.
function until(fn, what) {
  return untilChanged(tab.run, { selector: 'body' }, async () => (await fn()) || false, `${ENGINE}: ${what}`);
}

// Dialogues written out, before the random ones: what was seen to go wrong
// (a note or mark kept from an earlier pass, a letter cut at the 29th byte,
// a NUL typed in a word, the input ending in the middle of a pass).
const FIXED = [
  '2 ab cd\ns\n1 e\ns\n5 f g h i j\nn\n',
  '2 ' + 'a'.repeat(28) + 'è ' + 'b'.repeat(40) + '\ns\n2 x\0y z\nn\n',
  '3 abcdefgh uno\n',
  '5 a b c d e\ns\n2 f g\ns\n-1\ns\n0\nn',
];

function answersFile(seed) {
  const made = seed < FIXED.length ? { status: 0, stdout: Buffer.from(FIXED[seed], 'utf8') }
    : spawnSync(process.env.VOCI_ANSWERS_FILE, [String(seed)], { maxBuffer: 1 << 24 });
  assert.equal(made.status, 0, `answers_file ${seed}: ${made.stderr}`);
  const file = path.join(scratch, `risposte-${seed}.txt`);
  fs.writeFileSync(file, made.stdout);
  const input = fs.openSync(file, 'r');
  const native = spawnSync(process.env.VOCI_NATIVE, [], { stdio: [input, 'pipe', 'pipe'], maxBuffer: 1 << 26 });
  fs.closeSync(input);
  assert.equal(native.status, 0, `the native program on seed ${seed}: ${native.stderr}`);
  return { file, input: new Uint8Array(made.stdout), output: native.stdout };
}

const stopAt = (n) => until(async () => {
  const said = await tab.run(() => document.getElementById('tabella-passo').textContent);
  return said.startsWith(`Lettura ${n}:`) ? said : null;
}, `the run to stop at read ${n}`);

const ended = () => until(async () => {
  const said = await tab.run(() => document.getElementById('tabella-passo').textContent);
  return /Il programma è terminato/.test(said) ? said : null;
}, 'the stepped run to end');

async function checkStep(seed, k, state, output, cutAt, faults) {
  const where = `seed ${seed}, read ${k} (${state.kind}${state.kind === 'parola' ? ` ${state.row + 1}` : ''})`;
  const shown = await tab.run(readPicture);
  faults.push(...compare(shown, state, where));
  if (!shown.line || !STATEMENT[state.kind].test(shown.line))
    faults.push(`${where}: the source marks ${JSON.stringify(shown.line)}`);
  const given = Buffer.from(await tab.run(() => window.vociScritto()), 'latin1');
  const want = output.subarray(0, cutAt);
  if (!given.equals(want)) {
    let i = 0;
    while (i < given.length && i < want.length && given[i] === want[i]) ++i;
    faults.push(`${where}: the terminal was given ${given.length} bytes, the native output cut there is ` +
                `${want.length}; first difference at ${i}: ${JSON.stringify(given.subarray(i, i + 40).toString('latin1'))} ` +
                `vs ${JSON.stringify(want.subarray(i, i + 40).toString('latin1'))}`);
  }
  return shown;
}

test(`${ENGINE}: the picture equals the model of main's table at every read and after main returns, ` +
     `for ${FILES} random answers files (first seed ${SEED})`, async () => {
  console.log(`first seed ${SEED}: replay with VOCI_MODEL_SEED=${SEED}`);
  await tab.openPage(url);
  let compared = 0;
  const faults = [];
  const seeds = [...FIXED.keys(), ...Array.from({ length: FILES }, (_, f) => SEED + f)];
  for (const seed of seeds) {
    if (faults.length) break;
    const { file, input, output } = answersFile(seed);
    const { steps, end } = model(input);
    const cutPoints = cuts(output);
    assert.equal(cutPoints.length, steps.length,
                 `seed ${seed}: the native output has ${cutPoints.length} reads, the model ${steps.length}`);

    // The whole file: the table as main left it.
    await tab.runAnswers(file);
    await until(() => tab.run(() => document.querySelectorAll('#tabella-byte tbody tr').length > 0), 'the picture');
    faults.push(...compare(await tab.run(readPicture), end, `seed ${seed}, after the run`));
    ++compared;

    // Read by read; once, a step back.
    const back = 1 + (seed % Math.max(1, steps.length));
    await tab.click('#tabella-avanti');
    for (let k = 1; k <= steps.length && faults.length === 0; ++k) {
      await stopAt(k);
      await checkStep(seed, k, steps[k - 1], output, cutPoints[k - 1], faults);
      ++compared;
      if (k === back && k > 1) {
        await tab.click('#tabella-indietro');
        await stopAt(k - 1);
        await checkStep(seed, k - 1, steps[k - 2], output, cutPoints[k - 2], faults);
        ++compared;
        await tab.click('#tabella-avanti');
        await stopAt(k);
      }
      await tab.click('#tabella-avanti');
    }
    if (faults.length) break;
    await ended();
    faults.push(...compare(await tab.run(readPicture), end, `seed ${seed}, after the stepped run`));
    ++compared;
  }
  console.log(`${ENGINE}: ${compared} pictures compared with the model, ${seeds.length} files ` +
              `(${FIXED.length} written out, ${FILES} random)`);
  assert.deepEqual(faults, []);
});
