// What a screen reader is told: the program's output as text, each new screen
// and each prompt spoken when the program waits for an answer or a key, in a
// live region (role log) that holds the screen's lines. The terminal's own
// rows are pixels and padding to a screen reader; these are the words,
// without control characters, escape sequences or drawing characters.
//
//   creaParlato(regione): scritto, the listener of the program's output as
//   lettore.js reads it; di() when the program waits, and ricomincia() for a
//   new run.
'use strict';

function creaParlato(regione) {
  let nuovoSchermo = false; // the screen was cleared since the last di()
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
      nuovoSchermo = true;
      righe = [];
      corrente = '';
    },
  };

  function di() {
    if (corrente.length > 0) aCapo();
    const dette = righe.map((riga) => riga.replace(/\s+/g, ' ').trim()).filter((riga) => riga.length > 0);
    righe = [];
    if (nuovoSchermo) regione.replaceChildren();
    nuovoSchermo = false;
    for (const riga of dette) {
      const p = document.createElement('p');
      p.textContent = riga;
      regione.appendChild(p);
    }
    return dette;
  }

  return {
    scritto,
    di,
    ricomincia() {
      regione.replaceChildren();
      nuovoSchermo = false;
      righe = [];
      corrente = '';
    },
  };
}
