// The reader of Orca's debug log (orca_speech.mjs), in node alone: each
// utterance whole, once, with the language asked for and the voice given.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { speechReader } from './orca_speech.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function read(lines) {
  const reader = speechReader();
  for (const line of lines) reader.line(line);
  return reader.said;
}

// Lines of real logs (Orca 43 in Firefox): a screen's prompt, asked for in
// Italian and given Orca's own voice; then the source box, whose words end in
// a line break, so that the utterance goes on over a second line of the log.
test('a real log: each utterance whole, with its language, the one over two lines too', () => {
  const lines = fs.readFileSync(path.join(here, 'fixtures', 'orca-speech.log'), 'utf8').split('\n');
  assert.deepEqual(read(lines), [
    { text: 'Inserimento dati Inserisci il 1 dato : campo inserimento.', language: 'en', requested: ['it'] },
    { text: "src/voci.cpp regione // L'esercizio: una tabella di parole e' dichiarata nel main. Una funzione,\n",
      language: 'en', requested: [] },
  ]);
});

const T = '06:57:27.006763 - ';
const cases = [
  { name: 'one line, quotes inside the words',
    lines: [`${T}SPEECH OUTPUT: 'Salva l'output (uscita.txt) pulsante.'{'established': False}`],
    said: ["Salva l'output (uscita.txt) pulsante."] },
  { name: 'one line, with no mark after the quote', lines: [`${T}SPEECH OUTPUT: 'spuntata'`], said: ['spuntata'] },
  { name: 'three lines, each set in by the log',
    lines: [`${T}SPEECH OUTPUT: 'riga 1`, '                  riga 2', "                  riga 3'{'established': False}",
            `${T}SPEECH OUTPUT: 'dopo'`],
    said: ['riga 1\nriga 2\nriga 3', 'dopo'] },
  { name: 'a quote that never closes ends at the next entry of the log',
    lines: [`${T}SPEECH OUTPUT: 'tronca`, `${T}SPEECH OUTPUT: 'dopo'{'established': False}`],
    said: ['tronca', 'dopo'] },
  { name: 'the echo of a key is not counted (lines of a real log)',
    lines: ["06:20:10.600719 - SPEECH OUTPUT: 'x ' {'established': False}",
            "06:42:50.216362 - SPEECH OUTPUT: 'tabulazione ' {'established': False}",
            "06:20:10.663008 - SPEECH OUTPUT: 'Premere un tasto per continuare . . . campo inserimento.'{'established': False}"],
    said: ['Premere un tasto per continuare . . . campo inserimento.'] },
  { name: 'the words of a voice request are not an utterance',
    lines: [`${T}SPEECH GENERATOR: default voice requested with language='it', dialect=''`,
            "                  'Inserisci il 2 dato :' ", `${T}SPEECH OUTPUT: 'Inserisci il 2 dato :'`],
    said: ['Inserisci il 2 dato :'] },
];
for (const { name, lines, said } of cases)
  test(name, () => assert.deepEqual(read(lines).map((x) => x.text), said));

// Orca's focus as it moved, in lines of a real log (Firefox): out of the page
// to the browser's tab strip, and back to the page's last button, which Orca
// took without a word.
test('each move of Orca\'s focus, with whether Orca was to say it, and no words of its own', () => {
  const reader = speechReader();
  for (const line of [
    '11:17:50.865772 - ORCA: Changing locusOfFocus from [push button | Ricomincia] to [toggle button | Firefox View]. Notify: True',
    '11:17:50.987673 - ORCA: Changing locusOfFocus from [toggle button | Firefox View] to [tool bar | Browser tabs]. Notify: True',
    '11:17:51.062388 - ORCA: Changing locusOfFocus from [tool bar | Browser tabs] to [push button | Ricomincia]. Notify: False',
    '11:17:47.177662 - ORCA: Changing locusOfFocus from [entry | Premere un tasto per continuare . . .] to [entry | Programma ' +
      'terminato (codice di uscita 0): premi un tasto o «Ricomincia» per riavviarlo.]. Notify: True',
  ]) reader.line(line);
  assert.deepEqual(reader.moves, [
    { to: 'toggle button | Firefox View', notify: true },
    { to: 'tool bar | Browser tabs', notify: true },
    { to: 'push button | Ricomincia', notify: false },
    { to: 'entry | Programma terminato (codice di uscita 0): premi un tasto o «Ricomincia» per riavviarlo.', notify: true },
  ]);
  assert.deepEqual(reader.said, []);
});
