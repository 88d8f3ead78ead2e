// The one reader of what the program writes, for everyone on the page who
// needs more than its bytes: the echo's column (linea.js), the screen
// reader's lines (parlato.js), the saved output. The terminal (xterm.js)
// parses the same bytes for itself, to draw them; this reader follows the
// same rules, so that what is said and where the echo goes agree with what
// is drawn.
//
// Why not the terminal's own parser, with handlers on it: xterm.js parses a
// write later, at its next frame, and a key can come between (the echo needs
// the column at once); it hands on sequences but not the text it prints; a
// file run's output beyond its first screens never reaches it; and this
// reader is tried in node, in milliseconds, without a browser.
//
// It reads bytes as they come, in pieces cut anywhere: an escape sequence or
// a UTF-8 letter cut between two writes is kept until its end comes. What it
// reads, it hands to each of its listeners, in order, through whichever of
// these they have:
//   testo(lettere, byte)  whole letters, as a string, and the bytes that make
//                         them (valid during the call only). A byte that
//                         starts no letter, or a letter broken off, is one
//                         letter, U+FFFD, of its own bytes; how many bytes a
//                         letter has is lettere.js's rule.
//   controllo(codice)     a control byte (C0 but ESC, and DEL)
//   sequenza(s)           an escape sequence: { csi, finale, parametri }, for
//                         ESC [ parametri finale (csi true) or ESC finale
//                         (with any intermediates before it in parametri)
//   pulito()              the screen cleared: ESC [ 2 J, or after the
//                         sequence of a full reset, ESC c
//
//   creaLettore(ascoltatori) -> { leggi(byte), fine() }
//   leggi takes one write's bytes (a Uint8Array); fine, once the run is over,
//   hands a letter still cut as U+FFFD and forgets a cut sequence.
//
// As a terminal does, inside a sequence a control byte acts and the sequence
// goes on, DEL is passed over; CAN or SUB abandon it, ESC starts another; any
// other byte that cannot be part of it abandons it and is read as output. A string (OSC, DCS
// and the like) runs to BEL or ESC \ and is dropped whole.
'use strict';

function creaLettore(ascoltatori) {
  const TESTO = 0;
  const ESC = 1;
  const CSI = 2;
  const STRINGA = 3;
  const STRINGA_ESC = 4;
  // Parameters kept of a sequence, at most: a longer one is still read to its
  // end, and only its first parameters are handed on.
  const PARAMETRI_MAX = 32;

  let stato = TESTO;
  let parametri = '';
  let tagliata = null; // the first bytes of a letter cut at the end of a write
  const decodifica = new TextDecoder();

  function a(chi, ...argomenti) {
    for (const ascoltatore of ascoltatori) if (ascoltatore[chi]) ascoltatore[chi](...argomenti);
  }

  function testo(byte) {
    if (byte.length > 0) a('testo', decodifica.decode(byte), byte);
  }

  function sequenza(csi, finale) {
    const s = { csi, finale, parametri };
    parametri = '';
    stato = TESTO;
    if (csi && finale === 'J' && s.parametri === '2') {
      a('pulito');
      return;
    }
    a('sequenza', s);
    // A full reset also clears the screen (and puts the cursor home).
    if (!csi && finale === 'c' && s.parametri === '') a('pulito');
  }

  function parametro(b) {
    if (parametri.length < PARAMETRI_MAX) parametri += String.fromCharCode(b);
  }

  // How many bytes of the letter that starts at i are here: all it announces,
  // or fewer if the write ends before them (-1 then: it is cut), or 1 if a
  // byte that cannot follow comes first (the lead byte alone is a letter then).
  function lunghezza(byte, i) {
    const annunciati = byteAnnunciati(byte[i]);
    let n = 1;
    while (n < annunciati && i + n < byte.length && (byte[i + n] & 0xc0) === 0x80) ++n;
    if (n < annunciati && i + n === byte.length) return -1;
    return n;
  }

  // One byte in a sequence; false if it ends the sequence and is to be read
  // again as output.
  function inSequenza(b) {
    if (b === 0x18 || b === 0x1a) {
      stato = TESTO;
      parametri = '';
      return true;
    }
    if (b === 0x1b) {
      stato = ESC;
      parametri = '';
      return true;
    }
    if (b < 0x20) {
      a('controllo', b);
      return true;
    }
    if (b === 0x7f) return true;
    if (stato === ESC) {
      if (b === 0x5b && parametri === '') stato = CSI;
      else if ((b === 0x5d || b === 0x50 || b === 0x58 || b === 0x5e || b === 0x5f) && parametri === '') stato = STRINGA;
      else if (b >= 0x20 && b <= 0x2f) parametro(b);
      else if (b >= 0x30 && b <= 0x7e) sequenza(false, String.fromCharCode(b));
      else return false;
      return true;
    }
    // CSI
    if (b >= 0x20 && b <= 0x3f) parametro(b);
    else if (b >= 0x40 && b <= 0x7e) sequenza(true, String.fromCharCode(b));
    else return false;
    return true;
  }

  function leggi(nuovi) {
    let byte = nuovi;
    if (tagliata) {
      byte = new Uint8Array(tagliata.length + nuovi.length);
      byte.set(tagliata);
      byte.set(nuovi, tagliata.length);
      tagliata = null;
    }
    let inizio = 0; // where the letters not yet handed on begin
    let i = 0;
    while (i < byte.length) {
      const b = byte[i];
      if (stato === STRINGA || stato === STRINGA_ESC) {
        if (b === 0x07 || b === 0x18 || b === 0x1a || (stato === STRINGA_ESC && b === 0x5c)) {
          stato = TESTO;
        } else if (stato === STRINGA_ESC) {
          stato = ESC; // not ESC \: the string ended, and a new sequence begins
          continue;
        } else if (b === 0x1b) {
          stato = STRINGA_ESC;
        }
        inizio = ++i;
      } else if (stato !== TESTO) {
        if (!inSequenza(b)) {
          stato = TESTO;
          parametri = '';
          inizio = i;
          continue;
        }
        inizio = ++i;
      } else if (b < 0x20 || b === 0x7f) {
        testo(byte.subarray(inizio, i));
        if (b === 0x1b) stato = ESC;
        else a('controllo', b);
        inizio = ++i;
      } else {
        const n = lunghezza(byte, i);
        if (n < 0) {
          testo(byte.subarray(inizio, i));
          tagliata = byte.slice(i);
          return;
        }
        i += n;
      }
    }
    testo(byte.subarray(inizio, i));
  }

  return {
    leggi,
    fine() {
      if (tagliata) testo(tagliata);
      tagliata = null;
      stato = TESTO;
      parametri = '';
    },
  };
}
