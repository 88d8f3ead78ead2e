// The page's lead-byte rule (console/web/lettere.js) against the program's
// (byte_annunciati in src/lettura.h), for every byte. The page cannot include
// the program's header, so the two are compared here, in node, without a
// browser. VOCI_BYTE_ANNUNCIATI names a program that prints the program's
// rule for the bytes 0 to 255, one a line.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const source = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'console', 'web', 'lettere.js');
const context = vm.createContext({});
vm.runInContext(fs.readFileSync(source, 'utf8'), context);

test('every byte announces as many bytes in the page as in the program', () => {
  const printer = process.env.VOCI_BYTE_ANNUNCIATI;
  assert.ok(printer, 'VOCI_BYTE_ANNUNCIATI names no program');
  const program = execFileSync(printer, { encoding: 'utf8' }).split('\n');
  assert.equal(program.pop(), '', 'the last line has no line end');
  assert.equal(program.length, 256, 'the program does not give one line per byte');
  const differ = [];
  for (let byte = 0; byte < 256; ++byte) {
    const page = context.byteAnnunciati(byte);
    if (page !== Number(program[byte]))
      differ.push(`${byte.toString(16).toUpperCase().padStart(2, '0')}: page ${page}, program ${program[byte]}`);
  }
  assert.deepEqual(differ, []);
});
