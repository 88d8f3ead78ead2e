// The picture of main's table: righe rows of larghezza cells, one per byte,
// read from the program's memory at the table's address, never modelled.
//
// Where the table is, the program says itself. The build read voci.cpp's
// debug information (cmake/web_tabella.js): the table's shape, and where voci
// lies in main's frame, which begins the frame's size below the stack pointer
// at main's start. The program's calls that lend the table, and each read of
// one word into a row, reach this script on their way in and out
// (console/web/tabella.cpp), which notes the last of each where this script
// reads it: what carica and visualizza receive, and each row's address as
// carica passes it on, shown beside the sum the lesson explains.
//
// In a run from the keyboard the picture follows each call, told of it at
// once; in a run from an answers file it shows the table as it stands at the
// end, and "Avanti" runs the file again one word at a time. A hidden picture
// is told of nothing.
'use strict';

function creaTabella(sezione, passoDaFile, usato) {
  const forma = JSON.parse(document.getElementById('voci-tabella').textContent);
  const { righe, larghezza } = forma;
  const CHIAVE = 'voci.tabella';
  const decodifica = new TextDecoder('utf-8', { fatal: true });

  const NOTE = {
    azzerata: 'Le righe mai riempite sono tutte a zero: le ha azzerate "= {}" all\'inizio del main.',
    avanzi: 'Dopo il NUL restano i byte di una parola più lunga, scritta prima: la riga non viene ' +
            'cancellata, ma visualizza si ferma al NUL.',
    nonToccate: 'Questo giro ha un conteggio più piccolo: le righe che seguono tengono le parole di prima, ' +
                'e carica e visualizza non le toccano.',
    piena: `Riga piena: ${larghezza - 1} byte e il NUL. Di una parola più lunga restano solo le lettere ` +
           'intere che ci stanno: il resto viene scartato.',
  };

  function elemento(nome, attributi = {}, ...figli) {
    const e = document.createElement(nome);
    for (const [chiave, valore] of Object.entries(attributi)) {
      if (chiave === 'classe') e.className = valore;
      else e.setAttribute(chiave, valore);
    }
    for (const figlio of figli) e.append(figlio);
    return e;
  }
  // Read by a screen reader, not shown.
  const perLettore = (testo) => elemento('span', { classe: 'solo-lettore' }, testo);
  // Shown, not read: the screen reader reads a word instead.
  const soloVista = (testo) => elemento('span', { 'aria-hidden': 'true' }, testo);

  const titolo = elemento('h2', { id: 'tabella-titolo' }, `La tabella voci del main, byte per byte`);
  const mostra = elemento('button', { type: 'button', id: 'tabella-mostra', 'aria-controls': 'tabella-corpo' });
  const esadecimale = elemento('input', { type: 'checkbox', id: 'tabella-esa' });
  const avanti = elemento('button', { type: 'button', id: 'tabella-avanti', disabled: '',
                                      title: 'Rilegge il file di risposte una parola alla volta' }, 'Avanti');
  const comandi = elemento('div', { classe: 'tabella-comandi' }, mostra,
                           elemento('label', {}, esadecimale, ' Tutto in esadecimale'), avanti);
  const puntatore = elemento('div', { id: 'tabella-puntatore' });
  const testa = elemento('tr', {}, elemento('th', { scope: 'col' }, perLettore('riga'), soloVista('riga \\ byte')));
  for (let j = 0; j < larghezza; ++j) testa.append(elemento('th', { scope: 'col' }, perLettore('byte '), String(j)));
  const corpoTabella = elemento('tbody');
  const tabella = elemento('table', { id: 'tabella-byte' },
                           elemento('caption', { classe: 'solo-lettore' },
                                    `voci: ${righe} righe di ${larghezza} byte, in ordine di memoria`),
                           elemento('thead', {}, testa), corpoTabella);
  const nota = elemento('div', { id: 'tabella-nota', role: 'status' });
  // Wider than a phone's screen, the table scrolls in a box of its own, which
  // the keyboard can reach and scroll too.
  const scorre = elemento('div', { id: 'tabella-scorre', tabindex: '0', role: 'region',
                                   'aria-label': 'I byte della tabella' }, tabella);
  const corpo = elemento('div', { id: 'tabella-corpo' }, puntatore, scorre, nota);
  sezione.setAttribute('aria-labelledby', 'tabella-titolo');
  sezione.replaceChildren(titolo, comandi, corpo);

  // The choice to hide the picture, kept where the browser allows (a page
  // opened from a file may have no storage, or refuse it).
  let visibile = true;
  try {
    visibile = window.localStorage.getItem(CHIAVE) !== 'nascosta';
  } catch (e) {
    // no storage: shown
  }
  function mostraVisibile() {
    corpo.hidden = !visibile;
    mostra.textContent = visibile ? 'Nascondi la tabella' : 'Mostra la tabella';
    mostra.setAttribute('aria-expanded', String(visibile));
    sezione.dataset.visibile = String(visibile);
  }
  mostraVisibile();

  let corrente = null; // the picture of the run going on, or of the last one

  mostra.addEventListener('click', () => {
    visibile = !visibile;
    try {
      window.localStorage.setItem(CHIAVE, visibile ? 'mostrata' : 'nascosta');
    } catch (e) {
      // not kept: this page still does as asked
    }
    mostraVisibile();
    if (corrente) {
      corrente.segui();
      corrente.disegna();
    }
    usato();
  });
  esadecimale.addEventListener('change', () => {
    if (corrente) corrente.disegna();
    usato();
  });
  avanti.addEventListener('click', () => {
    if (corrente && corrente.avanza()) return;
    passoDaFile();
  });

  const esa = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');
  const stampabile = (byte) => byte >= 0x21 && byte <= 0x7e;

  // Bytes i..fine that make one UTF-8 letter of several bytes, or 0.
  function lunghezzaLettera(byte, i, fine) {
    const primo = byte[i];
    const n = primo >= 0xc2 && primo <= 0xdf ? 2 : primo >= 0xe0 && primo <= 0xef ? 3
      : primo >= 0xf0 && primo <= 0xf4 ? 4 : 0;
    if (n === 0 || i + n > fine) return 0;
    try {
      decodifica.decode(byte.subarray(i, i + n));
      return n;
    } catch (e) {
      return 0;
    }
  }

  // One row's cells: the word up to its NUL, the NUL, and after it zeros or
  // left-overs of an earlier, longer word. Letters of several bytes share a
  // cell as wide as their bytes.
  function celleRiga(byte, tuttoEsa) {
    const celle = [];
    const nul = byte.indexOf(0);
    const fineParola = nul < 0 ? byte.length : nul;
    for (let i = 0; i < byte.length;) {
      const dopo = i > fineParola;
      const classi = [];
      if (i === nul) {
        classi.push('fine');
      } else if (dopo && byte[i] === 0) {
        classi.push('zero');
      } else if (dopo) {
        classi.push('avanzo');
      }
      const n = tuttoEsa || byte[i] === 0 ? 0 : lunghezzaLettera(byte, i, dopo ? byte.length : fineParola);
      const cella = elemento('td', { classe: classi.join(' ') });
      if (classi.includes('avanzo')) cella.append(perLettore('avanzo '));
      if (n > 1) {
        cella.colSpan = n;
        cella.classList.add('lettera');
        cella.title = [...byte.subarray(i, i + n)].map(esa).join(' ');
        cella.append(decodifica.decode(byte.subarray(i, i + n)));
        i += n;
      } else {
        const b = byte[i];
        if (tuttoEsa) cella.append(esa(b));
        else if (b === 0) cella.append(soloVista('\\0'));
        else if (stampabile(b)) cella.append(String.fromCharCode(b));
        else cella.append(soloVista(esa(b)), perLettore(`byte ${esa(b)}`));
        if (b === 0) cella.append(perLettore(i === nul ? 'fine della parola' : 'zero'));
        ++i;
      }
      celle.push(cella);
    }
    return celle;
  }

  // Addresses in decimal, so that the sum of the lesson reads as a sum.
  const indirizzo = (numero) => String(numero);

  // One run's picture. corsa is the page's run (pagina.js); aPassi, a run
  // from a file that stops after each word.
  function perCorsa(corsa, aPassi) {
    const t = {
      modulo: null,
      daMain: null, // main's voci, by its place in main's frame
      ultimo: 0, // where the program notes its last calls
      ultimoPrestito: null, // the last lending: { chi, voci, numero, finito }
      ultimaRiga: null, // the last row handed to the read: { indirizzo, dimensione, letta }
      numeroCarica: null, // the count of the last carica that returned
      creata: false, // main has made its table: a screen has been cleared
      schermi: 0, // screens seen when the picture was last drawn
      viste: new Set(), // notes already shown in this run
      note: [], // the notes shown: those first seen since the last screen that brought any
      nuovoSchermo: false,
      attesa: null, // a step waiting for "Avanti"
      finita: false,
    };
    const dalVivo = corsa.daTastiera || aPassi; // drawn at every call, or only at the end

    t.avvia = (modulo) => {
      t.modulo = modulo;
      t.ultimo = modulo._voci_tabella_ultimo();
      // The stack pointer as main starts: the page calls main next.
      t.daMain = modulo.stackSave() - forma.main.cornice + forma.main.voci;
      t.segui();
    };
    t.segui = () => {
      if (t.modulo && !t.finita) t.modulo._voci_tabella_segui(visibile && dalVivo ? 1 : 0, aPassi ? 1 : 0);
    };

    // The program's notes of its last calls (console/web/tabella.cpp).
    function leggiUltimo() {
      const u = new Int32Array(t.modulo.HEAP32.buffer, t.ultimo, 10);
      const [voci, numero, chi, finito, riga, dimensione, letta, numeroCarica, caricaFinita, schermi] = u;
      t.ultimoPrestito = chi ? { chi: chi === 1 ? 'carica' : 'visualizza', voci, numero, finito: finito !== 0 } : null;
      t.ultimaRiga = riga ? { indirizzo: riga, dimensione, letta: letta !== 0 } : null;
      t.numeroCarica = caricaFinita ? numeroCarica : null;
      // Before main has made its table, its place holds what the start-up
      // code left there: the picture waits for the first screen.
      if (schermi > 0) t.creata = true;
      if (schermi !== t.schermi) {
        t.schermi = schermi;
        t.nuovoSchermo = true;
      }
    }

    // Told at once by the program, in a run the picture follows as it goes.
    t.cambiato = () => t.disegna();
    t.passo = () => {
      if (t.finita) return Promise.resolve();
      t.disegna();
      avanti.disabled = false;
      return new Promise((riprendi) => {
        t.attesa = riprendi;
      });
    };
    t.avanza = () => {
      if (!t.attesa) return false;
      const riprendi = t.attesa;
      t.attesa = null;
      riprendi();
      return true;
    };
    // The run has ended, or was given up: a step waiting goes on, so that
    // the program can end.
    t.fine = () => {
      if (t.finita) return;
      t.finita = true;
      t.avanza();
      t.disegna();
    };

    function base() {
      return t.daMain !== null ? t.daMain : t.ultimoPrestito ? t.ultimoPrestito.voci : null;
    }

    let nuove = [];
    function mostraNota(chiave) {
      if (t.viste.has(chiave)) return;
      t.viste.add(chiave);
      nuove.push(NOTE[chiave]);
    }

    function rigaPuntatore(...parti) {
      const p = elemento('p');
      p.append(...parti);
      return p;
    }

    t.disegna = () => {
      if (corrente !== t || !visibile) return;
      if (t.modulo) leggiUltimo();
      const b = base();
      const memoria = t.modulo && t.modulo.HEAPU8;
      if (b === null || !memoria || !t.creata) {
        puntatore.replaceChildren(rigaPuntatore('La tabella compare quando il main la crea.'));
        corpoTabella.replaceChildren();
        return;
      }
      if (!dalVivo && !t.finita) {
        puntatore.replaceChildren(rigaPuntatore('Il programma legge il file: la tabella si vede com\'è alla fine. ' +
                                                '«Avanti» lo rilegge una parola alla volta.'));
        corpoTabella.replaceChildren();
        return;
      }
      const tuttoEsa = esadecimale.checked;
      nuove = [];
      const byte = memoria.subarray(b, b + righe * larghezza);

      // The row being written: the last row handed to the read, while the read waits.
      const r = t.ultimaRiga;
      const inScrittura = r && !r.letta && !t.finita ? Math.round((r.indirizzo - b) / larghezza) : -1;
      const ultima = r ? (r.indirizzo - b) / larghezza : -1;

      const file = [];
      let azzerate = 0;
      for (let i = 0; i < righe; ++i) {
        const riga = byte.subarray(i * larghezza, (i + 1) * larghezza);
        const tutteZero = riga.every((x) => x === 0);
        const nonToccata = t.numeroCarica !== null && i >= t.numeroCarica && !tutteZero;
        const classi = [];
        const intestazione = elemento('th', { scope: 'row' }, `riga ${i + 1}`);
        if (i === inScrittura) {
          classi.push('in-scrittura');
          intestazione.append(perLettore(', in scrittura'));
        }
        if (nonToccata) {
          classi.push('non-toccata');
          intestazione.append(perLettore(', non toccata da questo giro'));
          mostraNota('nonToccate');
        }
        if (tutteZero) {
          classi.push('azzerata');
          ++azzerate;
        }
        const nul = riga.indexOf(0);
        if (nul >= 0 && riga.subarray(nul).some((x) => x !== 0)) mostraNota('avanzi');
        if (nul === larghezza - 1) mostraNota('piena');
        const tr = elemento('tr', { classe: classi.join(' ') }, intestazione, ...celleRiga(riga, tuttoEsa));
        if (i === inScrittura) tr.setAttribute('aria-current', 'true');
        file.push(tr);
      }
      if (azzerate > 0) mostraNota('azzerata');
      corpoTabella.replaceChildren(...file);

      const righePuntatore = [];
      const p = t.ultimoPrestito;
      const dalMain = t.daMain !== null ? `voci nel main: ${indirizzo(t.daMain)}` : '';
      if (p) {
        const stessa = t.daMain === null || p.voci === t.daMain;
        righePuntatore.push(rigaPuntatore(
          dalMain ? dalMain + ' · ' : '',
          `${p.chi}(voci, ${p.numero}) ${p.finito ? 'ha ricevuto' : 'riceve'} voci = ${indirizzo(p.voci)}`,
          stessa ? ': la tabella del main, non una copia.' : ': un indirizzo diverso!'));
      } else if (dalMain) {
        righePuntatore.push(rigaPuntatore(dalMain + ' (dalle informazioni di debug): carica non l\'ha ancora ricevuta.'));
      }
      if (r && Number.isInteger(ultima) && ultima >= 0 && ultima < righe) {
        const voce = b + ultima * larghezza;
        righePuntatore.push(rigaPuntatore(
          `riga ${ultima + 1} ${r.letta ? 'scritta' : 'in scrittura'}: voci[${ultima}] = ${indirizzo(b)} + ` +
          `${ultima} × ${larghezza} = ${indirizzo(voce)} · leggi_parola ${r.letta ? 'ha ricevuto' : 'riceve'} ` +
          `${indirizzo(r.indirizzo)}, ${r.dimensione} byte`));
      }
      puntatore.replaceChildren(...righePuntatore);
      if (nuove.length) {
        t.note = t.nuovoSchermo ? nuove : t.note.concat(nuove);
        t.nuovoSchermo = false;
        nota.replaceChildren(...t.note.map((testo) => elemento('p', {}, testo)));
      }
    };

    return t;
  }

  return {
    // A new run: its picture replaces the last one's.
    corsa(corsa, aPassi = false) {
      if (corrente) corrente.fine();
      const t = perCorsa(corsa, aPassi);
      corrente = t;
      // Not over a dialogue at the keyboard, which it would end.
      avanti.disabled = corsa.daTastiera;
      return t;
    },
  };
}
