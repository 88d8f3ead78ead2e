// The page's line discipline: what a terminal driver in line mode does for a
// program at a Linux terminal, done here for the program in the page, which
// has no terminal driver under it. The line being typed is edited where the
// page keeps it (its answer field, which the browser edits) and echoed here;
// Enter hands the line over; Ctrl+D on an empty line ends the input (and on a
// line with text hands that text over), and so does Ctrl+Z then Enter, as at
// a Windows console. At a pause one key is taken, not echoed; what came with
// it stays for the next read. Ctrl+C ends the run and drops whatever was
// typed after it. It knows no DOM.
//
//   creaLinea({ eco(testo), interrompi(), misura(lettera), cambiata() }):
//   eco writes on the terminal; interrompi says the run was interrupted;
//   misura gives a letter's columns as the terminal draws it; cambiata is
//   told when the line changed by itself. Its scritto hears the program's
//   output as lettore.js reads it, to keep the column.
'use strict';

// The echo: the columns of what the terminal shows, and the line on screen
// redrawn from where it changed.
function creaEco(eco, misura) {
  let colonnaInizio = 0; // where the line's echo began
  let colonna = 0; // the cursor's column, from everything written

  // Columns a letter takes on screen. Backspace must erase exactly what the
  // terminal drew, so the terminal's own measure (misura) decides, but for the
  // control characters, which the echo shows as ^X.
  function larghezza(lettera) {
    const c = lettera.codePointAt(0);
    if (c < 0x20 || c === 0x7f) return 2;
    return misura(lettera);
  }

  function tabulazione(da) {
    return (Math.floor(da / 8) + 1) * 8;
  }

  // Where the cursor ends after the letters of the line, from its start.
  function colonnaDopo(lettere) {
    let c = colonnaInizio;
    for (const lettera of lettere) c = lettera === '\t' ? tabulazione(c) : c + larghezza(lettera);
    return c;
  }

  // Where a control character leaves the cursor, and where letters do: the
  // same for the echo and for the program's output.
  function controllo(codice) {
    if (codice === 0x0a || codice === 0x0d || codice === 0x0c) colonna = 0;
    else if (codice === 0x08) colonna = Math.max(0, colonna - 1);
    else if (codice === 0x09) colonna = tabulazione(colonna);
  }

  function avanza(testo) {
    for (const lettera of testo) {
      const c = lettera.codePointAt(0);
      if (c < 0x20 || c === 0x7f) controllo(c);
      else colonna += larghezza(lettera);
    }
  }

  function mostra(testo) {
    eco(testo);
    avanza(testo);
  }

  function comeEco(lettera) {
    const c = lettera.codePointAt(0);
    if (lettera !== '\t' && (c < 0x20 || c === 0x7f)) return '^' + String.fromCharCode(c ^ 0x40);
    return lettera;
  }

  // The line on screen was the letters of prima and becomes those of dopo:
  // what differs is erased, as many columns as the terminal drew, and written
  // again. A combining accent sits in its letter's cell, so a change to one
  // redraws the letter under it.
  function riga(prima, dopo) {
    if (prima.length === 0) colonnaInizio = colonna;
    let uguali = 0;
    while (uguali < prima.length && uguali < dopo.length && prima[uguali] === dopo[uguali]) ++uguali;
    const combina = (lettere) => uguali < lettere.length && larghezza(lettere[uguali]) === 0;
    while (uguali > 0 && (combina(prima) || combina(dopo))) --uguali;
    const da = colonnaDopo(prima.slice(0, uguali));
    mostra('\b \b'.repeat(Math.max(0, colonna - da)) + dopo.slice(uguali).map(comeEco).join(''));
  }

  // A letter more at the end of the line.
  function aggiungi(prima, lettera) {
    if (prima.length === 0) colonnaInizio = colonna;
    mostra(comeEco(lettera));
  }

  // The line shown again from the cursor, after the program's output.
  function ripeti(lettere) {
    colonnaInizio = colonna;
    mostra(lettere.map(comeEco).join(''));
  }

  // The program's own output, as lettore.js reads it, moves the cursor too;
  // the echo of a line typed after a prompt starts where the prompt ended.
  // Of its sequences, those that set the column: the cursor's position (H,
  // f), its column (G), a full reset (ESC c).
  const scritto = {
    testo: avanza,
    controllo,
    sequenza({ csi, finale, parametri }) {
      if (!csi) {
        if (finale === 'c' && parametri === '') colonna = 0;
        return;
      }
      const numeri = parametri.split(';');
      if (finale === 'H' || finale === 'f') colonna = Math.max(1, parseInt(numeri[1], 10) || 1) - 1;
      else if (finale === 'G') colonna = Math.max(1, parseInt(numeri[0], 10) || 1) - 1;
    },
  };

  return { larghezza, mostra, riga, aggiungi, ripeti, scritto };
}

// The last letter of a line as the screen shows it: with the combining
// accents on it. Where it starts, in the line's letters.
function inizioUltimaLettera(lettere, larghezza) {
  let n = lettere.length - 1;
  while (n > 0 && larghezza(lettere[n]) === 0) --n;
  return Math.max(0, n);
}

function creaLinea({ eco, interrompi, misura, cambiata = () => {} }) {
  const codifica = new TextEncoder();
  const FINE = null; // in the queue: the input ends here
  const schermo = creaEco(eco, misura);
  const larghezza = schermo.larghezza;
  const mostra = schermo.mostra;

  let riga = []; // the line being typed: one string per letter
  const pronti = []; // handed over, not yet read: Uint8Array pieces and FINE
  let lettore = null; // a read waiting: { quanti, risolvi }
  let tasto = null; // a pause waiting: its resolve
  let chiusa = false;
  let sottoUscita = false; // the program wrote since the line's echo began

  // The line, handed over or ended.

  function consegna() {
    if (!lettore || pronti.length === 0) return;
    const { quanti, risolvi } = lettore;
    lettore = null;
    if (pronti[0] === FINE) {
      pronti.shift();
      risolvi(new Uint8Array(0));
      return;
    }
    const parti = [];
    let n = 0;
    while (pronti.length > 0 && pronti[0] !== FINE && n < quanti) {
      const pezzo = pronti[0];
      const presi = Math.min(pezzo.length, quanti - n);
      parti.push(pezzo.subarray(0, presi));
      n += presi;
      if (presi === pezzo.length) pronti.shift();
      else pronti[0] = pezzo.subarray(presi);
    }
    const letti = new Uint8Array(n);
    let dove = 0;
    for (const parte of parti) {
      letti.set(parte, dove);
      dove += parte.length;
    }
    risolvi(letti);
  }

  function passa(testo) {
    if (testo.length > 0) pronti.push(codifica.encode(testo));
  }

  function invio() {
    mostra('\r\n');
    const testo = riga.join('');
    riga = [];
    const ctrlZ = testo.indexOf('\x1a');
    if (ctrlZ >= 0) {
      // As a Windows console reads it: the text before Ctrl+Z, then the end.
      passa(testo.slice(0, ctrlZ));
      pronti.push(FINE);
    } else {
      passa(testo + '\n');
    }
    consegna();
  }

  // Ctrl+D: the text typed so far without a line end, or, on an empty line,
  // the end of the input.
  function fineIngresso() {
    if (riga.length > 0) {
      passa(riga.join(''));
      riga = [];
    } else {
      pronti.push(FINE);
    }
    consegna();
  }

  // Ctrl+C: as a Linux terminal does on an interrupt, what was typed and not
  // yet read is dropped.
  function interruzione() {
    mostra('^C\r\n');
    riga = [];
    pronti.length = 0;
    interrompi();
  }

  // A listener of the program's output that also notes the output written
  // under a line being typed.
  function sottoLaRiga(ascoltatore) {
    const nota = (chi) => (...argomenti) => {
      if (riga.length > 0) sottoUscita = true;
      if (ascoltatore[chi]) ascoltatore[chi](...argomenti);
    };
    return { testo: nota('testo'), controllo: nota('controllo'), sequenza: nota('sequenza'), pulito: nota('pulito') };
  }

  // The line as edited.

  function cambia(lettere) {
    schermo.riga(riga, lettere);
    riga = lettere;
  }

  function cancella() {
    if (riga.length > 0) cambia(riga.slice(0, inizioUltimaLettera(riga, larghezza)));
  }

  // One letter typed, or one control key; false once the run is interrupted.
  function lettera(l) {
    switch (l) {
      case '\r':
      case '\n':
        invio();
        return true;
      case '\x7f':
      case '\b':
        cancella();
        return true;
      case '\x15': // Ctrl+U: the whole line
        cambia([]);
        return true;
      case '\x04': // Ctrl+D
        fineIngresso();
        return true;
      case '\x03': // Ctrl+C
        interruzione();
        return false;
      default:
        schermo.aggiungi(riga, l);
        riga.push(l);
        return true;
    }
  }

  // The pause.

  // The first letter waiting to be read, taken out of the queue or the line.
  // The queue is bytes, and a read of the program's may have ended inside a
  // letter: what is left of it (its continuation bytes) is then one key, and
  // the bytes after it stay as they were typed.
  function primaInAttesa() {
    while (pronti.length > 0 && pronti[0] !== FINE) {
      const pezzo = pronti[0];
      if (pezzo.length === 0) {
        pronti.shift();
        continue;
      }
      const primo = pezzo[0];
      const annunciati = byteAnnunciati(primo);
      let n = 1;
      if ((primo & 0xc0) === 0x80) while (n < pezzo.length && (pezzo[n] & 0xc0) === 0x80) ++n;
      else while (n < annunciati && n < pezzo.length && (pezzo[n] & 0xc0) === 0x80) ++n;
      if (n < pezzo.length) pronti[0] = pezzo.subarray(n);
      else pronti.shift();
      return new TextDecoder().decode(pezzo.subarray(0, n));
    }
    if (pronti.length === 0 && riga.length > 0) return riga.shift();
    return null;
  }

  // What a pause waiting takes of dati: a special key's sequence is one key;
  // otherwise the first letter is, with the combining accents that sit on
  // it. The rest is typed after it.
  function premuto(dati) {
    if (dati[0] === '\x03') {
      // Ctrl+C ends the program at a pause too, as at a Linux terminal.
      interruzione();
      return '';
    }
    const risolvi = tasto;
    tasto = null;
    let resto = '';
    if (dati[0] !== '\x1b') {
      const lettere = [...dati];
      let n = 1;
      while (n < lettere.length && larghezza(lettere[n]) === 0) ++n;
      resto = lettere.slice(n).join('');
    }
    risolvi();
    return resto;
  }

  function digita(dati) {
    if (chiusa || dati.length === 0) return;
    if (tasto) {
      dati = premuto(dati);
      if (dati.length === 0) return;
    }
    // Arrows, function keys and the like have no meaning on the line.
    if (dati[0] === '\x1b') return;
    for (const l of dati) if (!lettera(l)) return;
  }

  return {
    // The program's output, to hear of from lettore.js.
    scritto: sottoLaRiga(schermo.scritto),

    larghezza,

    // Keys as a terminal reports them: one key press, a paste, or the
    // letters a composing or on-screen keyboard made. Line ends in them hand
    // lines over, one by one.
    digita,

    // The line being typed, as the page's field now holds it, however it
    // was edited. At a pause, what was added to it is a key and what came
    // after that key.
    aggiorna(testo) {
      if (chiusa) return;
      const lettere = [...testo];
      if (tasto) {
        const prima = riga.join('');
        if (testo.startsWith(prima) && testo.length > prima.length) digita(testo.slice(prima.length));
        return;
      }
      cambia(lettere);
    },

    // The line being typed, as this discipline holds it.
    testo() {
      return riga.join('');
    },

    inPausa() {
      return tasto !== null;
    },

    leggi(quanti) {
      if (chiusa) return Promise.resolve(new Uint8Array(0));
      // What is left on the line being typed (the end of a paste) was echoed
      // before the program's output since: it is shown again after the
      // prompt, where it will be handed over from.
      if (sottoUscita && riga.length > 0 && pronti.length === 0) schermo.ripeti(riga);
      sottoUscita = false;
      return new Promise((risolvi) => {
        lettore = { quanti, risolvi };
        consegna();
      });
    },

    tasto() {
      const lunga = riga.length;
      const subito = chiusa || primaInAttesa() !== null;
      if (riga.length !== lunga) cambiata();
      if (subito) return Promise.resolve();
      return new Promise((risolvi) => {
        tasto = risolvi;
      });
    },

    // The run is over, or given up: what waits is answered as the end of the
    // input, and nothing more is taken.
    chiudi() {
      chiusa = true;
      if (lettore) lettore.risolvi(new Uint8Array(0));
      if (tasto) tasto();
      lettore = null;
      tasto = null;
    },
  };
}
