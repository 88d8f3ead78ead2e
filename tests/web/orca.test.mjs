// What Orca says over the page, in one engine (VOCI_ENGINE: chromium, firefox
// or webkit), for a whole typed dialogue and for the page's controls, with
// every key a real X key event. Each screen is heard whole, in the order the
// screen shows it, once, before the next answer is typed; the dialogue is
// not cut into by anything else; the controls say their new state, and Tab
// and Shift+Tab reach each of them and come back.
//
// What Orca said is written out as the test's diagnostics, step by step.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { PAGE_URL, until } from './browser.mjs';
import { openBrowser, startDesktop } from './orca.mjs';

const engine = process.env.VOCI_ENGINE;
const HELP = 'Con un lettore di schermo, se i tasti non arrivano al programma, torna a scrivere: ' +
             'modalità focus (Orca+A, NVDA+Spazio).';
const TITLE = ['Caricamento di un array presente nel main,', 'attraverso una funzione',
               'Digita il nunmero delle voci che vuoi inserire :'];
const PAUSE = 'Premere un tasto per continuare . . .';
const CLOSING = ['Programma terminato', "Pelgarto Demorsio 3 AS INF 6-2-'10", 'I.T.I.S. Nevaro Quarzeti - Torvea', PAUSE];
const END = 'Programma terminato (codice di uscita 0): premi un tasto o «Ricomincia» per riavviarlo.';
// Every line of the dialogue a screen reader may say; each step must say
// exactly its own, in order.
const LINES = [...new Set([HELP, ...TITLE, 'Inserimento dati', 'Inserisci il 1 dato :', 'Inserisci il 2 dato :', PAUSE,
                           'Visualizzazione dati', 'dato 1 : caffè', 'dato 2 : mondo', 'dato 1 : re',
                           'Vuoi riprovare ? < s / n >', ...CLOSING, END])];

let desktop, browser;
before(async () => {
  desktop = await startDesktop(engine);
  browser = await openBrowser(desktop, engine, PAGE_URL);
});
after(async () => {
  await browser?.close().catch(() => {});
  await desktop?.stop();
  // Orca's whole log, for a person reading why a case failed.
  if (process.env.VOCI_ORCA_LOG && desktop) fs.writeFileSync(process.env.VOCI_ORCA_LOG, desktop.speech.lines.join('\n'));
});

// The lines of the dialogue in what was said, in the order said: each
// utterance searched for every line, the longest first, a place taken by
// one line not counted for another.
export function linesIn(utterances) {
  const found = [];
  utterances.forEach((text, u) => {
    const taken = new Array(text.length).fill(false);
    for (const line of [...LINES].sort((a, b) => b.length - a.length)) {
      for (let at = text.indexOf(line); at >= 0; at = text.indexOf(line, at + 1)) {
        if (taken.slice(at, at + line.length).some(Boolean)) continue;
        taken.fill(true, at, at + line.length);
        found.push({ u, at, line });
      }
    }
  });
  return found.sort((a, b) => a.u - b.u || a.at - b.at).map((f) => f.line);
}

function screenRows() {
  return browser.run(() => [...document.querySelectorAll('#terminale .xterm-rows > div')]
    .map((row) => row.textContent.replace(/\u00a0/g, ' ').replace(/ +$/, '')));
}

async function untilScreen(check, what) {
  let rows = [];
  await until(async () => {
    rows = await screenRows();
    return check(rows.join('\n'));
  }, `${engine}: ${what}`, { shown: () => `the screen was:\n${rows.join('\n')}` });
}

const said = () => desktop.speech.said;

// Where the page does not yet keep the promise, as measured: the case runs
// and says what Orca said, and is reported as to do, not passed.
const NOT_YET = {
  // Kept in Chromium: the dialogue heard whole, once the field moved no
  // sooner than 150 ms after the last key and 2 s after the page opened.
  dialogue: {
    firefox: 'in 2 runs of 8 today (one in CI, one with the non-Orca web suite beside it) Orca, still busy with the ' +
             'page\'s arrival (it said "Caricamento di voci completato" and the page\'s summary), took the first ' +
             'field without a word, and at the first key said "Risposta" and the opening again; whole in the other 6',
    webkit: 'whole in 15 runs of 17 today; in one the web process crashed in the software renderer ' +
            '(swrast_dri.so, in WebKit\'s compositor thread), and in one Orca had the second listing\'s field as ' +
            '"[DEAD]" as it took the focus, and said nothing for it',
  },
  inPage: {
    webkit: 'Orca 43\'s script for WebKitGTK says nothing as Shift+Tab brings the focus back to the field it last ' +
            'had its caret in (its onFocusedChanged returns when the focus is that caret\'s object), and then nothing ' +
            'at the control Tab reaches from there, which it takes for its focus still ("Setting locusOfFocus to ' +
            'existing locusOfFocus"): 6 runs of 17 today',
  },
  // Where the focus comes back is kept; these are the cases where Orca does
  // not say it.
  outAndBack: {
    chromium: 'Shift+Tab from the browser\'s own controls back into the page is not said in 2 runs of 12 (none of ' +
              'the 4 today): Orca\'s web script takes a focus that comes into the page from outside it, on anything ' +
              'but a field, without a word ("Notify: False" in its log)',
    firefox: 'Shift+Tab from the tab strip back into the page: Orca says nothing at Ricomincia in every run (6 of 6 ' +
             'today, 10 of 10 before): its web script takes a focus that comes into the page from outside it, on ' +
             'anything but a field, without a word ("Notify: False" in its log)',
  },
  states: {
    webkit: 'the hide button\'s "contratto" is said; as the picture goes, Orca comes to take the page\'s ' +
            'application for gone (its events "in [DEAD]", "App is defunct"), and "espanso" is not said: 8 runs ' +
            'of 17 today',
  },
};
const lastLine = (lines) => lines[lines.length - 1];

// Orca's script for WebKitGTK asks for a voice in no language (None) for
// every page, whatever its lang: there the language is not the page's to give.
const ASKS_LANGUAGE = { chromium: ['it'], firefox: ['it'], webkit: ['None'] };

// Kept in every engine, and so failing CI when it breaks: the page's first
// screen, with the line of help before it, heard whole and once.
test('the opening screen is heard whole, once, after the line of help', async (t) => {
  await untilScreen((text) => text.includes('inserire :'), 'the title');
  const want = lastLine(TITLE);
  await desktop.speech.wait((s) => linesIn(s.map((x) => x.text)).includes(want), `"${want}"`);
  const opening = said().filter((x) => linesIn([x.text]).length > 0);
  for (const x of opening) t.diagnostic(`[asked ${x.requested.join(', ') || 'nothing'}, voice ${x.language}] ${x.text}`);
  assert.deepEqual(linesIn(opening.map((x) => x.text)), [HELP, ...TITLE], `${engine}: the opening screen`);
  // The language each utterance asked for is read from the log's order,
  // which Orca now and then interleaves (an utterance said in between takes
  // the request): reported here, asserted in the dialogue's case.
  t.diagnostic(`languages asked for: ${[...new Set(opening.flatMap((x) => x.requested))].join(', ') || 'none read'} ` +
               `(this engine's Orca asks for ${ASKS_LANGUAGE[engine].join(', ')})`);
});

test('every screen of a typed dialogue is heard whole, in order and once, before the next answer',
     { todo: NOT_YET.dialogue[engine] }, async (t) => {
  // The keys, what the screen then shows last, and what must be heard.
  const steps = [
    { keys: null, shows: 'inserire :', hear: [HELP, ...TITLE] },
    { type: '2', shows: '1 dato :', hear: ['Inserimento dati', 'Inserisci il 1 dato :'] },
    { type: 'caffè', shows: '2 dato :', hear: ['Inserisci il 2 dato :'] },
    { type: 'mondo', shows: 'continuare', hear: [PAUSE] },
    { key: 'x', shows: 'caffè', hear: ['Visualizzazione dati', 'dato 1 : caffè', 'dato 2 : mondo', 'Vuoi riprovare ? < s / n >'] },
    { type: 's', shows: 'inserire :', hear: TITLE },
    { type: '1', shows: '1 dato :', hear: ['Inserimento dati', 'Inserisci il 1 dato :'] },
    { type: 're', shows: 'continuare', hear: [PAUSE] },
    { key: 'x', shows: '< s / n >', hear: ['Visualizzazione dati', 'dato 1 : re', 'Vuoi riprovare ? < s / n >'] },
    { type: 'n', shows: 'Torvea', hear: CLOSING },
    { key: 'x', shows: 'ricominciare.]', hear: [END] },
  ];
  const heard = [];
  for (const step of steps) {
    const from = step.keys === null ? 0 : said().length;
    if (step.type) {
      await desktop.type(step.type);
      await desktop.keys('Return');
    } else if (step.key) await desktop.keys(step.key);
    await untilScreen((text) => text.includes(step.shows), `"${step.shows}"`);
    const want = lastLine(step.hear);
    await desktop.speech.wait((s) => linesIn(s.slice(from).map((x) => x.text)).includes(want),
                              `"${want}"`).catch(() => {});
    heard.push({ step, from });
  }
  // A last key the page answers in its own way (Tab, to the first control):
  // whatever came late from the dialogue comes before what it says.
  const fence = said().length;
  await desktop.keys('Tab');
  await desktop.speech.wait((s) => s.length > fence, 'the control Tab reached').catch(() => {});
  const ends = [...heard.slice(1).map((h) => h.from), fence];
  const report = heard.map(({ step }, i) => {
    const texts = said().slice(heard[i].from, ends[i]).map((x) => x.text);
    return { step, texts, lines: linesIn(texts), languages: said().slice(heard[i].from, ends[i]).map((x) => x.language) };
  });
  for (const { step, texts, languages } of report)
    t.diagnostic(`${step.type ?? step.key ?? '(page opened)'} -> ${texts.map((x, i) => `[${languages[i]}] ${x}`).join(' | ')}`);
  const wrong = report.filter(({ step, lines }) => JSON.stringify(lines) !== JSON.stringify(step.hear));
  assert.deepEqual(wrong.map(({ step, lines }) => ({ after: step.type ?? step.key ?? 'opening', heard: lines })),
                   wrong.map(({ step }) => ({ after: step.type ?? step.key ?? 'opening', heard: step.hear })),
                   `${engine}: screens not heard whole, in order, once`);
  // In Italian: the dialogue's words with the page's language.
  const dialogue = report.flatMap(({ texts, languages }) =>
    texts.map((text, i) => ({ text, language: languages[i] })).filter((x) => linesIn([x.text]).length > 0));
  t.diagnostic(`languages of the dialogue's utterances: ${[...new Set(dialogue.map((x) => x.language))].join(', ')}`);
  const asked = heard.flatMap((h, i) => said().slice(h.from, ends[i]))
    .filter((x) => linesIn([x.text]).length > 0).flatMap((x) => x.requested);
  assert.deepEqual([...new Set(asked)], ASKS_LANGUAGE[engine], `${engine}: the language the dialogue's words asked for`);
});

// Where the focus is. WebKitWebDriver now and then answers a script with a
// reply it cannot parse ("Could not parse script result"); that look is
// taken again.
const focused = () => until(() => browser.run(() => (document.hasFocus() ? document.activeElement?.id ||
                                                        document.activeElement?.tagName : 'outside'))
  .catch((error) => {
    if (/Could not parse script result/.test(error.message)) return null;
    throw error;
  }), `${engine}: where the focus is`);

async function untilFocused(id, what) {
  let now;
  await until(async () => (now = await focused()) === id, `${engine}: the focus on ${what}`,
              { shown: () => `it is on ${now}` });
}

// Presses keys and waits for the focus there and for Orca to say, after
// the keys, something that includes each of these words (or matches these
// patterns); returns what it said.
async function pressAndHear(keys, id, words, what) {
  const from = said().length;
  await desktop.keys(...keys);
  if (id) await untilFocused(id, what);
  const has = (s) => s.slice(from).map((x) => x.text).join(' | ');
  const heard = (text, w) => (typeof w === 'string' ? text.includes(w) : w.test(text));
  await desktop.speech.wait((s) => words.every((w) => heard(has(s), w)), `${words.join(', ')} (${what})`);
  return has(said());
}

// The page's controls, in the order Tab reaches them from the answer, with
// words Orca must say for each.
const CONTROLS = [['tabella-mostra', 'Nascondi la tabella'], ['tabella-esa', 'esadecimale'],
                  ['tabella-scorre', 'byte della tabella'], ['SUMMARY', 'Il sorgente'], ['sorgente-testo', 'src/voci.cpp'],
                  ['apri', 'Apri un file di risposte'], ['salva', "Salva l'output"], ['ricomincia', 'Ricomincia']];

// Orca has followed a move of the focus, as a listener waits to hear where a
// key went: a key pressed sooner may reach Orca before that focus, which Orca
// then drops, and it takes the next focus for the one it is on. Bounded:
// where Orca no longer follows the page, the case's own checks say so.
function followed(before) {
  return desktop.speech.wait(() => desktop.speech.moves.length > before, 'Orca to follow the focus', 5000)
    .catch(() => {});
}

// Presses a key that takes the focus to the element id, and waits until the
// page and Orca have followed.
async function pressTo(key, id, what = id) {
  const before = desktop.speech.moves.length;
  await desktop.keys(key);
  await untilFocused(id, what);
  await followed(before);
}

// The answer field, reached by Shift+Tab as a person reaches it (a focus
// given by a script is not said in every engine, and Orca then takes the
// next control for the one it was on), with the picture shown (a case that
// failed may have left it hidden).
async function toTheAnswer() {
  await browser.run(() => {
    const mostra = document.getElementById('tabella-mostra');
    if (mostra.getAttribute('aria-expanded') !== 'true') mostra.click();
  });
  await until(() => browser.run(() => !document.getElementById('tabella-corpo').hidden), `${engine}: the picture shown`);
  for (let presses = 0, at = await focused(); at !== 'riga'; ++presses) {
    assert.ok(presses < 2 * CONTROLS.length, `${engine}: Shift+Tab did not come to the answer (the focus is on ${at})`);
    const before = desktop.speech.moves.length;
    await desktop.keys('shift+Tab');
    const was = at;
    // Out of the page, a press may move among the browser's own controls.
    at = await until(async () => {
      const now = await focused();
      return (now !== was || was === 'outside') && now;
    }, `${engine}: the focus moved from ${was}`);
    await followed(before);
  }
}

// Within the page, each control is said as Tab reaches it from the answer,
// and again as Shift+Tab comes back to it.
test('each control is said as Tab reaches it from the answer, and as Shift+Tab comes back to the answer',
     { todo: NOT_YET.inPage[engine] }, async (t) => {
  await toTheAnswer();
  for (const [id, name] of CONTROLS) t.diagnostic(`Tab -> ${await pressAndHear(['Tab'], id, [name], id)}`);
  for (const [id, name] of [...CONTROLS].reverse().slice(1))
    t.diagnostic(`Shift+Tab -> ${await pressAndHear(['shift+Tab'], id, [name], id)}`);
  await pressTo('shift+Tab', 'riga', 'the answer, after Shift+Tab from the first control');
});

// A press among the browser's own controls: there the page sees the focus
// only as outside, and Orca may say one press's words over a while, so the
// press is over once Orca has moved its focus, and then has neither moved it
// again nor said more for a moment. Returns where the focus is.
async function pressOutside(key, what) {
  const { moves } = desktop.speech;
  const before = moves.length;
  await desktop.keys(key);
  await followed(before);
  let seen = -1;
  await until(() => {
    const now = moves.length + said().length;
    const still = now === seen;
    seen = now;
    return still;
  }, `${engine}: Orca to stand still after ${what}`, { between: () => new Promise((r) => setTimeout(r, 400)) });
  return focused();
}

// Kept in every engine: the focus comes back into the page on its last
// control. Whether Orca says it is a case of its own.
test('Tab out of the page after the last control, and Shift+Tab back into it, to Ricomincia, where Ricomincia is said',
     async (t) => {
  await toTheAnswer();
  for (const [id] of CONTROLS) await pressTo('Tab', id);
  // Out of the page, to the browser's own controls (or, in a browser with
  // none to go to, round to the page's first), and back: the first control
  // Shift+Tab reaches in the page is its last.
  const from = said().length;
  let back = await pressOutside('Tab', 'Tab after the last control');
  if (back !== 'outside') assert.equal(back, 'riga', 'Tab after the last control');
  for (let presses = 0; back !== 'ricomincia' && presses < 8; ++presses)
    back = await pressOutside('shift+Tab', `Shift+Tab ${presses + 1}`);
  const heard = () => said().slice(from).map((x) => x.text).join(' | ');
  t.diagnostic(`Tab, Shift+Tab -> ${heard()}`);
  t.diagnostic(`Orca's focus: ${desktop.speech.moves.slice(-4).map((m) => `${m.to}${m.notify ? '' : ' (not said)'}`).join(' -> ')}`);
  assert.equal(back, 'ricomincia', `Shift+Tab from the browser's controls into the page: ${heard()}`);
  await t.test('Orca says Ricomincia', { todo: NOT_YET.outAndBack[engine] }, () =>
    desktop.speech.wait((s) => s.at(-1).text.includes('Ricomincia'), 'Ricomincia, back in the page', 5000));
});

test('the hex switch and the hide button say their new state, and keep the focus', { todo: NOT_YET.states[engine] },
     async (t) => {
  await toTheAnswer();
  // The hex switch: its new state is said, and the focus stays on it.
  for (const id of ['tabella-mostra', 'tabella-esa']) await pressTo('Tab', id);
  t.diagnostic(`Space -> ${await pressAndHear(['space'], 'tabella-esa', [/(^|[^n].{3})spuntata/], 'the switch ticked')}`);
  assert.equal(await browser.run(() => document.getElementById('tabella-esa').checked), true);
  const off = await pressAndHear(['space'], 'tabella-esa', ['non spuntata'], 'the switch unticked');
  t.diagnostic(`Space -> ${off}`);
  // Hiding the table: the button's new state is said.
  await pressTo('shift+Tab', 'tabella-mostra', 'the hide button');
  const hidden = await pressAndHear(['space'], 'tabella-mostra', ['contratt'], 'the table hidden');
  t.diagnostic(`Space -> ${hidden}`);
  const shown = await pressAndHear(['space'], 'tabella-mostra', ['espans'], 'the table shown');
  t.diagnostic(`Space -> ${shown}`);
});

// The picture of the table, as Orca's table commands read it, after two
// words are typed: browse mode (Orca+A; Tab in WebKitGTK), the next table
// (T), then cell by cell (Alt+Shift and an arrow) over every row and every
// cell, and back to the answer (Shift+E, the previous entry) in focus mode
// (Orca+A), where the dialogue goes on. Each press is answered by the cell's words and its
// place ("Riga 3, colonna 5."), which counts the header row and column;
// where Orca is, the test takes from what it says, as a listener does.
// Kept in Chromium (passed in every run of the page as it now opens: 7).
const TABLE_NOT_YET = {
  webkit: 'T says the table and its first cell only as "intestazione di colonna" (WebKitGTK gives the header cells ' +
          'their text but no name); at each Alt+Shift and arrow Orca\'s script finds the next cell, but its call for ' +
          'the cell\'s place (get_extents) gets no reply in time ("Did not receive a reply"), so nothing is said, ' +
          'and Shift+E does not reach the answer: every run (17 today). The same calls from a script of ours, ' +
          'outside Orca, answered in under 20 ms with two busy loops',
  firefox: 'passed in 9 runs of 11 on the page as it now opens (5 of 6 today); in the other two, Alt+Shift+Down ' +
           'from the fourth row\'s header went to the fifth row\'s second column, and each Left after it said ' +
           '"Inizio della riga" and no place, so the walk stopped',
};
const WORDS = ['caffè', 'mondo'];

// What each cell of the table says, by row and by the column it starts in
// (both from 1, as Orca counts them): the header row, then a row per word
// (a letter of several bytes is one cell over its bytes), then rows of zeros.
function tableModel() {
  const rows = [[{ column: 1, says: 'riga' },
                 ...Array.from({ length: 30 }, (_, j) => ({ column: j + 2, says: `byte ${j}` }))]];
  for (let r = 0; r < 5; ++r) {
    const row = [{ column: 1, says: `riga ${r + 1}` }];
    let byte = 0;
    for (const letter of WORDS[r] ?? '') {
      const width = Buffer.byteLength(letter);
      row.push({ column: byte + 2, says: letter });
      byte += width;
    }
    if (WORDS[r]) row.push({ column: 2 + byte++, says: 'fine della parola' });
    for (; byte < 30; ++byte) row.push({ column: byte + 2, says: 'zero' });
    // A letter's cell says its row and its first byte too. (Of a cell with
    // no letter, its words for a screen reader alone, Orca says only them.)
    for (const cell of row.slice(1, 1 + [...(WORDS[r] ?? '')].length)) cell.also = `riga ${r + 1} byte ${cell.column - 2}`;
    rows.push(row);
  }
  return rows;
}

test('the picture of the table is read with Orca\'s table commands, every row and cell in its place, and the answer ' +
     'is typed again after', { todo: TABLE_NOT_YET[engine] }, async (t) => {
  const opened = said().length;
  await browser.goto(PAGE_URL);
  await untilScreen((text) => text.includes('inserire :'), 'the count prompt');
  await desktop.speech.wait((s) => s.slice(opened).some((x) => x.text.includes(TITLE[2])), 'the count prompt');
  for (const [word, shows, hear] of [['2', '1 dato :', 'Inserisci il 1 dato :'], [WORDS[0], '2 dato :', 'Inserisci il 2 dato :'],
                                     [WORDS[1], 'continuare', PAUSE]]) {
    const from = said().length;
    await desktop.type(word);
    await desktop.keys('Return');
    await untilScreen((text) => text.includes(shows), `"${shows}"`);
    await desktop.speech.wait((s) => s.slice(from).some((x) => x.text.includes(hear)), `"${hear}"`);
  }
  const place = (text) => {
    const m = /^Riga (\d+), colonna (\d+)\.$/.exec(text);
    return m && { row: Number(m[1]), column: Number(m[2]) };
  };
  // Presses keys; returns what Orca said up to the place it names, and
  // that place (null if it named none within the bound).
  const press = async (keys, what, until = (text) => place(text) !== null) => {
    const at = said().length;
    await desktop.keys(...keys);
    const end = await desktop.speech.wait((s) => {
      const i = s.findIndex((x, k) => k >= at && until(x.text));
      return i >= 0 ? i + 1 : 0;
    }, what, 8000).catch(() => said().length);
    const texts = said().slice(at, end).map((x) => x.text);
    return { texts, where: texts.map(place).filter(Boolean).at(-1) ?? null };
  };
  const log = [];
  const note = (keys, heard) => log.push(`${keys.join(' ')} -> ${heard.texts.join(' | ')}`);

  // Out of the answer: browse mode, where there is one. Orca 43's script for
  // WebKitGTK has none: its commands work where the focus is not in a field,
  // so there the student leaves it by Tab (to the first control).
  const leave = engine === 'webkit' ? ['Tab', (x) => x.includes('Nascondi la tabella')]
    : ['Insert+a', (x) => x === 'Modalità navigazione'];
  let heard = await press([leave[0]], 'out of the answer', leave[1]);
  note([leave[0]], heard);
  // T says the table, then its first cell, with no place: Orca puts its
  // caret there.
  heard = await press(['t'], 'the table and its first cell', (x) => x.replace(/\.$/, '') === 'riga');
  note(['t'], heard);
  const size = heard.texts.find((x) => /tabella con/.test(x));
  let where = size ? { row: 1, column: 1 } : null;

  // Every cell, row after row, right along one row and left along the next.
  const model = tableModel();
  const got = new Map(); // "row,column" -> what was said there
  if (where) got.set(`${where.row},${where.column}`, heard.texts);
  let presses = 0;
  let silent = 0; // presses in a row after which Orca named no place
  const LIMIT = 4 * model.flat().length;
  for (let r = 0; r < model.length && where && presses < LIMIT; ++r) {
    const order = r % 2 ? [...model[r]].reverse() : model[r];
    for (const cell of [order[0], ...order]) {
      // To the cell: down a row, or along it, as often as Orca's answer says
      // it is not there yet.
      while (where && presses < LIMIT && (where.row !== r + 1 || where.column !== cell.column)) {
        const key = where.row < r + 1 ? 'Down' : where.row > r + 1 ? 'Up' : where.column < cell.column ? 'Right' : 'Left';
        heard = await press([`alt+shift+${key}`], `row ${r + 1}, column ${cell.column}`);
        ++presses;
        note([`alt+shift+${key}`], heard);
        silent = heard.where ? 0 : silent + 1;
        if (silent === 3) where = null; // lost: Orca no longer says where it is
        else where = heard.where ?? where;
        if (heard.where) got.set(`${heard.where.row},${heard.where.column}`, heard.texts);
      }
    }
  }

  // Back to the answer, and to typing: the pause's key goes on to the listing.
  heard = await press(['shift+e'], 'the answer field', (x) => x.includes('campo inserimento'));
  note(['shift+e'], heard);
  const field = heard.texts.at(-1) ?? '';
  if (engine !== 'webkit') {
    heard = await press(['Insert+a'], 'focus mode', (x) => x === 'Modalità focus');
    note(['Insert+a'], heard);
  }
  heard = await press(['x'], 'the listing', (x) => x.includes('Vuoi riprovare'));
  note(['x'], heard);
  for (const line of log) t.diagnostic(line);
  t.diagnostic(`${presses} presses for ${model.flat().length} cells`);
  await untilScreen((text) => text.includes('< s / n >'), 'the listing');

  assert.match(size ?? '', /tabella con 6 righe 31 colonne/, `${engine}: the table's size as Orca says it`);
  // Each cell was reached, said its words, in its place.
  const wrong = [];
  model.forEach((row, r) => row.forEach((cell) => {
    const texts = got.get(`${r + 1},${cell.column}`);
    const has = (words) => (texts ?? []).some((x) => x.replace(/\.$/, '') === words || x.startsWith(`${words} `));
    const says = has(cell.says) && (!cell.also || has(cell.also));
    if (!says) wrong.push(`Riga ${r + 1}, colonna ${cell.column}: wanted "${[cell.says, cell.also].filter(Boolean).join('", "')}", heard ${texts ? texts.join(' | ') : 'nothing there'}`);
  }));
  assert.deepEqual(wrong, [], `${engine}: cells not reached or not said in their place`);
  assert.match(field, /Premere un tasto per continuare/, `${engine}: Shift+E back to the answer`);
  assert.ok(heard.texts.some((x) => linesIn([x]).includes('dato 2 : mondo')), `${engine}: the dialogue after the table`);
});
