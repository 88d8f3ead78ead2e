// The terminal the program's output and the echo are drawn on (xterm.js). It
// only shows: the keys go to the answer field (campo.js), and a screen reader
// hears the live region (parlato.js).
//
//   creaTerminale(contenitore) -> { terminale, larghezza(lettera) }
//   terminale is xterm.js's Terminal, open in contenitore; larghezza is how
//   many columns it draws a letter in, by its own tables.
'use strict';

function creaTerminale(contenitore) {
  const terminale = new Terminal({
    cols: 80,
    rows: 24,
    convertEol: true, // a line feed also returns the cursor, as a Linux terminal's output does
    disableStdin: true,
    screenReaderMode: false,
    scrollback: 1000,
    fontFamily: 'monospace',
  });
  terminale.open(contenitore);
  // The terminal's own text box takes no focus: Tab would stop in it, and
  // keys typed there would reach nothing.
  const suaCasella = contenitore.querySelector('textarea');
  if (suaCasella) {
    suaCasella.tabIndex = -1;
    suaCasella.setAttribute('inert', '');
  }
  // xterm.js offers no public measure of a letter's columns; its own service
  // is the one that decides where the cursor goes.
  const misure = terminale._core.unicodeService;
  return { terminale, larghezza: (lettera) => misure.getStringCellWidth(lettera) };
}
