// The page's line discipline on its own, in node, without a browser: what a
// read and a pause take out of what was typed. Here the program's reads are
// made by hand, as small as a test needs, where the page's program reads
// 64 KiB at a time: a line longer than that is handed over in pieces.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

// As in the page: lettere.js, the lead-byte rule linea.js calls, comes first.
const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'console', 'web');
const context = vm.createContext({ TextEncoder, TextDecoder, Uint8Array });
for (const script of ['lettere.js', 'linea.js'])
  vm.runInContext(fs.readFileSync(path.join(web, script), 'utf8'), context);

// Nothing is echoed here, so one column a letter is measure enough.
function newLine() {
  return context.creaLinea({ eco: () => {}, interrompi: () => {}, misura: () => 1 });
}

// Everything still to read, to the end of the input.
async function readAll(linea) {
  const parts = [];
  for (;;) {
    const piece = await linea.leggi(1 << 16);
    if (piece.length === 0) return Buffer.concat(parts);
    parts.push(Buffer.from(piece));
  }
}

// A read that ended inside a letter leaves the rest of that letter first in
// line; a pause then takes one key from there, and what it leaves is the
// bytes typed, not others put in their place.
test('a pause after a read that split a letter leaves the bytes typed', async () => {
  for (const [typed, splitAfter] of [['1 \u20ac\u20ac', 3], ['1 \u{1f600}x', 3], ['1 \u{1f600}x', 4], ['1 \u00e8e', 3]]) {
    const linea = newLine();
    const bytes = Buffer.from(typed + '\n');
    linea.digita(typed + '\r');
    linea.digita('\x04');
    const first = Buffer.from(await linea.leggi(splitAfter));
    assert.deepEqual(first, bytes.subarray(0, splitAfter));
    await linea.tasto();
    const rest = await readAll(linea);
    assert.deepEqual(rest, bytes.subarray(bytes.length - rest.length),
                     `${JSON.stringify(typed)}: after the pause the input is not what was typed`);
    assert.ok(rest.length < bytes.length - splitAfter,
              `${JSON.stringify(typed)}: the pause took no key (${rest.length} bytes left)`);
  }
});

test('a pause takes one whole letter of a line handed over, and leaves the rest', async () => {
  for (const [typed, left] of [['\u20acab', 'ab\n'], ['\u{1f600}ab', 'ab\n']]) {
    const linea = newLine();
    linea.digita(typed + '\r');
    linea.digita('\x04');
    await linea.tasto();
    assert.equal((await readAll(linea)).toString('utf8'), left, JSON.stringify(typed));
  }
});

// An interrupt drops what was typed after it, as a Linux terminal discards
// pending input: none of it is echoed, none handed over, and its line ends
// run no Enter.
test('a Ctrl+C in typed text ends the input there', async () => {
  for (const typed of ['1\x03uno\ndue\n', 'uno\ndue\x03tre\n', '\x03\x04\x04']) {
    let echoed = '';
    let interrupts = 0;
    const linea = context.creaLinea({ eco: (text) => (echoed += text), interrompi: () => ++interrupts, misura: () => 1 });
    linea.digita(typed);
    const cut = typed.indexOf('\x03');
    assert.equal(interrupts, 1, JSON.stringify(typed));
    assert.equal(echoed, typed.slice(0, cut).replace(/\n/g, '\r\n') + '^C\r\n', JSON.stringify(typed));
    // Here nothing closes the line on an interrupt: the end of the input
    // typed now is what comes next.
    linea.digita('\x04');
    assert.equal((await readAll(linea)).toString(), '', `${JSON.stringify(typed)}: input handed over after Ctrl+C`);
  }
});

// The page ends a run on Ctrl+C by closing its line: a pause waiting then
// returns, so that the program's instance ends rather than waiting for ever.
test('Ctrl+C at a pause lets the pause return once the line is closed', async () => {
  const linea = context.creaLinea({ eco: () => {}, interrompi: () => linea.chiudi(), misura: () => 1 });
  const paused = linea.tasto();
  linea.digita('\x03');
  const result = await Promise.race([paused.then(() => 'returned'),
                                     new Promise((resolve) => setTimeout(() => resolve('still waiting'), 2000))]);
  assert.equal(result, 'returned');
  assert.equal((await linea.leggi(16)).length, 0, 'a read after the interrupt is not the end of the input');
});

// Ctrl+Z then Enter, as a Windows console reads a line: the text before the
// Ctrl+Z with no line end, then the end of the input; the Ctrl+Z and what
// follows it on the line are not handed over.
test('Ctrl+Z then Enter hands over the text before it, then ends the input', async () => {
  for (const [typed, read] of [['\x1a', ''], ['uno\x1a', 'uno'], ['due\x1atre', 'due'], ['\u00e8\x1a\x1a', '\u00e8']]) {
    const linea = newLine();
    linea.digita(typed + '\r');
    assert.equal((await readAll(linea)).toString('utf8'), read, JSON.stringify(typed));
    // The end, once: what is typed next is read after it.
    linea.digita('dopo\r\x04');
    assert.equal((await readAll(linea)).toString('utf8'), 'dopo\n', `${JSON.stringify(typed)}: after the end`);
  }
});
