// The picture of main's table beside the terminal: the bytes of the program's
// own table, read from its memory as carica fills it, the addresses the
// program passes, what only memory shows (left-overs after a NUL, rows a
// smaller count leaves alone, a long word cut, rows still zero), the hex
// switch, hiding it, a screen reader's view, axe-core, a projector's 1024 by
// 768, and an answers file walked through with "Avanti".
//
// VOCI_TABLE_SHAPE (righe x larghezza, 5x30 unless given) is the table the
// page was built with: against a page built from a copy of the exercise with
// another table, the cases whose outcome depends on the table's shape run
// (the bytes landing in rows and columns, the row width passed, the rows and
// columns a screen reader is given, the table at the end of a file, the
// picture's size at a desk); the others are skipped, having run at 5 by 30.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  inPage, launch, openPage, runAnswers, restart, runNumber, sharedTab, until, untilChanged, waitForNoInstanceLeft, waitForScreen,
  waitForState,
} from './browser.mjs';

const [RIGHE, LARGHEZZA] = (process.env.VOCI_TABLE_SHAPE || '5x30').split('x').map(Number);
const shapeFree = { skip: (RIGHE !== 5 || LARGHEZZA !== 30) && 'the same at every shape: run at 5 by 30' };
const AXE = path.join(process.env.VOCI_WEB_MODULES, 'axe-core', 'axe.min.js');

let chromium, scratch;
before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-tabella-'));
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Each test in a browser context of its own: the choice to hide the picture,
// kept in the page's storage, stays in its test.
const fresh = () => chromium.browser.createBrowserContext();

const hex = (text) => [...Buffer.from(text, 'utf8')].map((b) => b.toString(16).toUpperCase().padStart(2, '0'));
const zeros = (n) => Array(n).fill('00');
// A row as the hex switch shows it: the word's bytes, its NUL, then zeros.
const rowOf = (word, after = []) => {
  const bytes = [...hex(word), '00', ...after];
  return [...bytes, ...zeros(LARGHEZZA - bytes.length)];
};

// What the picture shows, row by row: the header, and each cell's text,
// classes and width in bytes.
function picture(page) {
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll('#tabella-byte tbody tr')].map((tr) => ({
      header: tr.querySelector('th').textContent,
      classes: [...tr.classList],
      cells: [...tr.querySelectorAll('td')].map((td) => ({
        shown: [...td.childNodes].filter((n) => !(n.classList && n.classList.contains('solo-lettore')))
          .map((n) => n.textContent).join(''),
        classes: [...td.classList],
        span: td.colSpan,
      })),
    }));
    return {
      rows,
      columns: document.querySelectorAll('#tabella-byte thead th[scope=col]').length - 1,
      pointer: [...document.querySelectorAll('#tabella-puntatore p')].map((p) => p.textContent),
      note: document.getElementById('tabella-nota').textContent,
      hex: document.getElementById('tabella-esa').checked,
    };
  });
}

async function setHex(page, on) {
  if ((await page.$eval('#tabella-esa', (box) => box.checked)) !== on) await page.click('#tabella-esa');
}

// The rows' bytes as the hex switch shows them, one cell per byte.
async function hexRows(page) {
  await setHex(page, true);
  const { rows } = await picture(page);
  return rows.map((row) => row.cells.map((cell) => cell.shown));
}

// Waits until check(picture) holds; on timeout, fails showing the picture.
function waitForPicture(page, check, what) {
  let shown;
  return untilChanged((...a) => page.evaluate(...a), { selector: '#tabella', attributes: true }, async () => {
    shown = await picture(page);
    return check(shown) ? shown : false;
  }, what, () => `the picture was:\n${JSON.stringify(shown, null, 1)}`);
}

// The addresses on the pointer's lines: main's voci, what the last lending
// call received, and the row handed to the read with its address as passed.
function addresses(shown) {
  const text = shown.pointer.join('\n');
  const main = /voci del main è all'indirizzo (\d+)/.exec(text);
  const lent = /(carica|visualizza)\(voci, (-?\d+)\) (?:riceve|ha ricevuto) voci = (\d+)/.exec(text);
  const row = /riga (\d+) (in scrittura|scritta): voci\[(\d+)\] = (\d+) \+ (\d+) × (\d+) = (\d+) · leggi_parola (?:riceve|ha ricevuto) l'indirizzo (\d+) e la dimensione: (\d+) byte/.exec(text);
  return {
    main: main && Number(main[1]),
    lent: lent && { by: lent[1], count: Number(lent[2]), voci: Number(lent[3]) },
    row: row && { number: Number(row[1]), state: row[2], index: Number(row[3]), base: Number(row[4]),
                  sum: Number(row[7]), passed: Number(row[8]), size: Number(row[9]) },
  };
}

// The frame line's answer: as read, and as tolower returned it.
const RISPOSTA = (letta, dopo) => new RegExp(`main: risposta letta = '${letta}' \\(${letta.charCodeAt(0)}\\), ` +
  `dopo tolower = '${dopo}' \\(${dopo.charCodeAt(0)}\\) \\(l'argomento e il risultato della chiamata di tolower\\)`);

// Keys go to the terminal: a click on the picture's controls takes the focus.
async function typeLine(page, text) {
  await page.click('#terminale');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

async function press(page, key) {
  await page.click('#terminale');
  await page.keyboard.press(key);
}

// Types a word for row i (from 0): while the read waits, the row stands out
// and its address, as carica passed it, is the table's address + i × the
// row width; then the word's bytes land in it. The hex switch is on.
async function typeWord(page, word, i, passed, kept = LARGHEZZA - 1) {
  const waiting = await waitForPicture(page, (shown) => addresses(shown).row?.index === i &&
                                         addresses(shown).row.state === 'in scrittura',
                                       `row ${i + 1} to be the row being written`);
  assert.ok(waiting.rows[i].classes.includes('in-scrittura'), `row ${i + 1} does not stand out while it is read`);
  const a = addresses(waiting);
  assert.ok(a.main > 0, `no address of main's voci: ${waiting.pointer}`);
  assert.equal(a.lent.by, 'carica');
  assert.equal(a.lent.voci, a.main, 'carica received another address than main\'s voci');
  assert.equal(a.row.passed, a.main + i * LARGHEZZA, `row ${i + 1} was passed at another address`);
  assert.equal(a.row.sum, a.row.passed);
  assert.equal(a.row.size, LARGHEZZA);
  passed.push(a.row.passed);
  await typeLine(page, word);
  const bytes = [...hex(word).slice(0, kept), '00'];
  await waitForPicture(page, (shown) => bytes.every((b, j) => shown.rows[i].cells[j]?.shown === b),
                       `the bytes of "${word}" to land in row ${i + 1}`);
}

// The cases that need a fresh run and nothing else fresh (no choice to hide
// the picture, no size of their own) share one tab, restarted through the
// page's own «Ricomincia».
const tab = sharedTab(async () => openPage(await fresh()));

test('2, caffè, mondo: the words\' bytes land in rows 1 and 2 as they are read, the other rows stay zero; ' +
     'each row is passed at the table\'s address + i × the row width, in both passes; a second pass of 1, re ' +
     'leaves the old bytes after the NUL and row 2 untouched', async () => {
  const page = await tab();
  // Before any word: main's table, all zero from "= {}".
  let shown = await waitForPicture(page, (s) => s.rows.length === RIGHE, 'the table');
  assert.equal(shown.columns, LARGHEZZA);
  assert.deepEqual(await hexRows(page), Array(RIGHE).fill(zeros(LARGHEZZA)));
  assert.match(shown.note, /contengono solo zeri/);
  // Read once main has made it: not what the start-up code left at its place.
  assert.doesNotMatch(shown.note, /Dopo il NUL|Riga piena|meno di prima/);
  const main = addresses(shown).main;
  assert.ok(main > 0);
  await setHex(page, true);

  const passed = [];
  await typeLine(page, '2');
  await typeWord(page, 'caffè', 0, passed);
  await typeWord(page, 'mondo', 1, passed);
  const first = await hexRows(page);
  assert.deepEqual(first[0].slice(0, 7), ['63', '61', '66', '66', 'C3', 'A8', '00']);
  assert.deepEqual(first[1].slice(0, 6), ['6D', '6F', '6E', '64', '6F', '00']);
  assert.deepEqual(first, [rowOf('caffè'), rowOf('mondo'), ...Array(RIGHE - 2).fill(zeros(LARGHEZZA))]);

  // The listing: visualizza receives the same address.
  await press(page, 'Enter');
  shown = await waitForPicture(page, (s) => addresses(s).lent?.by === 'visualizza', 'visualizza\'s call');
  assert.equal(addresses(shown).lent.voci, main);
  assert.equal(addresses(shown).lent.count, 2);

  // Second pass, asked for in upper case: main's answer as typed, and as
  // tolower makes it, which is what keeps main going.
  await typeLine(page, 'S');
  await waitForPicture(page, (s) => RISPOSTA('S', 's').test(s.pointer.join('\n')), 'the answer S, then s');
  await typeLine(page, '1');
  await typeWord(page, 're', 0, passed);
  await press(page, 'Enter');
  shown = await waitForPicture(page, (s) => addresses(s).lent?.by === 'visualizza', 'the second listing');
  const second = await hexRows(page);
  assert.deepEqual(second[0].slice(0, 7), ['72', '65', '00', '66', 'C3', 'A8', '00']);
  assert.deepEqual(second[0], rowOf('re', hex('fè')));
  assert.deepEqual(second[1], first[1], 'row 2 changed in a pass of one row');
  shown = await picture(page);
  // Left-overs shown as such: the bytes after the NUL that are not zero.
  assert.deepEqual(shown.rows[0].cells.map((c) => c.classes.includes('avanzo')),
                   second[0].map((b, j) => j > 2 && b !== '00'));
  assert.ok(shown.rows[1].classes.includes('non-toccata'), 'row 2 is not marked as left alone by this pass');
  assert.ok(!shown.rows[0].classes.includes('non-toccata'));
  assert.ok(shown.rows.slice(2).every((row) => !row.classes.includes('non-toccata')),
            'rows that hold nothing are marked as left alone');
  assert.deepEqual(passed, [main, main + LARGHEZZA, main]);
  // Both came with the same word, and both notes stay in view.
  assert.match(shown.note, /Dopo il NUL restano/);
  assert.match(shown.note, /le voci sono meno di prima/);

  // Without hex: letters, è as one cell two bytes wide, \0 for the NULs.
  await setHex(page, false);
  shown = await picture(page);
  assert.deepEqual(shown.rows[0].cells.slice(0, 6).map((c) => [c.shown, c.span]),
                   [['r', 1], ['e', 1], ['\\0', 1], ['f', 1], ['è', 2], ['\\0', 1]]);
  assert.deepEqual(shown.rows[1].cells.slice(0, 6).map((c) => c.shown), ['m', 'o', 'n', 'd', 'o', '\\0']);
  // An accented answer: main reads one byte of its two, which tolower leaves
  // as it is, and the run ends.
  await typeLine(page, 'È');
  await waitForPicture(page, (s) => /main: risposta letta = byte C3 \(195\), dopo tolower = byte C3 \(195\)/
    .test(s.pointer.join('\n')), 'the answer\'s first byte, C3, before and after tolower');
});

test('the notes: each of what only memory shows gets its line the first time it happens', async () => {
  const page = await tab();
  // Every text the note shows, kept in the page from the run's start.
  await page.evaluate(() => {
    const nota = document.getElementById('tabella-nota');
    window.vociNote = [nota.textContent];
    new MutationObserver(() => window.vociNote.push(nota.textContent))
      .observe(nota, { childList: true, subtree: true, characterData: true });
  });
  const long = 'abcdefghij'.repeat(4);
  await typeLine(page, '2');
  await setHex(page, true);
  await typeWord(page, 'caffè', 0, []);
  await typeWord(page, long, 1, []);
  // A 40-letter word keeps as many bytes as the row holds, then its NUL.
  const rows = await hexRows(page);
  assert.deepEqual(rows[1], hex(long).slice(0, LARGHEZZA - 1).concat('00'));
  await waitForPicture(page, (s) => /Riga piena/.test(s.note), 'the note on a full row');
  await press(page, 'Enter');
  await typeLine(page, 's');
  await typeLine(page, '1');
  await typeLine(page, 're');
  await waitForPicture(page, (s) => s.rows[1].classes.includes('non-toccata'), 'row 2 left alone');
  await press(page, 'Enter');
  await waitForScreen(page, (rows) => rows.some((row) => row.includes('Vuoi riprovare')));
  const seen = (await page.evaluate(() => window.vociNote)).join('\n');
  for (const [what, pattern] of [['rows still zero', /azzerate «= \{\}»/], ['a full row', /Riga piena/],
                                 ['left-overs', /Dopo il NUL restano/], ['rows left alone', /le voci sono meno di prima/]])
    assert.match(seen, pattern, `no note on ${what}`);
});

test('a screen reader reads each row as its letters and the end of the word; the picture is a table in the ' +
     'accessibility tree, and axe-core finds nothing', async () => {
  const page = await openPage(await fresh(), { bypassCSP: true });
  await setHex(page, false);
  await typeLine(page, '1');
  await typeLine(page, 'caffè');
  await waitForPicture(page, (s) => addresses(s).row?.state === 'scritta', 'the word to land');
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const find = (node, check) => check(node) ? node : (node.children || []).map((c) => find(c, check)).find(Boolean);
  const table = find(tree, (n) => n.role === 'table');
  assert.ok(table, 'no table in the accessibility tree');
  const row = find(table, (n) => n.role === 'row' && (n.children || []).some((c) => c.role === 'rowheader' && c.name === 'riga 1'));
  assert.ok(row, 'no row headed "riga 1"');
  const said = row.children.map((c) => c.name.trim()).filter(Boolean);
  assert.equal(said.slice(0, 6).join(', '), 'riga 1, c, a, f, f, è');
  assert.equal(said[6], 'fine della parola');
  assert.ok(find(table, (n) => n.role === 'columnheader' && n.name === 'byte 0'), 'no column header "byte 0"');

  await restart(page);
  await typeLine(page, '2');
  await typeLine(page, 'caffè');
  await typeLine(page, 'x'.repeat(40));
  await press(page, 'Enter');
  await typeLine(page, 's');
  await typeLine(page, '1');
  await page.addScriptTag({ content: fs.readFileSync(AXE, 'utf8') });
  for (const esa of [false, true]) {
    await setHex(page, esa);
    const result = await page.evaluate(() => window.axe.run(document.getElementById('tabella')));
    assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), [],
                     `axe-core violations with the hex switch ${esa ? 'on' : 'off'}`);
  }
  await page.close();
});

// A screen reader holds the table's rows and cells as objects: a drawing
// that replaced them would take them away from it (WebKit's accessibility
// then makes a new table of it). The hex switch and a word typed bring the
// rows and cells shown up to date where they are.
test('a drawing keeps the rows and cells shown: the hex switch and a word typed change them in place', async () => {
  const page = await openPage(await fresh());
  await setHex(page, false);
  await typeLine(page, '2');
  await typeLine(page, 'caffè');
  await waitForPicture(page, (s) => s.rows[0].cells[4]?.shown === 'è', 'è in row 1');
  // Each row and cell shown, marked; then, after a drawing, the marks found
  // where they were, and what shows there.
  const mark = () => page.evaluate(() => {
    document.querySelectorAll('#tabella-byte tbody tr').forEach((tr, r) => {
      tr.vociSegno = `riga ${r}`;
      tr.querySelectorAll('th, td').forEach((cella, c) => { cella.vociSegno = `riga ${r} cella ${c}`; });
    });
  });
  const marks = () => page.evaluate(() => [...document.querySelectorAll('#tabella-byte tbody tr')].map((tr, r) => ({
    row: tr.vociSegno === `riga ${r}`,
    cells: [...tr.querySelectorAll('th, td')].map((cella, c) => (cella.vociSegno === `riga ${r} cella ${c}`) + ' ' +
                                                   cella.textContent),
  })));
  const before = await marks();
  await mark();
  await setHex(page, true);
  let shown = await waitForPicture(page, (s) => s.hex && s.rows[0].cells[4]?.shown === 'C3', 'the bytes in hex');
  let after = await marks();
  assert.deepEqual(after.map((row) => row.row), Array(RIGHE).fill(true), 'a row replaced by the hex switch');
  // The row of caffè has one cell more in hex (è's two bytes); every cell
  // before it is the one that was there.
  after.forEach((row, r) => row.cells.slice(0, before[r].cells.length).forEach((cell, c) =>
    assert.ok(cell.startsWith('true '), `row ${r + 1}, cell ${c}: replaced by the hex switch (${cell})`)));
  assert.equal(shown.rows[0].cells.length, LARGHEZZA);

  await mark();
  await typeLine(page, 'mondo');
  shown = await waitForPicture(page, (s) => s.rows[1].cells[0]?.shown === '6D', 'mondo in row 2');
  after = await marks();
  assert.deepEqual(after.map((row) => row.row), Array(RIGHE).fill(true), 'a row replaced by a word typed');
  after.forEach((row, r) => row.cells.forEach((cell, c) =>
    assert.ok(cell.startsWith('true '), `row ${r + 1}, cell ${c}: replaced by a word typed (${cell})`)));
  await page.close();
});

// The button's new state first, alone, as a screen reader is to hear it;
// the picture goes or comes after.
async function toggle(page, hidden) {
  await page.click('#tabella-mostra');
  assert.equal(await page.$eval('#tabella-mostra', (e) => e.getAttribute('aria-expanded')), String(!hidden),
               'the button\'s state, as soon as it is pressed');
  await inPage(page, `the picture ${hidden ? 'hidden' : 'shown'}`, (h) => document.getElementById('tabella-corpo').hidden === h,
               hidden);
}

test('one button hides the picture, and the choice is remembered; a hidden picture is not told of the calls, ' +
     'and shows the memory as it is when shown again', shapeFree, async () => {
  const page = await openPage(await fresh());
  await toggle(page, true);
  await typeLine(page, '1');
  await typeLine(page, 'ciao');
  await waitForScreen(page, (rows) => rows.some((row) => row.includes('Premere un tasto')));
  const pointer = (await picture(page)).pointer.join('\n');
  assert.doesNotMatch(pointer, /carica\(voci/, 'the hidden picture heard of carica\'s call');
  await page.reload({ waitUntil: 'load' });
  await waitForScreen(page, (rows) => rows.some((r) => r.includes('Digita il nunmero')));
  assert.equal(await page.$eval('#tabella-corpo', (e) => e.hidden), true, 'the choice to hide was forgotten');
  await typeLine(page, '1');
  await typeLine(page, 'ciao');
  await waitForScreen(page, (rows) => rows.some((row) => row.includes('Premere un tasto')));
  await toggle(page, false);
  assert.deepEqual((await hexRows(page))[0], rowOf('ciao'));
  await page.close();

  // Where storage is refused, as in some pages opened from a file, the
  // picture still shows and hides.
  const refused = await openPage(await fresh(), {
    prepare: (page) => page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('refused', 'SecurityError'); } });
    }),
  });
  assert.equal(await refused.$eval('#tabella-corpo', (e) => e.hidden), false);
  await toggle(refused, true);
  await refused.close();
});

// The exercise's own 5 by 30 table; a student's larger one (the 7 by 40 copy)
// is wider than a projector's 1024 px at the picture's 14 px letters, and
// scrolls in its box as on a phone.
test('on a projector at 1024 by 768 the terminal and the whole table of bytes are in view without scrolling',
     { skip: (RIGHE > 5 || LARGHEZZA > 30) && `a ${RIGHE} by ${LARGHEZZA} table is larger than the exercise's` },
     async () => {
  const page = await openPage(await fresh(), { viewport: { width: 1024, height: 768 } });
  await typeLine(page, '2');
  await typeLine(page, 'caffè');
  await waitForPicture(page, (s) => addresses(s).row?.index === 1, 'row 2 being written');
  const boxes = await page.evaluate(() => ['terminale', 'tabella-byte'].map((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return { id, top: box.top, left: box.left, bottom: box.bottom, right: box.right };
  }));
  for (const box of boxes) {
    assert.ok(box.top >= 0 && box.left >= 0 && box.bottom <= 768 && box.right <= 1024,
              `#${box.id} is not in view at 1024 by 768: ${JSON.stringify(box)}`);
  }
  await page.close();
});

test('an answers file: the table as main left it at the end, and main said to be over; "Avanti" stops at ' +
     'every read with the source marking its statement; "Indietro" goes back one; past the last read the page ' +
     'says the run is over', async () => {
  const answers = path.join(scratch, 'risposte.txt');
  // An upper-case answer: main goes on, because tolower makes it lower case.
  fs.writeFileSync(answers, '2\ncaffè\nmondo\nS\n1\nre\nn\n');
  const page = await tab();
  await setHex(page, false);
  assert.equal(await page.$eval('#tabella-avanti', (b) => b.disabled), true);
  await runAnswers(page, answers);
  const end = await waitForPicture(page, (s) => s.rows.length === RIGHE, 'the table at the end of the file');
  assert.deepEqual(end.rows[1].cells.slice(0, 6).map((c) => c.shown), ['m', 'o', 'n', 'd', 'o', '\\0']);
  assert.match(end.note, /Il main è terminato: la tabella voci non esiste più/);
  assert.match(end.pointer.join('\n'), RISPOSTA('n', 'n'), 'the last answer, kept at main\'s return');
  assert.deepEqual((await hexRows(page)).slice(0, 2), [rowOf('re', hex('fè')), rowOf('mondo')]);

  const statements = [/leggi_numero/, /leggi_parola/, /leggi_parola/, /attendi_tasto/, /std::cin >> risposta/,
                      /leggi_numero/, /leggi_parola/, /attendi_tasto/, /std::cin >> risposta/, /attendi_tasto/];
  const prompts = [/Digita il nunmero delle voci che vuoi inserire :$/, /Inserisci il 1 dato :$/,
                   /Inserisci il 2 dato :$/, /Premere un tasto per continuare \. \. \.$/, /Vuoi riprovare \? < s \/ n >$/];
  const stopped = (n) => inPage(page, `read ${n}`, (n) => document.getElementById('tabella-passo').textContent
    .startsWith(`Lettura ${n}:`), n);
  const marked = () => page.$eval('#sorgente-testo .in-corso', (e) => e.textContent);
  const lastRow = async () => (await (await import('./browser.mjs')).screen(page)).filter((r) => r.trim()).pop();
  await page.click('#tabella-avanti');
  for (const [i, statement] of statements.entries()) {
    await stopped(i + 1).catch(async (e) => {
      throw new Error(`read ${i + 1}: ${await page.$eval('#tabella-passo', (p) => p.textContent)} ${e}`);
    });
    assert.match(await marked(), statement, `read ${i + 1}`);
    if (i < prompts.length) {
      await waitForScreen(page, (rows) => prompts[i].test(rows.filter((r) => r.trim()).pop() ?? ''), `prompt ${i + 1}`);
      assert.match(await lastRow(), prompts[i]);
    }
    // main's answer before and after tolower, from the call of tolower: none
    // before the first answer's read, then the last answer's until the next.
    const frame = (await picture(page)).pointer.join('\n');
    const answer = i < 4 ? null : i < 8 ? ['S', 's'] : ['n', 'n'];
    if (answer) assert.match(frame, RISPOSTA(...answer), `read ${i + 1}`);
    else assert.doesNotMatch(frame, /risposta/, `read ${i + 1}`);
    if (i === 2) {
      // At the second word's read, the first word is in its row; one back,
      // at the first word's, it is not yet.
      assert.deepEqual((await hexRows(page)).slice(0, 2), [rowOf('caffè'), zeros(LARGHEZZA)]);
      await page.click('#tabella-indietro');
      await stopped(2);
      assert.deepEqual((await hexRows(page)).slice(0, 2), [zeros(LARGHEZZA), zeros(LARGHEZZA)]);
      assert.ok((await picture(page)).rows[0].classes.includes('in-scrittura'));
      await page.click('#tabella-avanti');
      await stopped(3);
      assert.deepEqual((await hexRows(page)).slice(0, 2), [rowOf('caffè'), zeros(LARGHEZZA)]);
    }
    await page.click('#tabella-avanti');
  }
  await inPage(page, 'the end of main', () => /terminato/.test(document.getElementById('tabella-passo').textContent));
  assert.equal(await page.$eval('#tabella-avanti', (b) => b.disabled), true, 'Avanti past the end');
  assert.match((await picture(page)).note, /Il main è terminato/);
  await page.click('#tabella-indietro');
  await stopped(10);
});

// The program's notes, from the test's side: the module's own memory and
// exports, kept by the instance watcher that openPage installs.
const lastCall = (page) => page.evaluate(() => {
  const modulo = window.vociIstanze.moduli[window.vociIstanze.moduli.length - 1];
  const at = modulo._voci_tabella_ultimo();
  const [voci, numero, chi, finito, riga, dimensione, letta] = new Int32Array(modulo.HEAP32.buffer, at, 7);
  return { voci, numero, chi, finito, riga, dimensione, letta };
});

for (const [wait, keys] of [
  ['the count', []],
  ['a word', ['3', 'abcdefgh']],
  ['the pause', ['1', 'ciao']],
  ['the answer', ['1', 'ciao', null]],
  ['the closing pause', ['1', 'ciao', null, 'n']],
]) {
  test(`Ctrl+C at ${wait}: the program ends there, making no call of its own, and the picture stays as it ` +
       'was at the interrupt', shapeFree, async () => {
    const page = await tab();
    await setHex(page, true);
    for (const key of keys) {
      if (key === null) await press(page, 'Enter');
      else await typeLine(page, key);
    }
    // The program waits at the read: the picture has come to it.
    await waitForScreen(page, (rows) => /(:|>|\. \. \.)$/.test(rows.filter((r) => r.trim()).pop() ?? ''));
    const before = await lastCall(page);
    await page.click('#terminale');
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await waitForNoInstanceLeft(page);
    const after = await lastCall(page);
    assert.deepEqual(after, before, 'the program went on after Ctrl+C');
    const shown = await picture(page);
    assert.match(shown.note, /Programma interrotto con Ctrl\+C/);
    assert.doesNotMatch(shown.pointer.join('\n'), /visualizza\(voci, 3\)|riga [2-5] scritta/);
    // Nothing more is drawn: the hex switch redraws the same picture.
    const html = await page.$eval('#tabella', (e) => e.innerHTML);
    await setHex(page, false);
    await setHex(page, true);
    assert.equal(await page.$eval('#tabella', (e) => e.innerHTML), html);
  });
}

// Sizes, measured: the picture's lines at a desk; on a tablet and a phone the
// letters of the terminal upright and turned (one phone, turned as a student
// turns it), the sign that the bytes scroll, and the row being written in
// view when the keyboard comes up. Screenshots for the eye go to
// VOCI_SCREENSHOTS, if given.
const shots = process.env.VOCI_SCREENSHOTS;
const sizes = (page) => page.evaluate(() => {
  const px = (sel) => [...document.querySelectorAll(sel)].map((e) => parseFloat(getComputedStyle(e).fontSize));
  const row = document.querySelector('#terminale .xterm-rows > div');
  const shown = (id) => { const e = document.getElementById(id); return !e.hidden && e.offsetHeight > 0; };
  return {
    width: document.documentElement.clientWidth,
    picture: Math.min(...px('#tabella-byte td, #tabella-byte th, #tabella-puntatore p, #tabella-nota p, ' +
                            '#tabella-chiave li, #sorgente-testo, #tabella-passo')),
    terminal: parseFloat(getComputedStyle(row).fontSize),
    turn: shown('gira'),
    scrolls: shown('tabella-scorre-segno'),
  };
});
const rowTwoBeingWritten = async (page) => {
  await typeLine(page, '2');
  await typeLine(page, 'caffè');
  await waitForPicture(page, (s) => addresses(s).row?.index === 1 && s.rows[1].classes.includes('in-scrittura'),
                       'row 2 being written');
};
// A page's size is followed once the page has laid itself out for it: the
// terminal's letters measured for that width.
async function resize(page, viewport, check) {
  await page.setViewport(viewport);
  let measured;
  await until(async () => {
    measured = await sizes(page);
    return measured.width === viewport.width && check(measured);
  }, `the page laid out at ${viewport.width} by ${viewport.height}`, { shown: () => JSON.stringify(measured) });
  return measured;
}

test('sizes at a desk: the picture\'s lines at least 14 px, in view without a sign that they scroll', async () => {
  const page = await openPage(await fresh(), { viewport: { width: 1366, height: 768 } });
  await rowTwoBeingWritten(page);
  const s = await sizes(page);
  assert.ok(s.picture >= 14, `picture lines of ${s.picture} px at a desk`);
  assert.ok(!s.turn && !s.scrolls, `at a desk: ${JSON.stringify(s)}`);
  if (shots) await page.screenshot({ path: path.join(shots, 'tabella-1366x768.png') });
  await page.close();
});

test('a phone with its keyboard up: at every word the strip sits at the foot of what is seen, under the cursor\'s ' +
     'row', shapeFree, async () => {
  const page = await openPage(await fresh(),
                              { viewport: { width: 360, height: 220, isMobile: true, hasTouch: true, deviceScaleFactor: 3 } });
  // Typed on the keyboard that is up, with no tap on the terminal between
  // words (a tap scrolls the page itself).
  await page.focus('#riga');
  await page.keyboard.type('5\n');
  for (const [i, word] of ['uno', 'due', 'tre', 'quattro'].entries()) {
    await page.keyboard.type(`${word}\n`);
    await waitForScreen(page, (rows) => rows.some((row) => row.includes(`Inserisci il ${i + 2} dato`)), `prompt ${i + 2}`);
    let seen;
    await until(async () => {
      seen = await page.evaluate(() => {
        const v = window.visualViewport;
        const strip = document.getElementById('tabella-striscia').getBoundingClientRect();
        const cursor = document.getElementById('riga').getBoundingClientRect();
        return { hidden: document.getElementById('tabella-striscia').hidden, top: strip.top, bottom: strip.bottom,
                 viewBottom: v.offsetTop + v.height, cursorTop: cursor.top, cursorBottom: cursor.bottom };
      });
      return !seen.hidden && Math.abs(seen.bottom - seen.viewBottom) <= 1 && seen.cursorBottom <= seen.top + 1 &&
        seen.cursorTop >= 0;
    }, `row ${i + 2}: the strip at the foot, the cursor's row above it`, { shown: () => JSON.stringify(seen) });
    // What the strip shows: the row being written and the one before, as
    // the table shows them.
    const rows = await page.evaluate(() => {
      const text = (tr) => [...tr.children].map((cell) => cell.textContent);
      return { strip: [...document.querySelectorAll('#tabella-striscia tr')].map(text),
               table: [...document.querySelectorAll('#tabella-byte tbody tr')].map(text) };
    });
    assert.deepEqual(rows.strip, rows.table.slice(i, i + 2), `row ${i + 2}: the strip's rows`);
  }
  await page.close();
});

test('sizes on glass: a tablet reads the terminal at 12 px or more; a phone upright is asked to turn, and turned ' +
     'reads it at 12 px or more; the bytes say they scroll; with the keyboard up the row being written is in ' +
     'view, under the cursor\'s row', shapeFree, async () => {
  const glass = { isMobile: true, hasTouch: true };
  const page = await openPage(await fresh(), { viewport: { width: 820, height: 1180, deviceScaleFactor: 2, ...glass } });
  await rowTwoBeingWritten(page);
  let s = await sizes(page);
  assert.ok(s.terminal >= 12 && !s.turn, `a tablet upright: ${JSON.stringify(s)}`);
  if (shots) await page.screenshot({ path: path.join(shots, 'tabella-820x1180.png') });
  const phone = { deviceScaleFactor: 3, ...glass };
  s = await resize(page, { width: 360, height: 800, ...phone }, (s) => s.terminal < 12);
  assert.ok(s.turn, `a phone upright is not asked to turn: ${JSON.stringify(s)}`);
  assert.ok(s.scrolls, 'no sign that the bytes scroll on a phone');
  if (shots) await page.screenshot({ path: path.join(shots, 'tabella-360x800.png') });
  s = await resize(page, { width: 800, height: 360, ...phone }, (s) => s.terminal >= 12);
  assert.ok(!s.turn, `a phone turned is still asked to turn: ${JSON.stringify(s)}`);
  if (shots) await page.screenshot({ path: path.join(shots, 'tabella-800x360.png') });

  // Upright again, and the keyboard comes up: what is seen is the top 300 px.
  await resize(page, { width: 360, height: 800, ...phone }, (s) => s.terminal < 12);
  await resize(page, { width: 360, height: 300, ...phone }, () => true);
  await page.focus('#riga');
  await page.keyboard.type('mon');
  const seen = await page.evaluate(() => {
    const v = window.visualViewport;
    const strip = document.getElementById('tabella-striscia');
    const s = strip.getBoundingClientRect();
    const c = document.getElementById('riga').getBoundingClientRect();
    return {
      hidden: strip.hidden, top: s.top, bottom: s.bottom, viewTop: v.offsetTop, viewBottom: v.offsetTop + v.height,
      cursorBottom: c.bottom, rows: [...strip.querySelectorAll('tr')].map((tr) => tr.textContent),
    };
  });
  assert.ok(!seen.hidden && seen.top >= seen.viewTop && seen.bottom <= seen.viewBottom + 1,
            `the strip is not in view: ${JSON.stringify(seen)}`);
  assert.ok(seen.cursorBottom <= seen.top + 1, `the strip covers the cursor's row: ${JSON.stringify(seen)}`);
  assert.equal(seen.rows.length, 2);
  assert.match(seen.rows[0], /^riga 1caffè/);
  assert.match(seen.rows[1], /^riga 2/);
  if (shots) await page.screenshot({ path: path.join(shots, 'tabella-360x300-tastiera.png') });
  await page.close();
});
