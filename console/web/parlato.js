// What a screen reader is told: the program's output as text, what it wrote
// since it last waited (a new screen whole, or the next prompt) said in one
// piece when it waits for an answer or a key, in the order the screen shows
// it. The terminal's own rows are pixels and padding to a screen reader;
// these are the words, without control characters, escape sequences or
// drawing characters. One piece, not a live region's lines: a burst of
// nodes is cut, reordered or dropped by some engines, and never said by
// others.
//
//   creaParlato(annuncia): scritto, the listener of the program's output as
//   lettore.js reads it; di() when the program waits, which gives
//   annuncia(testo) the lines, one to a line, and ricomincia() for a new run.
'use strict';

function creaParlato(annuncia) {
  let righe = []; // complete lines not yet said
  let corrente = ''; // the line being written

  function aCapo() {
    righe.push(corrente);
    corrente = '';
  }

  const scritto = {
    testo(lettere) {
      for (const c of lettere)
        if (!(c >= '\u0080' && c <= '\u009f') && !(c >= '\u2500' && c <= '\u259f')) corrente += c;
    },
    controllo(codice) {
      if (codice === 0x0a) aCapo();
      else if (codice === 0x09) corrente += ' ';
    },
    // A new screen: what the old one held and was not said is not said now.
    pulito() {
      righe = [];
      corrente = '';
    },
  };

  function di() {
    if (corrente.length > 0) aCapo();
    const dette = righe.map((riga) => riga.replace(/\s+/g, ' ').trim()).filter((riga) => riga.length > 0);
    righe = [];
    if (dette.length > 0) annuncia(dette.join('\n'));
    return dette;
  }

  return {
    scritto,
    di,
    ricomincia() {
      righe = [];
      corrente = '';
    },
  };
}
