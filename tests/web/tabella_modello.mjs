// A model of main's table for an answers file, worked out from the reading
// rules alone (the same rules the fuzz test's model follows), read by read:
// at each read the program comes to (the count, each word, the pause, the
// answer, the closing pause) the 150 bytes of the table, what the read that
// last wrote each row did, the pass, and so what the picture must show: each
// byte's kind, the rows marked, the notes. And the page's picture as it is,
// read from its DOM the same way in every engine.

export const RIGHE = 5;
export const LARGHEZZA = 30;

const white = (c) => c === 0x20 || (c >= 0x09 && c <= 0x0d);
const digit = (c) => c >= 0x30 && c <= 0x39;
const continuation = (c) => (c & 0xc0) === 0x80;

// The length of the letter at text[i], as the fuzz test's model gives it.
function letterLength(text, i) {
  const lead = text[i];
  const announced = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 && lead <= 0xef ? 3
    : lead >= 0xc2 && lead <= 0xdf ? 2 : 1;
  const has = (k) => i + k < text.length;
  const second = has(1) ? text[i + 1] : 0;
  const fits = lead === 0xe0 ? second >= 0xa0 && second <= 0xbf
    : lead === 0xed ? second >= 0x80 && second <= 0x9f
    : lead === 0xf0 ? second >= 0x90 && second <= 0xbf
    : lead === 0xf4 ? second >= 0x80 && second <= 0x8f
    : has(1) && continuation(second);
  if (!fits) return 1;
  let length = 1;
  while (length < announced && has(length) && continuation(text[i + length])) ++length;
  return length === announced ? length : 1;
}

// Every read of a run of input (bytes), with the state of the table as the
// program stands at it, and the state after main has returned.
export function model(input) {
  let at = 0;
  const atEnd = () => at >= input.length;
  const skipWhite = () => {
    while (!atEnd() && white(input[at])) ++at;
  };
  const table = Array.from({ length: RIGHE }, () => new Uint8Array(LARGHEZZA));
  const written = Array(RIGHE).fill(null); // { giro, scritti, nul, parola } of the read that last wrote the row
  let giro = 0;
  let inGiro = false;
  let chi = 0;
  let numeroGiro = 0;
  let caricaFinita = false;
  let lastRead = null; // { row, wrote }
  const steps = [];
  const step = (kind, extra = {}) => steps.push({
    kind, ...extra, table: table.map((r) => Uint8Array.from(r)), written: written.map((w) => w && { ...w }),
    giro, inGiro, chi, numeroGiro, caricaFinita, lastRead: lastRead && { ...lastRead },
  });

  const readCount = () => {
    skipWhite();
    if (atEnd()) return null;
    let i = at;
    const negative = input[i] === 0x2d;
    if (input[i] === 0x2d || input[i] === 0x2b) ++i;
    if (i === input.length) return null;
    if (!digit(input[i])) {
      while (!atEnd() && input[at] !== 0x0a && input[at] !== 0x0d) ++at;
      if (!atEnd()) ++at;
      return 'scartato';
    }
    let value = 0;
    for (; i < input.length && digit(input[i]); ++i) value = Math.min(value * 10 + input[i] - 0x30, 2 ** 40);
    at = i;
    return Math.max(-(2 ** 31), Math.min(2 ** 31 - 1, negative ? -value : value));
  };
  const readWord = (row) => {
    skipWhite();
    if (atEnd()) {
      lastRead = { row, wrote: false };
      return;
    }
    const from = at;
    while (!atEnd() && !white(input[at])) ++at;
    const word = input.subarray(from, at);
    let n = 0;
    for (let next; n < word.length && (next = n + letterLength(word, n)) <= LARGHEZZA - 1;) n = next;
    const scritti = Math.min(word.length, LARGHEZZA - 1);
    table[row].set(word.subarray(0, scritti));
    table[row][n] = 0;
    written[row] = { giro, scritti, nul: n, parola: word.length };
    lastRead = { row, wrote: true };
  };

  for (;;) {
    inGiro = false; // the title's screen
    step('conteggio');
    const count = readCount();
    if (count === null) break;
    if (count === 'scartato') continue;
    const rows = Math.max(0, Math.min(count, RIGHE));
    ++giro;
    inGiro = true;
    chi = 1;
    numeroGiro = rows;
    caricaFinita = false;
    for (let i = 0; i < rows; ++i) {
      step('parola', { row: i });
      readWord(i);
    }
    caricaFinita = true;
    step('pausa');
    chi = 2;
    step('risposta');
    skipWhite();
    if (atEnd()) break;
    const answer = input[at++];
    if (answer !== 0x73 && answer !== 0x53) break;
  }
  inGiro = false;
  step('chiusura');
  const end = steps[steps.length - 1];
  return { steps, end: { ...end, kind: 'fine' } };
}

// What each byte of a row is (the page's classes), from what happened to it.
export function kinds(row, w) {
  return [...row].map((b, j) => !w ? (b === 0 ? 'zero' : 'avanzo')
    : j < w.nul ? (b === 0 ? 'nul-digitato' : 'lettera')
    : j === w.nul ? 'fine'
    : j < w.scritti ? 'tagliato'
    : b === 0 ? 'zero' : 'avanzo');
}

const hex = (b) => b.toString(16).toUpperCase().padStart(2, '0');

// What the picture must show for a state of the model (hex switch on).
export function expected(state) {
  const rows = [];
  const notes = new Set();
  for (let i = 0; i < RIGHE; ++i) {
    const w = state.written[i];
    const k = kinds(state.table[i], w);
    const classes = [];
    if (state.kind === 'parola' && state.row === i) classes.push('in-scrittura');
    const willTouch = i < state.numeroGiro && !state.caricaFinita;
    if (state.inGiro && (!w || w.giro !== state.giro) && !willTouch && state.table[i].some((b) => b !== 0)) {
      classes.push('non-toccata');
      notes.add(i < state.numeroGiro ? 'nonLette' : 'nonToccate');
    }
    if (!w) notes.add('zeri');
    if (k.includes('avanzo')) notes.add('avanzi');
    if (k.includes('tagliato')) notes.add('tagliati');
    if (k.includes('nul-digitato')) notes.add('nulDigitato');
    if (w && w.parola > w.scritti) notes.add('piena');
    rows.push({ bytes: [...state.table[i]].map(hex), kinds: k, classes });
  }
  if (state.kind === 'fine') notes.add('main');
  return { rows, notes: [...notes].sort() };
}

// The notes' keys, by the words that tell each apart.
export const NOTE = {
  zeri: /contengono solo zeri/,
  avanzi: /Dopo il NUL restano/,
  tagliati: /ha scritto e poi lasciato dopo il NUL/,
  nulDigitato: /un byte NUL dentro la parola/,
  piena: /Riga piena/,
  nonToccate: /In questo giro le voci sono meno di prima/,
  nonLette: /L'input è finito prima delle parole/,
  main: /Il main è terminato: la tabella voci non esiste più/,
  interrotta: /Programma interrotto con Ctrl\+C/,
};

// In the page (any engine): the picture as shown, the hex switch on.
export function readPicture() {
  const box = document.getElementById('tabella-esa');
  if (!box.checked) box.click();
  const only = (n) => !(n.classList && n.classList.contains('solo-lettore'));
  const marked = document.querySelector('#sorgente-testo .in-corso');
  return {
    rows: [...document.querySelectorAll('#tabella-byte tbody tr')].map((tr) => ({
      classes: [...tr.classList],
      cells: [...tr.querySelectorAll('td')].map((td) => ({
        shown: [...td.childNodes].filter(only).map((n) => n.textContent).join(''),
        classes: [...td.classList],
        span: td.colSpan,
      })),
    })),
    notes: [...document.querySelectorAll('#tabella-nota p')].map((p) => p.textContent),
    pointer: [...document.querySelectorAll('#tabella-puntatore p')].map((p) => p.textContent),
    step: document.getElementById('tabella-passo').textContent,
    line: marked ? marked.textContent : null,
    lineNumber: marked ? Number(marked.dataset.riga) : null,
  };
}

// The differences between the picture and the model's state, in words.
export function compare(shown, state, where) {
  const want = expected(state);
  const faults = [];
  if (shown.rows.length !== RIGHE) return [`${where}: ${shown.rows.length} rows shown`];
  for (let i = 0; i < RIGHE; ++i) {
    const row = shown.rows[i];
    const bytes = row.cells.map((c) => c.shown);
    const k = row.cells.map((c) => c.classes.find((x) => x !== 'lettera') ?? 'lettera');
    if (row.cells.some((c) => c.span !== 1)) faults.push(`${where}: row ${i + 1} has a cell wider than a byte`);
    if (bytes.join(' ') !== want.rows[i].bytes.join(' '))
      faults.push(`${where}: row ${i + 1} shows ${bytes.join(' ')}\n  memory holds ${want.rows[i].bytes.join(' ')}`);
    else if (k.join(' ') !== want.rows[i].kinds.join(' '))
      faults.push(`${where}: row ${i + 1}'s bytes are labelled ${k.join(' ')}\n  what happened: ${want.rows[i].kinds.join(' ')}`);
    const classes = row.classes.filter((c) => c === 'in-scrittura' || c === 'non-toccata').sort();
    if (classes.join(' ') !== want.rows[i].classes.sort().join(' '))
      faults.push(`${where}: row ${i + 1} marked [${classes}], expected [${want.rows[i].classes}]`);
  }
  const notes = Object.keys(NOTE).filter((key) => shown.notes.some((text) => NOTE[key].test(text))).sort();
  if (notes.join(' ') !== want.notes.join(' '))
    faults.push(`${where}: notes [${notes}], expected [${want.notes}]: ${JSON.stringify(shown.notes)}`);
  if (shown.notes.length !== notes.length) faults.push(`${where}: a note of no known kind: ${JSON.stringify(shown.notes)}`);
  const pointer = shown.pointer.join('\n');
  if (state.kind === 'parola') {
    if (!new RegExp(`riga ${state.row + 1} in scrittura`).test(pointer))
      faults.push(`${where}: the pointer lines do not say row ${state.row + 1} is being written: ${pointer}`);
    if (!new RegExp(`carica: numero = ${state.numeroGiro}, i = ${state.row} `).test(pointer))
      faults.push(`${where}: carica's numero and i not ${state.numeroGiro}, ${state.row}: ${pointer}`);
  } else if (state.lastRead) {
    const said = state.lastRead.wrote ? 'scritta' : 'non scritta';
    if (!new RegExp(`riga ${state.lastRead.row + 1} ${said}`).test(pointer))
      faults.push(`${where}: the pointer lines do not say "riga ${state.lastRead.row + 1} ${said}": ${pointer}`);
  } else if (/riga \d+ (scritta|non scritta|in scrittura)/.test(pointer)) {
    faults.push(`${where}: a row read is spoken of before any: ${pointer}`);
  }
  return faults;
}

// The statement of the source each read waits in.
export const STATEMENT = {
  conteggio: /leggi_numero\(std::cin, numero\)/,
  parola: /leggi_parola\(std::cin, voci\[i\]\)/,
  pausa: /attendi_tasto\(\)/,
  risposta: /std::cin >> risposta/,
  chiusura: /attendi_tasto\(\)/,
};

// Where the native program's output stops at each read: after each prompt,
// after the pause's line (redirected, the pause writes it and reads nothing).
export function cuts(output) {
  const text = output.toString('latin1');
  const pattern = /Digita il nunmero delle voci che vuoi inserire : |Inserisci il -?\d+ dato : |Premere un tasto per continuare \. \. \. \n|Vuoi riprovare \? < s \/ n >/g;
  return [...text.matchAll(pattern)].map((m) => m.index + m[0].length);
}

// A copy of the page that notes, from the test's side, every write to its
// terminal since the last reset (the page's own lines included), for
// window.vociScritto; its script allowed by its hash.
export function watchedPage(html, crypto) {
  const script = `(() => {
  const note = [];
  window.vociScritto = () => {
    let n = 0;
    for (const b of note) n += b.length;
    const all = new Uint8Array(n);
    let at = 0;
    for (const b of note) { all.set(b, at); at += b.length; }
    let s = '';
    for (const b of all) s += String.fromCharCode(b);
    return s;
  };
  Object.defineProperty(window, 'Terminal', {
    configurable: true,
    set(T) {
      const write = T.prototype.write;
      const reset = T.prototype.reset;
      T.prototype.write = function (data, done) {
        note.push(typeof data === 'string' ? new TextEncoder().encode(data) : Uint8Array.from(data));
        return write.call(this, data, done);
      };
      T.prototype.reset = function () {
        note.length = 0;
        return reset.call(this);
      };
      Object.defineProperty(window, 'Terminal', { value: T, writable: true, configurable: true });
    },
  });
})();`;
  const hash = crypto.createHash('sha256').update(script, 'utf8').digest('base64');
  const withScript = html.replace('<title>', () => `<script>${script}</script><title>`);
  if (withScript === html) throw new Error('no <title> in the page');
  const withHash = withScript.replace("script-src ", () => `script-src 'sha256-${hash}' `);
  if (withHash === withScript) throw new Error('no script-src in the page\'s policy');
  return withHash;
}
