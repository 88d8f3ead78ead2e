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
  return context.creaLinea(() => {}, () => {}, () => 1);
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
