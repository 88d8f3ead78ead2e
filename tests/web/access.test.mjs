// The page for a screen reader and for the keyboard alone. axe-core (pinned
// in tools/web) checks it against WCAG 2.2 A and AA at the title, a pause,
// the listing and the end; the accessibility tree holds every prompt as
// text; the answer field's name says each screen, and no more than it. Tab and Shift+Tab leave the answer, every
// control is reached and used from the keyboard with its focus shown, and
// the focus comes back to the answer.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { catchDownloads, inPage, launch, LIMIT_MS, openPage, runNumber, sharedTab, waitForState } from './browser.mjs';
import { closing, devices, entry, expectScreen, listing, pause, title, typeLine } from './dialogue.mjs';

const axeSource = fs.readFileSync(path.join(process.env.VOCI_WEB_MODULES, 'axe-core', 'axe.min.js'), 'utf8');
const transcripts = process.env.TRANSCRIPTS_DIR;

let chromium, session, downloads;
before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'voci-access-'));
  chromium = await launch();
  session = await catchDownloads(chromium.browser, downloads);
});
after(async () => {
  await chromium?.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

// The cases that need a fresh run, and nothing else fresh, share one tab,
// restarted through the page's own Ricomincia.
const tab = sharedTab(() => openPage(chromium.browser));

// axe-core in the page (its policy set aside for this script alone, by the
// browser), run against WCAG 2.0, 2.1 and 2.2, A and AA.
async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(() =>
    window.axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'] },
                               resultTypes: ['violations'] }));
  return result.violations.map((v) => `${v.id} (${v.impact}): ${v.help}\n  ` +
                                      v.nodes.map((n) => n.target.join(' ') + ': ' + n.failureSummary).join('\n  '));
}

async function expectNoViolation(page, where) {
  const found = await violations(page);
  assert.deepEqual(found, [], `axe-core at ${where}:\n${found.join('\n')}`);
}

// The texts of the accessibility tree, as a screen reader gets them.
async function treeTexts(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const texts = [];
  const visit = (node) => {
    if (node.name) texts.push(node.name.replace(/\s+/g, ' ').trim());
    for (const child of node.children || []) visit(child);
  };
  visit(tree);
  return texts;
}

// What a screen reader is told last: the answer field's name, a line to a
// line (orca.test.mjs hears it said).
async function spoken(page) {
  return page.evaluate(() => (document.getElementById('riga').getAttribute('aria-label') ?? '').split('\n'));
}

function untilSpoken(page, line) {
  return inPage(page, `${JSON.stringify(line)} said`,
                (line) => (document.getElementById('riga')?.getAttribute('aria-label') ?? '').split('\n').includes(line), line);
}

test('axe-core finds no violation at the title, a pause, the listing and the end', async () => {
  for (const viewport of [undefined, devices.phone360]) {
    const page = await openPage(chromium.browser, { viewport, bypassCSP: true });
    const where = viewport ? 'on a phone' : 'on a desktop';
    await expectNoViolation(page, `the title, ${where}`);
    await typeLine(page, '1');
    await typeLine(page, 'uno');
    await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'the pause');
    await expectNoViolation(page, `the pause, ${where}`);
    await page.keyboard.press('x');
    await expectScreen(page, listing(['uno']), 'the listing');
    await expectNoViolation(page, `the listing, ${where}`);
    await typeLine(page, 'n');
    await expectScreen(page, closing, 'the closing screen');
    await page.keyboard.press('x');
    await waitForState(page, 'finito');
    await expectNoViolation(page, `the end, ${where}`);
    await page.close();
  }
});

// The page says what it is above the terminal, in Italian, naming the keys
// and the control it tells the student to use.
test('a heading and a line in Italian say what the page is and how to answer', async () => {
  const page = await tab();
  const said = await page.evaluate(() => {
    const heading = document.querySelector('h1');
    const line = heading?.nextElementSibling;
    const terminal = document.getElementById('terminale');
    return {
      lang: document.documentElement.lang,
      heading: heading?.textContent ?? '',
      line: line?.textContent.replace(/\s+/g, ' ') ?? '',
      above: !!line && !!(line.compareDocumentPosition(terminal) & Node.DOCUMENT_POSITION_FOLLOWING),
      controls: [...document.querySelectorAll('label, button')].map((c) => c.textContent.trim()),
    };
  });
  assert.equal(said.lang, 'it');
  assert.match(said.heading, /voci/);
  assert.ok(said.above, 'the line is not above the terminal');
  for (const words of ['Invio', 'Ctrl+V'])
    assert.ok(said.line.includes(words), `the line does not say ${words}: ${said.line}`);
  const named = [...said.line.matchAll(/\u00ab([^\u00bb]+)\u00bb/g)].map((m) => m[1]);
  assert.ok(named.length > 0, 'the line names no control');
  for (const name of named) assert.ok(said.controls.includes(name), `the line names "${name}", which is not a control`);
});

// Each prompt in the tree as text, the answer field named by the screen
// that ends with the prompt it answers, and not described by it again;
// nothing in English from the terminal.
test('the accessibility tree holds each prompt, as the answer field\'s name', async () => {
  const page = await tab();
  const prompts = [
    [null, 'Digita il nunmero delle voci che vuoi inserire :'],
    ['2', 'Inserisci il 1 dato :'],
    ['uno', 'Inserisci il 2 dato :'],
    ['due', 'Premere un tasto per continuare . . .'],
    [' ', 'Vuoi riprovare ? < s / n >'],
    ['n', 'Premere un tasto per continuare . . .'],
  ];
  for (const [answer, prompt] of prompts) {
    if (answer === ' ') await page.keyboard.press('Space');
    else if (answer !== null) await typeLine(page, answer);
    await untilSpoken(page, prompt);
    const texts = await treeTexts(page);
    assert.ok(texts.some((text) => text.endsWith(prompt)), `"${prompt}" not in the accessibility tree:\n${texts.join('\n')}`);
    const field = await page.evaluate(() => {
      const f = document.activeElement;
      return { tag: f.tagName, type: f.type, id: f.id, name: f.getAttribute('aria-label') ?? '',
               described: f.getAttribute('aria-describedby') };
    });
    assert.deepEqual([field.tag, field.type, field.id], ['INPUT', 'text', 'riga']);
    assert.ok(field.name.endsWith(prompt), `the answer field is named "${field.name}", not by its prompt`);
    assert.equal(field.described, null, 'the prompt is said a second time, as a description');
  }
  // The fields that gave their place to a fresh one are out of the Tab
  // order; the one with the focus says the closing screen.
  const tree = await page.accessibility.snapshot();
  const boxes = [];
  const visit = (node) => {
    if (node.role === 'textbox' && node.focused) boxes.push(node.name);
    for (const child of node.children || []) visit(child);
  };
  visit(tree);
  assert.equal(boxes.length, 1, 'one text box has the focus');
  assert.ok(boxes[0].startsWith('Programma terminato') && boxes[0].endsWith('Premere un tasto per continuare . . .'),
            `the focused text box is named "${boxes[0]}" at the closing screen`);
  assert.deepEqual(await page.$$eval('#terminale input', (fields) => fields.filter((f) => f.tabIndex >= 0).map((f) => f.id)),
                   ['riga'], 'the answer fields in the Tab order');
});

// The answer field's name says what the program wrote since it last waited,
// without its layout (tabs, padding) and without what was said before; the
// echo of what was typed is not said again (the screen reader echoes keys).
// The page's first words are the line of help for screen-reader users.
test('the answer field\'s name says each new screen and prompt, in plain words', async () => {
  const page = await openPage(chromium.browser);
  await untilSpoken(page, 'Digita il nunmero delle voci che vuoi inserire :');
  const help = await page.$eval('#aiuto', (p) => p.textContent.replace(/\s+/g, ' ').trim());
  assert.match(help, /lettore di schermo/);
  assert.deepEqual(await spoken(page), [help, 'Caricamento di un array presente nel main,', 'attraverso una funzione',
                                        'Digita il nunmero delle voci che vuoi inserire :']);
  await typeLine(page, '2');
  await untilSpoken(page, 'Inserisci il 1 dato :');
  assert.deepEqual(await spoken(page), ['Inserimento dati', 'Inserisci il 1 dato :']);
  await typeLine(page, 'ciao');
  await untilSpoken(page, 'Inserisci il 2 dato :');
  assert.deepEqual(await spoken(page), ['Inserisci il 2 dato :']);
  await typeLine(page, 'mondo');
  await untilSpoken(page, 'Premere un tasto per continuare . . .');
  await page.keyboard.press('x');
  await untilSpoken(page, 'Vuoi riprovare ? < s / n >');
  assert.deepEqual(await spoken(page), ['Visualizzazione dati', 'dato 1 : ciao', 'dato 2 : mondo',
                                        'Vuoi riprovare ? < s / n >']);
  const text = (await spoken(page)).join('\n');
  assert.ok(!/[\t\u00a0\u2500-\u259f]/.test(text), 'layout or drawing characters in what is said');
  // Nothing else is live: the dialogue comes first, and once. Only the step
  // line of a run stepped with "Avanti" speaks, in answer to that click.
  assert.deepEqual(await page.$$eval('[aria-live], [role=log], [role=status], [role=alert], #stato[role]',
                                     (found) => found.map((e) => e.id)), ['tabella-passo'],
               'a live region of the page\'s cuts into the dialogue or says it a second time');
  await page.close();
});

// As the page opens, the answer field takes the focus at once, so that keys
// typed early reach it, and a screen reader busy with the page's arrival
// takes that field for where it is, without a word. The page's first words
// come two seconds later, in a fresh field that takes the focus: Orca, up to
// 0.8 s behind then, takes the first field's caret after a sooner move, and
// says the first field and the next again (Firefox); a field renamed where
// it is with the focus on it is said by its old name (WebKitGTK), or not at
// all (Orca takes it for where it already was).
test('the page\'s first words come two seconds after the first field took the focus, in a field of their own', async () => {
  const page = await openPage(chromium.browser, {
    prepare: (page) => page.evaluateOnNewDocument(() => {
      window.focusPresi = [];
      window.rinominati = new Set();
      new MutationObserver((changes) => changes.forEach((c) => window.rinominati.add(c.target)))
        .observe(document, { subtree: true, attributeFilter: ['aria-label'] });
      document.addEventListener('focusin', (e) => {
        window.focusPresi.push({ at: performance.now(), tag: e.target.tagName,
                                 name: e.target.getAttribute('aria-label') ?? '', id: e.target.id });
        (window.campiPresi ??= []).push(e.target);
      }, true);
    }),
  });
  await untilSpoken(page, 'Digita il nunmero delle voci che vuoi inserire :');
  const help = await page.$eval('#aiuto', (p) => p.textContent.replace(/\s+/g, ' ').trim());
  const taken = await page.evaluate(() => window.focusPresi);
  assert.deepEqual(taken.map(({ tag, name, id }) => ({ tag, name: name.split('\n')[0], id })),
                   [{ tag: 'INPUT', name: 'Risposta', id: 'riga' }, { tag: 'INPUT', name: help, id: 'riga' }],
                   'the fields that took the focus before a key');
  assert.ok(taken[1].name.endsWith('Digita il nunmero delle voci che vuoi inserire :'), taken[1].name);
  assert.ok(taken[1].at - taken[0].at >= 1990, `the first words came ${taken[1].at - taken[0].at} ms after the first focus`);
  assert.ok(!(await page.evaluate(() => window.rinominati.has(window.campiPresi[1]))),
            'the field with the first words was renamed in the page');
  await typeLine(page, '1');
  await expectScreen(page, entry([''], 0), 'the first prompt: the keys reach the program');
  await page.close();
});

// Where the focus is, as a selector of the page's own.
function focused(page) {
  return page.evaluate(() => {
    const f = document.activeElement;
    if (!f || f === document.body) return 'body';
    return f.id ? '#' + f.id : f.tagName.toLowerCase();
  });
}

// The focus ring of what has the focus: its own, or its box's (the answer
// field sits in the terminal, whose outline shows it).
function focusRing(page) {
  return page.evaluate(() => {
    const f = document.activeElement;
    const ring = f.id === 'riga' ? document.getElementById('terminale') : f;
    const style = getComputedStyle(ring);
    return { style: style.outlineStyle, width: parseFloat(style.outlineWidth), color: style.outlineColor };
  });
}

test('Tab and Shift+Tab leave the answer; every control has a visible focus', async () => {
  const page = await tab();
  await typeLine(page, '1'); // "Salva l'output" is enabled by then anyway
  const answer = await focused(page);
  const order = [];
  // The picture of the table comes first, under the terminal ("Avanti" is
  // off in a run from the keyboard; its bytes are a box that scrolls), then
  // the source's summary and text, then the page's controls.
  const expected = ['#tabella-mostra', '#tabella-esa', '#tabella-scorre', 'summary', '#sorgente-testo', '#apri',
                    '#salva', '#ricomincia'];
  for (let i = 0; i < expected.length; ++i) {
    await page.keyboard.press('Tab');
    order.push(await focused(page));
    assert.notEqual(order.at(-1), answer, `Tab ${i + 1} left the focus in the answer`);
    const ring = await focusRing(page);
    assert.ok(ring.style !== 'none' && ring.width >= 2, `${order.at(-1)}: no visible focus (${JSON.stringify(ring)})`);
  }
  assert.deepEqual(order, expected);
  for (let i = 0; i < expected.length; ++i) {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
  }
  assert.equal(await focused(page), answer);
  const ring = await focusRing(page);
  assert.ok(ring.style !== 'none' && ring.width >= 2, `the answer: no visible focus (${JSON.stringify(ring)})`);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.notEqual(await focused(page), answer, 'Shift+Tab stays in the answer');
  // No Tab reached the line: the word is still to be typed, and nothing of
  // it was typed by the Tabs.
  await page.focus('#riga');
  await typeLine(page, 'uno');
  await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'the pause, the word as typed');
  // At a pause too: Tab is not the key it waits for.
  await page.keyboard.press('Tab');
  assert.notEqual(await focused(page), answer, 'Tab at a pause stays in the answer');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(page), answer);
  // The function keys stay the browser's: not taken, not held back.
  await page.evaluate(() => {
    window.vociHeldBack = [];
    window.addEventListener('keydown', (e) => window.vociHeldBack.push(e.defaultPrevented));
  });
  await page.keyboard.press('F5');
  await page.keyboard.press('F11');
  assert.deepEqual(await page.evaluate(() => window.vociHeldBack), [false, false]);
  await expectScreen(page, entry(['uno']) + '\n\n' + pause, 'still the pause after the function keys');
  await page.keyboard.press('x');
  await expectScreen(page, listing(['uno']), 'the listing, after the key the pause waited for');
});

test('the controls work from the keyboard, and the focus comes back to the answer', async () => {
  const page = await tab();
  await typeLine(page, '0');
  await expectScreen(page, entryHeader0() + pause, 'the pause');

  // "Salva l'output", with Enter (after the picture's three stops, the
  // source's two and the answers file).
  for (let i = 0; i < 7; ++i) await page.keyboard.press('Tab');
  assert.equal(await focused(page), '#salva');
  const saved = new Promise((resolve) => session.once('Browser.downloadWillBegin', resolve));
  await page.keyboard.press('Enter');
  await saved;
  await inPage(page, 'the focus back in the answer', () => document.activeElement?.id === 'riga');

  // "Ricomincia", with Space: a new run, and the keys reach it.
  for (let i = 0; i < 8; ++i) await page.keyboard.press('Tab');
  assert.equal(await focused(page), '#ricomincia');
  const run = await runNumber(page);
  await page.keyboard.press('Space');
  await waitForState(page, 'in-corso', run + 1);
  assert.equal(await focused(page), '#riga');
  await expectScreen(page, title, 'the title of the new run');
  await typeLine(page, '0');
  await expectScreen(page, entryHeader0() + pause, 'the pause of the new run');

  // The picture's hex switch, with Space: switched, and the focus still on
  // it, so that a screen reader says its new state.
  for (let i = 0; i < 2; ++i) await page.keyboard.press('Tab');
  assert.equal(await focused(page), '#tabella-esa');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#tabella-esa', (box) => box.checked), true);
  assert.equal(await focused(page), '#tabella-esa');

  // "Apri un file di risposte" is a button in Italian that opens the
  // browser's file chooser, whose own control is not in the page's Tab order.
  assert.deepEqual(await page.$eval('#risposte', (input) => [input.tabIndex, input.getAttribute('aria-hidden')]), [-1, 'true']);
  const chooser = page.waitForFileChooser({ timeout: LIMIT_MS });
  for (let i = 0; i < 4; ++i) await page.keyboard.press('Tab');
  assert.equal(await focused(page), '#apri');
  await page.keyboard.press('Enter');
  await (await chooser).cancel();

  // An answers file: its run ends, and a key then starts one from the keyboard.
  const file = await page.$('#risposte');
  await file.uploadFile(path.join(transcripts, 'main_path.in'));
  await waitForState(page, 'finito', run + 2);
  assert.equal(await focused(page), '#riga');
  await page.keyboard.press('k');
  await waitForState(page, 'in-corso', run + 3);
  await expectScreen(page, title, 'the title of a run from the keyboard');
});

function entryHeader0() {
  return '\n\n\t\t Inserimento dati \n\n\n\n';
}
