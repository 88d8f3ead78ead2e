// The terminal's letters as large as 80 columns allow (disposizione.js), in
// node, at every width from a small phone's to a desk's: a terminal whose
// cells are whole pixels wide, as a browser draws them, so that a size
// worked out in proportion may still be a pixel too wide and is stepped down.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'console', 'web');
const source = fs.readFileSync(path.join(web, 'disposizione.js'), 'utf8');

const PADDING = 4;
// A page whose terminal box is as wide as its text plus its padding, in a
// column `width` px wide.
function layout(width) {
  const terminale = {
    cols: 80,
    rows: 24,
    options: { fontSize: 15 },
    buffer: { active: { cursorX: 0, cursorY: 0 } },
    onCursorMove() {},
    onWriteParsed() {},
  };
  // A cell is the letter's advance, 0.6 of its size, rounded up to a pixel.
  const screen = {
    get offsetWidth() {
      return terminale.cols * Math.ceil(0.6 * terminale.options.fontSize);
    },
    offsetHeight: 400,
    offsetLeft: PADDING,
    offsetTop: PADDING,
  };
  const contenitore = {
    parentElement: { clientWidth: width },
    get offsetWidth() {
      return screen.offsetWidth + 2 * PADDING;
    },
    get clientWidth() {
      return this.offsetWidth;
    },
    querySelector: () => screen,
    before() {},
    addEventListener() {},
  };
  const gira = { hidden: true };
  const campo = { style: {} };
  const context = vm.createContext({
    document: { createElement: () => gira, getElementById: () => null, activeElement: null },
    window: { addEventListener() {}, innerHeight: 800 },
    getComputedStyle: () => ({ paddingLeft: `${PADDING}px` }),
  });
  vm.runInContext(source, context);
  const disposizione = context.creaDisposizione({ terminale, contenitore, campo: () => campo });
  disposizione.adattaCaratteri();
  return { size: terminale.options.fontSize, text: screen.offsetWidth, room: width - 2 * PADDING, turn: !gira.hidden };
}

test('80 columns fit at every width, in letters of 15 px where they fit', () => {
  for (let width = 300; width <= 1400; ++width) {
    const { size, text, room, turn } = layout(width);
    assert.ok(text <= room, `at ${width} px the terminal is ${text} px wide, with letters of ${size} px, in ${room} px`);
    if (80 * 9 <= room) assert.equal(size, 15, `at ${width} px`);
    assert.equal(turn, size < 12, `at ${width} px, letters of ${size} px: asked to turn ${turn}`);
  }
});
