// The one reader of the program's output (console/web/lettore.js) and what
// its listeners make of it, in node, without a browser: what the screen
// reader is told (parlato.js), the column the echo starts from (linea.js) and
// the output saved after a run from the keyboard (uscita.js).
// Each case is read whole, cut in two at every byte, and a byte at a time:
// a cut anywhere, inside a sequence or a letter, must change nothing.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'console', 'web');
const context = vm.createContext({ TextEncoder, TextDecoder, Uint8Array });
for (const script of ['lettere.js', 'lettore.js', 'linea.js', 'parlato.js', 'uscita.js'])
  vm.runInContext(fs.readFileSync(path.join(web, script), 'utf8'), context);

// Columns as a terminal draws them: two for the emoji, none for a combining
// accent.
function misura(lettera) {
  const c = lettera.codePointAt(0);
  if (c >= 0x1f000) return 2;
  if (c >= 0x300 && c <= 0x36f) return 0;
  return 1;
}

const bytes = (text) => (typeof text === 'string' ? Buffer.from(text, 'utf8') : Buffer.from(text));

// The page's listeners on one reader, and one that records what the reader
// hands on (letters joined, for the cuts to compare).
function reading() {
  let echoed = '';
  const linea = context.creaLinea({ eco: (text) => (echoed += text), interrompi: () => {}, misura });
  // What parlato.js hands the screen reader, one piece at each wait.
  const announced = [];
  const parlato = context.creaParlato((text) => announced.push(text));
  const events = [];
  const record = {
    testo(letters, raw) {
      const last = events[events.length - 1];
      if (last && last[0] === 'testo') {
        last[1] += letters;
        last[2] = Buffer.concat([last[2], Buffer.from(raw)]);
      } else {
        events.push(['testo', letters, Buffer.from(raw)]);
      }
    },
    controllo: (code) => events.push(['controllo', code]),
    sequenza: (s) => events.push(['sequenza', s.csi, s.finale, s.parametri]),
    pulito: () => events.push(['pulito']),
  };
  const saved = [];
  const lettore = context.creaLettore([linea.scritto, parlato.scritto, context.comeInFile({ aggiungi: (b) => saved.push(Buffer.from(b)) }),
                                       record]);
  return {
    write: (piece) => lettore.leggi(new Uint8Array(piece)),
    say: () => [...parlato.di()],
    // The reader is done; what the screen reader hears at the wait, and the
    // column, seen as the echo sees it: a tab typed goes to the next stop,
    // and Backspace erases back to where the line began.
    end() {
      lettore.fine();
      const said = [...parlato.di()];
      linea.digita('\t\x7f');
      const erased = echoed.split('\b \b').length - 1;
      return { said, erased, announced, events, saved: Buffer.concat(saved) };
    },
  };
}

function readIn(pieces) {
  const r = reading();
  for (const piece of pieces) r.write(piece);
  return r.end();
}

const cases = [
  { name: 'a prompt', out: 'Parola 1: ', said: ['Parola 1:'], column: 10 },
  // Saved as the program writes it to a file: a form feed for the clear screen.
  { name: 'the clear screen: what the old screen held is not said', out: 'vecchio\n\x1b[H\x1b[2JParola 1: ',
    said: ['Parola 1:'], column: 10, saved: 'vecchio\n\fParola 1: ' },
  { name: 'a clear screen after ESC [ with no final yet', out: 'prima\n\x1b[2Jdopo : ', said: ['dopo :'], column: 7 },
  { name: 'unknown sequences and strings are passed over whole', out: 'a\x1bZb\x1b#8c\x1b[?25ld\x1b]0;titolo\x07e\x1bP1$r\x1b\\f\n',
    said: ['abcdef'], column: 0, saved: 'abcdef\n' },
  { name: 'a string ended by the next sequence', out: 'a\x1b]0;t\x1b[5Gb', said: ['ab'], column: 5 },
  { name: 'a full reset clears the screen and goes back to the first column', out: 'uno\x1bcdue ', said: ['due'], column: 4,
    saved: 'uno\fdue ' },
  { name: 'a letter after ESC abandons the sequence and is read', out: 'a\x1b\u00e8b', said: ['a\u00e8b'], column: 3 },
  { name: 'CAN abandons a sequence', out: 'a\x1b[2\x18Jb', said: ['aJb'], column: 3 },
  { name: 'a line end inside a sequence acts, and the sequence goes on', out: 'x\x1b[\nJy', said: ['x', 'y'], column: 1 },
  { name: 'a very long sequence', out: '\x1b[' + '1;'.repeat(100) + 'mx', said: ['x'], column: 1 },
  { name: 'letters of two, three and four bytes, and combining accents', out: 'perch\u00e9 \u20ac \u{1f600} e\u030a\n',
    said: ['perch\u00e9 \u20ac \u{1f600} e\u030a'], column: 0 },
  { name: 'the terminal measures the columns', out: '\u{1f600}e\u030a: ', said: ['\u{1f600}e\u030a:'], column: 5, saved: '\u{1f600}e\u030a: ' },
  { name: 'bytes that start no letter are one letter each', out: [0x61, 0xff, 0x62, 0x80, 0xc3, 0x41, 0xe2, 0x82, 0x3a, 0x20],
    said: ['a\ufffdb\ufffd\ufffdA\ufffd:'], column: 9, saved: [0x61, 0xff, 0x62, 0x80, 0xc3, 0x41, 0xe2, 0x82, 0x3a, 0x20] },
  { name: 'a letter cut by the end of the output', out: [0x61, 0x62, 0xf0, 0x9f], said: ['ab\ufffd'], column: 3, saved: [0x61, 0x62, 0xf0, 0x9f] },
  { name: 'tab, carriage return and backspace', out: 'ab\tc\rxy\bz', said: ['ab cxyz'], column: 2, saved: 'ab\tc\rxy\bz' },
  { name: 'the cursor placed by the program', out: 'abc\x1b[5Gd', said: ['abcd'], column: 5 },
  { name: 'the cursor at a row and column', out: 'abc\x1b[3;7H', said: ['abc'], column: 6 },
  { name: 'drawing characters are not said', out: '\u250c\u2500\u2510 voci\n', said: ['voci'], column: 0 },
];

for (const { name, out, said, column, saved } of cases) {
  test(name, () => {
    const all = bytes(out);
    const whole = readIn([all]);
    assert.deepEqual(whole.said, said, 'said');
    assert.equal(whole.erased, 8 - (column % 8), `column ${column}: Backspace after a tab erased ${whole.erased}`);
    if (saved) assert.deepEqual(whole.saved, bytes(saved), 'saved');
    const ways = [['a byte at a time', [...all].map((b) => [b])]];
    for (let cut = 1; cut < all.length; ++cut) ways.push([`cut after byte ${cut}`, [all.subarray(0, cut), all.subarray(cut)]]);
    for (const [how, pieces] of ways) {
      const got = readIn(pieces);
      assert.deepEqual(got.said, said, `${how}: said`);
      assert.equal(got.erased, whole.erased, `${how}: column`);
      assert.deepEqual(got.events, whole.events, `${how}: what the reader handed on`);
      assert.deepEqual(got.saved, whole.saved, `${how}: saved`);
    }
  });
}

// A wait between the two writes: each screen is said when the program waits,
// and the cut sequence is read as the clear screen it is.
test('the screens either side of a sequence cut right after ESC [', () => {
  const r = reading();
  r.write(bytes('prima\n\x1b['));
  assert.deepEqual(r.say(), ['prima']);
  r.write(bytes('2Jdopo : '));
  assert.deepEqual(r.say(), ['dopo :']);
  const { announced } = r.end();
  assert.deepEqual(announced, ['prima', 'dopo :'], 'the new screen is not said alone');
});

// The letters' bytes as they came, an invalid one included: what the saved
// output is made of.
test('the letters are handed on with their bytes, none lost or doubled', () => {
  const out = Buffer.concat([bytes('\x1b[H\x1b[2JParola 1: perch\u00e9\x1b]0;x\x07\n'), Buffer.from([0xff]), bytes('\u{1f600}')]);
  const r = readIn([out.subarray(0, 5), out.subarray(5, 22), out.subarray(22, 36), out.subarray(36)]);
  const text = Buffer.concat(r.events.filter((e) => e[0] === 'testo').map((e) => e[2]));
  assert.deepEqual(text, Buffer.concat([bytes('Parola 1: perch\u00e9'), Buffer.from([0xff]), bytes('\u{1f600}')]));
});
