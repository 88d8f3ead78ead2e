// The page around the program: the terminal (xterm.js) that shows its output
// and the echo of the line typed in the answer field, what a screen reader is
// told, a run from the keyboard or from an answers file, saving what a run
// wrote, and starting again once it has ended. Each run is a fresh instance
// of the program, compiled once when the page opens.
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
  // The terminal's letters, in CSS pixels: this size where 80 columns fit,
  // smaller on a narrow screen (a phone upright) so that they still do, down
  // to the smallest.
  const CARATTERE_MAX = 15;
  const CARATTERE_MIN = 5;

  const radice = document.documentElement;
  const risposte = document.getElementById('risposte');
  const salva = document.getElementById('salva');
  const ricomincia = document.getElementById('ricomincia');
  const stato = document.getElementById('stato');
  const campo = document.getElementById('riga');
  const domanda = document.getElementById('domanda');
  const contenitore = document.getElementById('terminale');
  const parlato = creaParlato(document.getElementById('parlato'));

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
    // The terminal only shows: the keys go to the answer field, and a screen
    // reader hears the live region (parlato.js).
    disableStdin: true,
    screenReaderMode: false,
    scrollback: 1000,
    fontFamily: 'monospace',
    fontSize: CARATTERE_MAX,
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
  const larghezzaTerminale = terminale._core.unicodeService;

  let corsa = null; // the run going on, or the last one
  // Instances of the program not yet ended, a run given up included, on the
  // page's root as data-vive: nothing on the page shows that a run given up
  // for another has really ended, and the tests check it there.
  let vive = 0;
  // The picture of main's table (tabella.js); "Avanti" and "Indietro" run the
  // last answers file again up to a read, and keep the focus for the next
  // step; after its other controls the keys go back to the answer.
  let ultimoFile = null;
  const tabella = creaTabella(document.getElementById('tabella'), {
    passo: (obiettivo) => {
      if (ultimoFile) avvia(ultimoFile, obiettivo);
    },
    usato: () => allaRisposta(),
  });

  function contaVive(quante) {
    vive += quante;
    radice.dataset.vive = String(vive);
  }

  // The answer field sits over the terminal's cursor, where the echo goes:
  // an input method's window and a phone's scrolling follow it there.
  function posizionaCampo() {
    const area = contenitore.querySelector('.xterm-screen');
    if (!area) return;
    const colonna = area.offsetWidth / terminale.cols;
    const riga = area.offsetHeight / terminale.rows;
    const x = terminale.buffer.active.cursorX;
    const y = terminale.buffer.active.cursorY;
    campo.style.left = area.offsetLeft + x * colonna + 'px';
    campo.style.top = area.offsetTop + y * riga + 'px';
    campo.style.width = Math.max(1, terminale.cols - x) * colonna + 'px';
    campo.style.height = riga + 'px';
    tieniInVista();
  }

  // With an on-screen keyboard up, the visual viewport is the part of the
  // page still seen: the cursor's row is kept inside it.
  function tieniInVista() {
    if (document.activeElement !== campo) return;
    const vista = window.visualViewport;
    const r = campo.getBoundingClientRect();
    const alto = vista ? vista.offsetTop : 0;
    const altezza = vista ? vista.height : window.innerHeight;
    const margine = r.height;
    if (r.bottom + margine > alto + altezza) window.scrollBy(0, r.bottom + margine - (alto + altezza));
    else if (r.top - margine < alto) window.scrollBy(0, r.top - margine - alto);
  }

  // The largest letters, up to CARATTERE_MAX, with which 80 columns fit the
  // page's width.
  function adattaCaratteri() {
    const disponibile = contenitore.parentElement.clientWidth - (contenitore.offsetWidth - contenitore.clientWidth) -
                        parseFloat(getComputedStyle(contenitore).paddingLeft) * 2;
    const area = () => contenitore.querySelector('.xterm-screen').offsetWidth;
    let dimensione = CARATTERE_MAX;
    terminale.options.fontSize = dimensione;
    if (area() > disponibile) {
      dimensione = Math.floor((dimensione * disponibile / area()) * 4) / 4;
      terminale.options.fontSize = dimensione;
      while (area() > disponibile && dimensione > CARATTERE_MIN) {
        dimensione -= 0.25;
        terminale.options.fontSize = dimensione;
      }
    }
    posizionaCampo();
  }

  function segnala(testo) {
    stato.textContent = testo;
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

  // aPassi: for a file run stepped through, the read it stops at first (1 the first).
  function avvia(file, aPassi = 0) {
    if (corsa) {
      corsa.chiudi();
      corsa.tabella.fine();
    }
    const c = file ? corsaDaFile(file) : corsaDaTastiera();
    c.tabella = tabella.corsa(c, aPassi);
    if (file) ultimoFile = file;
    corsa = c;
    salva.disabled = false;
    campoLinea.svuota();
    parlato.ricomincia();
    domanda.textContent = '';
    segnala(aPassi ? 'In corso, una lettura alla volta, con le risposte del file ' + file.name +
                     ': \u00abAvanti\u00bb per la seguente, \u00abIndietro\u00bb per la precedente.'
            : file ? 'In corso: il programma legge le risposte dal file ' + file.name + '.'
            : 'In corso: il programma aspetta le tue risposte.');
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
      // main's frame is gone: the picture keeps the table as main left it,
      // before exit's work uses that memory again.
      c.tabella.ferma('main');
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
        this.tabella.ferma('errore');
        terminale.write('\r\n' + riga + '\r\n');
        this.finita(1);
      },
      finita(codice, motivo) {
        if (this.finitaGia) return;
        this.finitaGia = true;
        if (this.chiusa) return;
        this.chiudi();
        if (motivo) terminale.write('\r\n' + motivo + '\r\n');
        segnala(this.fine(codice));
        finitaLaCorsa();
      },
    };
  }

  function corsaDaTastiera() {
    const c = corsaComune(true);
    const linea = creaLinea(
      (testo) => terminale.write(testo),
      () => {
        // The program ends where it waits (sistema.cpp reads this), and the
        // picture stays as it is now.
        c.interrotta = true;
        c.tabella.ferma('interrotta');
        c.chiudi();
        terminale.write('[Programma interrotto con Ctrl+C: premi un tasto per ricominciare.]\r\n');
        segnala('Programma interrotto con Ctrl+C: premi un tasto o \u00abRicomincia\u00bb per riavviarlo.');
        finitaLaCorsa();
      },
      // How many columns the terminal draws a letter in, by its own tables.
      (lettera) => larghezzaTerminale.getStringCellWidth(lettera),
      () => campoLinea.riallinea()
    );
    c.linea = linea;
    // The program waits: what it wrote since it last waited is said, and its
    // last line is what the answer field answers.
    function attende() {
      const dette = parlato.di();
      if (dette.length > 0) domanda.textContent = dette[dette.length - 1];
    }
    c.leggi = (quanti) => {
      attende();
      return linea.leggi(quanti);
    };
    c.tasto = () => {
      attende();
      return linea.tasto();
    };
    c.scrivi = (byte) => {
      if (c.chiusa) return;
      c.uscita.aggiungi(byte);
      linea.scritto(byte);
      parlato.scritto(byte);
      terminale.write(byte.slice());
    };
    c.chiudi = () => {
      c.chiusa = true;
      linea.chiudi();
      campoLinea.svuota();
    };
    c.fine = (codice) => {
      parlato.di();
      // Within the terminal's 80 columns; the status line under it says more.
      terminale.write('[Programma terminato (codice di uscita ' + codice + '): premi un tasto per ricominciare.]\r\n');
      return 'Programma terminato (codice di uscita ' + codice +
             '): premi un tasto o \u00abRicomincia\u00bb per riavviarlo.';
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
      const righe = [
        'Fine delle risposte: programma terminato (codice di uscita ' + codice + ').',
        'Ha scritto ' + c.uscita.totale + ' byte: \u00abSalva l\'uscita\u00bb li salva nel file uscita.txt.',
        'Premi un tasto o \u00abRicomincia\u00bb per ricominciare dalla tastiera.',
      ];
      terminale.write('\r\n' + righe.map((riga) => '[' + riga + ']\r\n').join(''));
      return righe.join(' ');
    };
    return c;
  }

  const campoLinea = creaCampo(campo, {
    linea: () => (corsa && !corsa.chiusa && corsa.daTastiera ? corsa.linea : null),
    finita: () => !corsa || corsa.chiusa,
    riavvia: () => avvia(null),
    selezione: () => terminale.getSelection(),
  });

  // After a control is used, the keys go to the answer again.
  function allaRisposta() {
    campo.focus({ preventScroll: true });
    tieniInVista();
  }

  // A run that ends leaves the keys to the answer field (a key there starts
  // the next run), unless they are on a control now.
  function finitaLaCorsa() {
    const attivo = document.activeElement;
    if (!attivo || attivo === document.body || attivo === campo) allaRisposta();
  }

  // A tap or a click on the terminal gives the keys (and on a phone its
  // keyboard) to the answer; a drag still selects the terminal's text.
  contenitore.addEventListener('click', () => {
    if (!terminale.hasSelection()) allaRisposta();
  });

  // Text selected in the terminal is copied with the usual keys where the
  // focus is not in the answer (there, campo.js copies it).
  document.addEventListener('copy', (e) => {
    if (document.activeElement === campo || !terminale.hasSelection()) return;
    e.preventDefault();
    e.clipboardData.setData('text/plain', terminale.getSelection());
  });

  // Text dragged onto the terminal is typed where the answer is.
  contenitore.addEventListener('dragover', (e) => e.preventDefault());
  contenitore.addEventListener('drop', (e) => campoLinea.lasciato(e));

  terminale.onCursorMove(posizionaCampo);
  terminale.onWriteParsed(posizionaCampo);
  campo.addEventListener('focus', tieniInVista);
  window.addEventListener('resize', adattaCaratteri);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', tieniInVista);

  risposte.addEventListener('change', () => {
    const file = risposte.files[0];
    risposte.value = ''; // the same file chosen again is a new run
    if (file) avvia(file);
    allaRisposta();
  });
  risposte.addEventListener('cancel', allaRisposta);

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
    allaRisposta();
  });

  ricomincia.addEventListener('click', () => {
    avvia(null);
    allaRisposta();
  });

  adattaCaratteri();
  avvia(null);
  allaRisposta();
})();
