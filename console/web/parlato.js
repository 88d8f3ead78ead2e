// What a screen reader is told: the program's output as text, each new screen
// and each prompt spoken when the program waits for an answer or a key, in a
// live region (role log) that holds the screen's lines. The terminal's own
// rows are pixels and padding to a screen reader; these are the words,
// without control characters, escape sequences or drawing characters.
//
//   creaParlato(regione): scritto(byte) for the program's output, di() when
//   it waits, and ricomincia() for a new run.
'use strict';

function creaParlato(regione) {
  let decodifica = new TextDecoder();
  let nuovoSchermo = false; // the screen was cleared since the last di()
  let righe = []; // complete lines not yet said
  let corrente = ''; // the line being written
  let sequenza = ''; // an escape sequence cut at the end of a piece

  function aCapo() {
    righe.push(corrente);
    corrente = '';
  }

  function scritto(byte) {
    const testo = sequenza + decodifica.decode(byte, { stream: true });
    sequenza = '';
    for (let i = 0; i < testo.length; ++i) {
      const c = testo[i];
      if (c === '\x1b') {
        // ESC [ parameters final; a clear screen (J) starts a new screen.
        const resto = /^\x1b(\[[0-?]*[ -/]*[@-~]|[@-_])/.exec(testo.slice(i));
        if (!resto) {
          if (testo.length - i < 16) sequenza = testo.slice(i);
          return;
        }
        if (resto[0].endsWith('J')) {
          nuovoSchermo = true;
          righe = [];
          corrente = '';
        }
        i += resto[0].length - 1;
      } else if (c === '\n') aCapo();
      else if (c === '\t') corrente += ' ';
      else if (c >= ' ' && c !== '\x7f' && !(c >= '\u2500' && c <= '\u259f')) corrente += c;
    }
  }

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
      decodifica = new TextDecoder();
      nuovoSchermo = false;
      righe = [];
      corrente = '';
      sequenza = '';
    },
  };
}
