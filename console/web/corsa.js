// The program's runs: each a fresh instance of the program, compiled once
// when the page opens, from the keyboard or from an answers file, from its
// start to its end or until another run takes its place.
//
// The run, one object, is what the program's instance knows as Module.voci.
// What the program calls (console/web/sistema.cpp, console/web/console.cpp):
//   daTastiera         true from the keyboard, false from an answers file
//   leggi(quanti)      a Promise of the next bytes of input, at most quanti:
//                      a Uint8Array, empty at the end of the input; null if
//                      the answers file could not be read
//   scrivi(byte)       what the program wrote (copied before it returns)
//   tasto()            a Promise: the pause, over at one key
//   errore(riga)       the program's line for a failed read; it then exits 1
//   interrotta         true once Ctrl+C has ended the run: the program ends
//                      where it waits, as at a terminal (sistema.cpp)
// What the page keeps in it:
//   uscita             what the run wrote (uscita.js), as written to a file
//   linea              the line discipline (linea.js), from the keyboard only
//   tabella            the run's picture (tabella.js), which the program's
//                      instance knows as Module.tabella (tabella.cpp calls
//                      cambiato() and passo()); ferma(perche) keeps it as
//                      it is when main returns or the run is ended
//   chiusa             the run ended or was given up: nothing more is taken
//   chiudi()           ends it, or gives it up
//   finita(codice, motivo)  the program ended: with exit, an abort or errore
//   fine(codice)       writes the run's last lines, and gives the status line
//
//   creaCorse({ wasm, terminale, larghezza, parlato, tabella, campo,
//               segnala, finita }) -> { avvia(file, aPassi), corrente(),
//               passoDaFile(obiettivo) }
//   wasm is the program compiled; terminale the terminal (terminale.js),
//   larghezza its measure of a letter; parlato what the screen reader is
//   told (parlato.js); tabella the picture (tabella.js); campo the answer
//   field (campo.js);
//   segnala(testo) the status line; finita() is told when a run has ended.
//   avvia(file, aPassi) starts a run from the keyboard (file null) or from
//   an answers file, stepped through from read aPassi (1 the first) if not
//   0; passoDaFile(obiettivo) runs the last answers file again, stepped
//   through from that read.
'use strict';

function creaCorse({ wasm, terminale, larghezza, parlato, tabella, campo, segnala, finita }) {
  // Shown in the terminal, in a file run, before the rest goes only to the
  // saved output: enough for the first screens.
  const MOSTRATI_MAX = 64 * 1024;

  let corsa = null; // the run going on, or the last one
  let ultimoFile = null;

  function avvia(file, aPassi = 0) {
    if (corsa) {
      corsa.chiudi();
      corsa.tabella.fine();
    }
    const c = file ? corsaDaFile(file) : corsaDaTastiera();
    c.tabella = tabella.corsa(c, aPassi);
    if (file) ultimoFile = file;
    corsa = c;
    campo.svuota();
    campo.sgombera();
    parlato.ricomincia();
    // Every status line of a run going on starts the same way.
    const inEsecuzione = 'Il programma \u00e8 in esecuzione e ';
    segnala(inEsecuzione + (aPassi ? 'legge ' + file.name + ' una lettura alla volta: premi \u00abAvanti\u00bb per la ' +
                                     'successiva, \u00abIndietro\u00bb per la precedente.'
                            : file ? 'legge le risposte dal file ' + file.name + '.'
                            : 'aspetta le tue risposte.'));
    esegui(c);
  }

  // One run of the program in a fresh instance: main, awaited through every
  // read and pause, then exit with its status, which writes what the
  // streams hold and calls onExit.
  async function esegui(c) {
    let uscita = false;
    const opzioni = {
      wasmBinary: wasm,
      voci: c,
      tabella: c.tabella,
      onExit: (codice) => {
        uscita = true;
        c.finita(codice);
      },
      onAbort: (motivo) => c.finita(-1, String(motivo)),
    };
    try {
      const modulo = await creaVoci(opzioni);
      c.tabella.avvia(modulo);
      const codice = await modulo.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
      // main's frame is gone: the picture keeps the table as main left it,
      // before exit's work uses that memory again.
      c.tabella.ferma('main');
      modulo._exit(codice);
    } catch (errore) {
      if (!(errore && errore.name === 'ExitStatus')) c.finita(-1, String(errore));
      // An exit inside a wait (Ctrl+C, a failed read) leaves while the runtime
      // is kept alive for that wait, and emscripten calls no onExit then: the
      // instance has ended all the same, and its onExit says so.
      else if (!uscita) opzioni.onExit(errore.status);
    } finally {
      c.tabella.fine();
    }
  }

  function corsaComune(daTastiera) {
    return {
      daTastiera,
      uscita: creaUscita(),
      chiusa: false,
      finitaGia: false,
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
        finita();
      },
    };
  }

  function corsaDaTastiera() {
    const c = corsaComune(true);
    const linea = creaLinea({
      eco: (testo) => terminale.write(testo),
      interrompi() {
        // The program ends where it waits (sistema.cpp reads this), and the
        // picture stays as it is now.
        c.interrotta = true;
        c.tabella.ferma('interrotta');
        c.chiudi();
        terminale.write('[Programma interrotto con Ctrl+C: premi un tasto per ricominciare.]\r\n');
        segnala('Programma interrotto con Ctrl+C: premi un tasto o \u00abRicomincia\u00bb per riavviarlo.');
        finita();
      },
      misura: larghezza,
      cambiata: () => campo.riallinea(),
    });
    c.linea = linea;
    // What the program writes is read once, for the echo's column, what the
    // screen reader is told and the output saved.
    const lettore = creaLettore([linea.scritto, parlato.scritto, comeInFile(c.uscita)]);
    // The program waits: what it wrote since it last waited is said.
    function attende() {
      parlato.di();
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
      lettore.leggi(byte);
      terminale.write(byte.slice());
    };
    c.chiudi = () => {
      c.chiusa = true;
      linea.chiudi();
      campo.svuota();
    };
    c.fine = (codice) => {
      lettore.fine();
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
    const risposte = creaRisposte(file);
    let mostrati = 0;
    terminale.reset();
    c.leggi = (quanti) => risposte.leggi(quanti);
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
      risposte.chiudi();
    };
    c.fine = (codice) => {
      const finita = 'Fine delle risposte: programma terminato (codice di uscita ' + codice + ').';
      const scritti = 'scritto ' + c.uscita.totale + ' byte: con \u00abSalva l\'output\u00bb li salvi in uscita.txt.';
      const ancora = 'Premi un tasto o \u00abRicomincia\u00bb per ricominciare scrivendo tu le risposte.';
      // Each line within the terminal's 80 columns; the status line says it whole.
      const righe = [finita, 'Ha ' + scritti, ancora];
      terminale.write('\r\n' + righe.map((riga) => '[' + riga + ']\r\n').join(''));
      return [finita, 'Il programma ha ' + scritti, ancora].join(' ');
    };
    return c;
  }

  return {
    avvia,
    corrente: () => corsa,
    passoDaFile(obiettivo) {
      if (ultimoFile) avvia(ultimoFile, obiettivo);
    },
  };
}
