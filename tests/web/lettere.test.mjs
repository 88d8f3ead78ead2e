// The page's lead-byte rule (console/web/lettere.js) against the program's
// (byte_annunciati in src/lettura.h), for every byte; and the page as
// cmake/web_page.js puts it together, with the rule where the line
// discipline that calls it can reach it. All in node, without a browser.
// VOCI_BYTE_ANNUNCIATI names a program that prints the program's rule for the
// bytes 0 to 255, one a line.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const web = path.join(root, 'console', 'web');

test('every byte announces as many bytes in the page as in the program', () => {
  const context = vm.createContext({});
  vm.runInContext(fs.readFileSync(path.join(web, 'lettere.js'), 'utf8'), context);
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

// The page's own template and scripts, with empty stand-ins for the terminal
// and the compiled program: the scripts up to the line discipline's, run in
// the page's order, must give a line whose pause takes one whole letter by
// the rule; and the policy must allow every script the page holds.
test('the page holds the rule ahead of the line discipline, and its policy allows both', async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-lettere-'));
  try {
    const empty = path.join(scratch, 'empty');
    fs.writeFileSync(empty, '');
    const out = path.join(scratch, 'voci.html');
    // The page's scripts in the order the build lists them.
    const cmake = fs.readFileSync(path.join(root, 'cmake', 'web.cmake'), 'utf8');
    const listed = cmake.match(/^set\(voci_web_scripts ([^)]*)\)/m);
    assert.ok(listed, 'cmake/web.cmake lists no voci_web_scripts');
    execFileSync(process.execPath, [path.join(root, 'cmake', 'web_page.js'), out, path.join(web, 'voci.html'),
      empty, empty, empty, empty, empty, empty, ...listed[1].trim().split(/\s+/).map((f) => path.join(web, f))]);
    const page = fs.readFileSync(out, 'utf8');

    const policy = page.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1];
    const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
    for (const script of scripts) {
      const hash = `'sha256-${crypto.createHash('sha256').update(script, 'utf8').digest('base64')}'`;
      assert.ok(policy.includes(hash), `the policy does not allow the script that begins ${JSON.stringify(script.slice(0, 60))}`);
    }

    const line = scripts.findIndex((script) => script.includes('function creaLinea'));
    assert.ok(line >= 0, 'no script of the page defines creaLinea');
    const context = vm.createContext({ TextEncoder, TextDecoder, Uint8Array });
    for (const script of scripts.slice(0, line + 1)) vm.runInContext(script, context);
    const linea = context.creaLinea({ eco: () => {}, interrompi: () => {}, misura: () => 1 });
    linea.digita('\u20acx\r');
    await linea.tasto();
    assert.equal(Buffer.from(await linea.leggi(100)).toString('utf8'), 'x\n', 'the pause did not take the euro sign whole');
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
