// The page around the program: the terminal (xterm.js) that shows its output
// and takes the keys, a run from the keyboard or from an answers file, saving
// what a run wrote, and starting again once it has ended. Each run is a fresh
// instance of the program, compiled once when the page opens.
'use strict';

(function () {
  // Shown in the terminal, in a file run, before the rest goes only to the
  // saved output: enough for the first screens.
  const MOSTRATI_MAX = 64 * 1024;
  // Output kept as small pieces up to this size, then moved into a Blob,
  // which the browser may keep out of the page's memory.
  const PEZZI_MAX = 1024 * 1024;
  // An answers file is read this much at a time, never whole.
  const LETTURA_MAX = 64 * 1024;

  const radice = document.documentElement;
  const risposte = document.getElementById('risposte');
  const salva = document.getElementById('salva');
  const ricomincia = document.getElementById('ricomincia');
  const stato = document.getElementById('stato');
  const lettore = document.getElementById('lettore');

  // One turn of the page's event loop. The pieces of a file the browser has
  // already read ahead come as promises that resolve at once, and a run that
  // only awaited them would let no click, key or repaint through until the
  // file ended; a message posted to ourselves waits behind the page's other
  // work, without setTimeout's 4 ms.
  const turno = new MessageChannel();
  const dopoTurno = [];
  turno.port1.onmessage = () => dopoTurno.shift()();
  function cediTurno() {
    return new Promise((riprendi) => {
      dopoTurno.push(riprendi);
      turno.port2.postMessage(0);
    });
  }

  const wasm = (function () {
    const testo = atob(document.getElementById('voci-wasm').textContent.trim());
    const byte = new Uint8Array(testo.length);
    for (let i = 0; i < testo.length; ++i) byte[i] = testo.charCodeAt(i);
    return byte;
  })();

  const terminale = new Terminal({
    cols: 80,
    rows: 24,
    convertEol: true, // a line feed also returns the cursor, as a Linux terminal's output does
    // Off unless asked for (the box under the terminal): in that mode the
    // terminal ignores the letters some on-screen keyboards send. The rows
    // are text in the page either way.
    screenReaderMode: false,
    scrollback: 1000,
    fontFamily: 'monospace',
  });
  terminale.open(document.getElementById('terminale'));
  // xterm.js offers no public measure of a letter's columns; its own service
  // is the one that decides where the cursor goes.
  const larghezzaTerminale = terminale._core.unicodeService;

  let corsa = null; // the run going on, or the last one
  let numeroCorsa = 0;
  // The picture of main's table (tabella.js); "Avanti" runs the last answers
  // file again, one word at a time.
  let ultimoFile = null;
  const tabella = creaTabella(document.getElementById('tabella'), () => {
    if (ultimoFile) avvia(ultimoFile, true);
  });
  let vive = 0; // instances of the program not yet ended, a run given up included

  function contaVive(quante) {
    vive += quante;
    radice.dataset.vive = String(vive);
  }

  function segnala(testo, fase) {
    stato.textContent = testo;
    radice.dataset.stato = fase;
    radice.dataset.corsa = String(numeroCorsa);
  }

  // What a run wrote, for "Salva l'uscita".
  function creaUscita() {
    let blob = [];
    let pezzi = [];
    let inPezzi = 0;
    let totale = 0;
    return {
      aggiungi(byte) {
        pezzi.push(byte.slice());
        inPezzi += byte.length;
        totale += byte.length;
        if (inPezzi >= PEZZI_MAX) {
          blob = [new Blob(blob.concat(pezzi))];
          pezzi = [];
          inPezzi = 0;
        }
      },
      get totale() {
        return totale;
      },
      comeBlob() {
        return new Blob(blob.concat(pezzi), { type: 'application/octet-stream' });
      },
    };
  }

  function avvia(file, aPassi = false) {
    if (corsa) {
      corsa.chiudi();
      corsa.tabella.fine();
    }
    ++numeroCorsa;
    const c = file ? corsaDaFile(file) : corsaDaTastiera();
    c.tabella = tabella.corsa(c, aPassi);
    if (file) ultimoFile = file;
    corsa = c;
    salva.disabled = false;
    segnala(aPassi ? 'Una parola alla volta, con le risposte di ' + file.name + ': \u00abAvanti\u00bb per la seguente.'
            : file ? 'In corso, con le risposte di ' + file.name + '.' : 'In corso.', 'in-corso');
    esegui(c);
  }

  // One run of the program in a fresh instance: main, awaited through every
  // read and pause, then exit with its status, which writes what the
  // streams hold and calls onExit.
  async function esegui(c) {
    contaVive(+1);
    try {
      const modulo = await creaVoci({
        wasmBinary: wasm,
        voci: c,
        tabella: c.tabella,
        onExit: (codice) => c.finita(codice),
        onAbort: (motivo) => c.finita(-1, String(motivo)),
      });
      c.tabella.avvia(modulo);
      const codice = await modulo.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
      modulo._exit(codice);
    } catch (errore) {
      if (!(errore && errore.name === 'ExitStatus')) // the way exit leaves
        c.finita(-1, String(errore));
    } finally {
      c.tabella.fine();
      contaVive(-1);
    }
  }

  function corsaComune(daTastiera) {
    return {
      daTastiera,
      uscita: creaUscita(),
      chiusa: false,
      finitaGia: false,
      // The program's line for a failed read; it ends with status 1 then.
      // Said here, since an exit in the middle of a wait reaches no onExit.
      errore(riga) {
        if (this.chiusa) return;
        terminale.write('\r\n' + riga + '\r\n');
        this.finita(1);
      },
      finita(codice, motivo) {
        if (this.finitaGia) return;
        this.finitaGia = true;
        if (this.chiusa) return;
        this.chiudi();
        if (motivo) terminale.write('\r\n' + motivo + '\r\n');
        this.fine(codice);
        segnala(
          'Terminato (stato ' + codice + '): un tasto o \u00abRicomincia\u00bb lo avvia di nuovo.',
          'finito'
        );
      },
    };
  }

  function corsaDaTastiera() {
    const c = corsaComune(true);
    const linea = creaLinea(
      (testo) => terminale.write(testo),
      () => {
        c.interrotta = true;
        c.chiudi();
        terminale.write('[voci interrotto con Ctrl+C: un tasto o \u00abRicomincia\u00bb lo avvia di nuovo]\r\n');
        segnala('Interrotto: un tasto o \u00abRicomincia\u00bb lo avvia di nuovo.', 'finito');
      },
      // How many columns the terminal draws a letter in, by its own tables.
      (lettera) => larghezzaTerminale.getStringCellWidth(lettera)
    );
    c.digita = (dati) => linea.digita(dati);
    c.leggi = (quanti) => linea.leggi(quanti);
    c.tasto = () => linea.tasto();
    c.scrivi = (byte) => {
      if (c.chiusa) return;
      c.uscita.aggiungi(byte);
      linea.scritto(byte);
      terminale.write(byte.slice());
    };
    c.chiudi = () => {
      c.chiusa = true;
      linea.chiudi();
    };
    c.fine = (codice) => {
      terminale.write('[voci \u00e8 terminato con stato ' + codice +
                      ': un tasto o \u00abRicomincia\u00bb lo avvia di nuovo]\r\n');
    };
    return c;
  }

  function corsaDaFile(file) {
    const c = corsaComune(false);
    let mostrati = 0;
    // The file is read through one buffer, used again for every piece (each
    // is copied into the program's memory before the next read): a large
    // file leaves no trail of pieces for the garbage collector to catch up
    // with. Where a browser's file stream cannot fill a buffer given to it,
    // it hands pieces of its own.
    let flusso = null;
    let buffer = new ArrayBuffer(LETTURA_MAX);
    const nulla = new Uint8Array(0);
    terminale.reset();
    c.leggi = async (quanti) => {
      if (c.chiusa) return nulla;
      try {
        if (!flusso) {
          try {
            flusso = { byob: true, lettore: file.stream().getReader({ mode: 'byob' }) };
          } catch (e) {
            flusso = { byob: false, lettore: file.stream().getReader(), resto: nulla };
          }
        }
        if (flusso.finito) return nulla;
        let pezzo;
        if (flusso.byob) {
          const { value, done } = await flusso.lettore.read(new Uint8Array(buffer, 0, Math.min(quanti, LETTURA_MAX)));
          if (value) buffer = value.buffer; // the same memory, handed back
          flusso.finito = done;
          if (done) return nulla;
          pezzo = value;
        } else {
          while (flusso.resto.length === 0) {
            const { value, done } = await flusso.lettore.read();
            flusso.finito = done;
            if (done) return nulla;
            flusso.resto = value;
          }
          pezzo = flusso.resto.subarray(0, quanti);
          flusso.resto = flusso.resto.subarray(pezzo.length);
        }
        await cediTurno();
        return c.chiusa ? nulla : pezzo;
      } catch (e) {
        return c.chiusa ? nulla : null;
      }
    };
    c.tasto = () => Promise.resolve();
    c.digita = () => {};
    c.scrivi = (byte) => {
      if (c.chiusa) return;
      c.uscita.aggiungi(byte);
      if (mostrati < MOSTRATI_MAX) {
        const parte = byte.slice(0, MOSTRATI_MAX - mostrati);
        mostrati += parte.length;
        terminale.write(parte);
        if (mostrati === MOSTRATI_MAX) terminale.write('\r\n[...]\r\n');
      }
    };
    c.chiudi = () => {
      c.chiusa = true;
      if (flusso) flusso.lettore.cancel().catch(() => {});
    };
    c.fine = (codice) => {
      terminale.write('\r\n[fine delle risposte: stato ' + codice + ', ' + c.uscita.totale + ' byte scritti]\r\n' +
                      '[\u00abSalva l\'uscita\u00bb li salva in uscita.txt]\r\n' +
                      '[un tasto o \u00abRicomincia\u00bb avvia voci dalla tastiera]\r\n');
    };
    return c;
  }

  terminale.onData((dati) => {
    if (corsa && !corsa.chiusa) corsa.digita(dati);
    else avvia(null);
  });

  risposte.addEventListener('change', () => {
    const file = risposte.files[0];
    risposte.value = ''; // the same file chosen again is a new run
    if (file) avvia(file);
    terminale.focus();
  });

  salva.addEventListener('click', () => {
    if (!corsa) return;
    const indirizzo = URL.createObjectURL(corsa.uscita.comeBlob());
    const a = document.createElement('a');
    a.href = indirizzo;
    a.download = 'uscita.txt';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(indirizzo), 60000);
    terminale.focus();
  });

  lettore.addEventListener('change', () => {
    terminale.options.screenReaderMode = lettore.checked;
    terminale.focus();
  });

  ricomincia.addEventListener('click', () => {
    avvia(null);
    terminale.focus();
  });

  avvia(null);
  terminale.focus();
})();
