// The picture of main's table: righe rows of larghezza cells, one per byte,
// read from the program's memory at the table's address, never modelled.
//
// Where the table is, the program says itself. The build read voci.cpp's
// debug information (cmake/web_tabella.js): the table's shape, where voci
// lies in main's frame, carica's parameter, and the lines of the statements
// the program waits in. The program's calls that lend the table, each read,
// and each pause reach this script on their way in and out
// (console/web/tabella.cpp), which notes the last of each where this script
// reads it, and for each row what the read that last wrote it did.
//
// Everything drawn is worked out again at each drawing from the memory and
// those notes as they are then. When main returns, or the run is ended by
// Ctrl+C, the picture keeps the bytes and notes of that moment: main's frame,
// and the table in it, no longer exist.
'use strict';

// sezione: the page's element for the picture; azioni: { passo(obiettivo),
// the page starts the last answers file again, to stop at that read (1 the
// first); usato(), after a control the keys go back to the answer }.
function creaTabella(sezione, azioni) {
  const forma = JSON.parse(document.getElementById('voci-tabella').textContent);
  const { righe, larghezza } = forma;
  const CHIAVE = 'voci.tabella';
  // How long the hide button's new state goes alone before the picture goes
  // or comes (see its click).
  const DOPO_LO_STATO_MS = 200;
  const decodifica = new TextDecoder('utf-8', { fatal: true });
  const NOMI_ATTESA = ['', 'conteggio', 'parola', 'pausa', 'risposta', 'chiusura'];
  const CAMPO = Object.fromEntries(forma.ultimo.map((nome, i) => [nome, i]));
  const PAROLE = forma.ultimo.length + forma.perRiga.length * righe;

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

  const titolo = elemento('h2', { id: 'tabella-titolo' }, 'La tabella voci del main, byte per byte');
  const mostra = elemento('button', { type: 'button', id: 'tabella-mostra', 'aria-controls': 'tabella-corpo' });
  const esadecimale = elemento('input', { type: 'checkbox', id: 'tabella-esa' });
  const passi = creaPassi(azioni.passo);
  const comandi = elemento('div', { classe: 'tabella-comandi' }, mostra,
                           elemento('label', {}, esadecimale, ' Mostra i byte in esadecimale'), ...passi.comandi);
  const puntatore = elemento('div', { id: 'tabella-puntatore' });
  // The table as a screen reader's table: one header row, a header cell for
  // each row, every byte a cell of its own (a letter of several bytes spans
  // them), in every engine; role attributes say so where an engine's own
  // reading of the layout falls short. Every row and cell is in the page, so
  // their places are the table's own: no aria-rowindex or aria-colindex,
  // which Orca 43 takes, both at once, as a cell with no place, and then
  // stops before it says the cell's row and column.
  const testa = elemento('tr', { role: 'row' },
                         elemento('th', { scope: 'col', role: 'columnheader' }, perLettore('riga'),
                                  soloVista('riga \\ byte')));
  for (let j = 0; j < larghezza; ++j) {
    // Its words in the header's text, not in aria-label, which Orca in
    // Chromium does not say of a column header.
    testa.append(elemento('th', { scope: 'col', role: 'columnheader', id: `tabella-byte-${j}` },
                          perLettore(`byte ${j}`), soloVista(String(j))));
  }
  const corpoTabella = elemento('tbody', { role: 'rowgroup' });
  const tabella = elemento('table', { id: 'tabella-byte', role: 'table' },
                           elemento('caption', { classe: 'solo-lettore' },
                                    `voci: ${righe} righe di ${larghezza} byte, in ordine di memoria`),
                           elemento('thead', { role: 'rowgroup' }, testa), corpoTabella);
  const chiave = elemento('ul', { id: 'tabella-chiave', 'aria-label': 'Che cosa dicono i colori' },
                          ...[['lettera', 'A', 'i byte della parola'],
                              ['fine', '\\0', 'il NUL che chiude la parola'],
                              ['nul-digitato', '00', 'un NUL dentro la parola scritta'],
                              ['tagliato', 'C3', 'scritto da questa lettura, poi lasciato dopo il NUL'],
                              ['avanzo', 'e', 'avanzo di una parola più lunga, scritta prima'],
                              ['zero', '\\0', 'zero, da «= {}»']].map(([classe, esempio, testo]) =>
                            elemento('li', {}, elemento('span', { classe: `campione ${classe}`, 'aria-hidden': 'true' },
                                                        esempio), ' ' + testo)),
                          elemento('li', {}, elemento('span', { classe: 'campione riga-in-scrittura', 'aria-hidden': 'true' },
                                                      'riga'), ' la riga che leggi_parola sta scrivendo'),
                          elemento('li', {}, elemento('span', { classe: 'campione riga-non-toccata', 'aria-hidden': 'true' },
                                                      'riga'), ' una riga che questo giro non ha toccato'));
  // Not a live region: a note said as it comes would cut into the dialogue,
  // which a screen reader hears first; the notes are read in the picture.
  const nota = elemento('div', { id: 'tabella-nota' });
  // Wider than a phone's screen, the table scrolls in a box of its own, which
  // the keyboard can reach and scroll too; a sign says so while it can.
  const scorre = elemento('div', { id: 'tabella-scorre', tabindex: '0', role: 'region',
                                   'aria-label': 'I byte della tabella' }, tabella);
  const segnoScorre = elemento('p', { id: 'tabella-scorre-segno', hidden: '' },
                               'La tabella scorre di lato: trascinala per vedere tutti i 30 byte →');
  // On a narrow screen with its keyboard up the table is out of view: a strip
  // at the foot of what is still seen repeats the row being written and the
  // row before it (a copy for the eyes; a screen reader has the table).
  const righeStriscia = elemento('tbody');
  const striscia = elemento('div', { id: 'tabella-striscia', 'aria-hidden': 'true', hidden: '' },
                            elemento('table', {}, righeStriscia));
  const sorgente = creaSorgente(forma);
  const corpo = elemento('div', { id: 'tabella-corpo' }, segnoScorre, scorre, puntatore, nota, chiave, sorgente.elemento,
                        striscia);
  // The strip sits at the foot of the visual viewport, over the keyboard's top.
  function posizionaStriscia() {
    const vista = window.visualViewport;
    if (striscia.hidden || !vista) return;
    striscia.style.top = vista.pageTop + vista.height - striscia.offsetHeight + 'px';
    striscia.style.left = vista.pageLeft + 'px';
    striscia.style.width = vista.width + 'px';
  }
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', posizionaStriscia);
    window.visualViewport.addEventListener('scroll', posizionaStriscia);
    // The page scrolled (to keep the cursor's row in view) moves the visual
    // viewport's place on the page, with no scroll of its own.
    window.addEventListener('scroll', posizionaStriscia);
  }
  sezione.setAttribute('aria-labelledby', 'tabella-titolo');
  sezione.replaceChildren(titolo, comandi, corpo);
  function segnaScorre() {
    segnoScorre.hidden = scorre.scrollWidth <= scorre.clientWidth + 1;
  }
  window.addEventListener('resize', segnaScorre);

  // The choice to hide the picture, kept where the browser allows (a page
  // opened from a file may have no storage, or refuse it).
  let visibile = true;
  try {
    visibile = window.localStorage.getItem(CHIAVE) !== 'nascosta';
  } catch (e) {
    // no storage: shown
  }
  function statoDelPulsante() {
    mostra.textContent = visibile ? 'Nascondi la tabella' : 'Mostra la tabella';
    mostra.setAttribute('aria-expanded', String(visibile));
  }
  statoDelPulsante();
  corpo.hidden = !visibile;

  let corrente = null; // the picture of the run going on, or of the last one

  mostra.addEventListener('click', () => {
    visibile = !visibile;
    try {
      window.localStorage.setItem(CHIAVE, visibile ? 'mostrata' : 'nascosta');
    } catch (e) {
      // not kept: this page still does as asked
    }
    // The button says its new state first; the picture goes or comes a
    // moment later, so that a screen reader hears the state before the
    // page's many changes (in WebKitGTK, Orca took those first, and by the
    // time it came to the state could no longer tell whose it was).
    statoDelPulsante();
    const ora = visibile;
    setTimeout(() => {
      if (ora !== visibile) return;
      corpo.hidden = !visibile;
      if (corrente) {
        corrente.segui();
        corrente.disegna();
      }
    }, DOPO_LO_STATO_MS);
    azioni.usato();
  });
  esadecimale.addEventListener('change', () => {
    if (corrente) corrente.disegna();
    azioni.usato();
  });

  const esa = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');
  const stampabile = (byte) => byte >= 0x21 && byte <= 0x7e;

  // Bytes i..fine that make one UTF-8 letter of several bytes, or 0.
  function lunghezzaLettera(byte, i, fine) {
    const n = byteAnnunciati(byte[i]);
    if (n === 1 || i + n > fine) return 0;
    try {
      decodifica.decode(byte.subarray(i, i + n));
      return n;
    } catch (e) {
      return 0;
    }
  }

  // What each byte of a row is, by what the read that last wrote the row did
  // (scritta: { scritti, nul }), or, for a row no read wrote, zeros.
  function tipiRiga(byte, scritta) {
    const tipi = [];
    for (let j = 0; j < byte.length; ++j) {
      if (!scritta) tipi.push(byte[j] === 0 ? 'zero' : 'avanzo');
      else if (j < scritta.nul) tipi.push(byte[j] === 0 ? 'nul-digitato' : 'lettera');
      else if (j === scritta.nul) tipi.push('fine');
      else if (j < scritta.scritti) tipi.push('tagliato');
      else tipi.push(byte[j] === 0 ? 'zero' : 'avanzo');
    }
    return tipi;
  }

  const PER_LETTORE = { 'nul-digitato': 'NUL dentro la parola', tagliato: 'scritto e lasciato dopo il NUL',
                        avanzo: 'avanzo', fine: 'fine della parola', zero: 'zero' };

  // One row's cells. Letters of several bytes of the same kind share a cell
  // as wide as their bytes.
  function celleRiga(byte, tipi, tuttoEsa, riga) {
    const celle = [];
    for (let i = 0; i < byte.length;) {
      const tipo = tipi[i];
      let n = 0;
      if (!tuttoEsa && byte[i] !== 0) {
        let fine = i;
        while (fine < byte.length && tipi[fine] === tipo) ++fine;
        n = lunghezzaLettera(byte, i, fine);
      }
      const cella = elemento('td', { classe: tipo, role: 'cell' });
      const b = byte[i];
      if (n > 1) {
        cella.colSpan = n;
        cella.title = [...byte.subarray(i, i + n)].map(esa).join(' ');
        cella.append(decodifica.decode(byte.subarray(i, i + n)));
      } else if (tuttoEsa) {
        cella.append(esa(b));
      } else if (b === 0) {
        cella.append(soloVista('\\0'));
      } else if (stampabile(b)) {
        cella.append(String.fromCharCode(b));
      } else {
        cella.append(soloVista(esa(b)), perLettore(`byte ${esa(b)}`));
      }
      if (tipo !== 'lettera') cella.append(perLettore(' ' + PER_LETTORE[tipo]));
      // Said with each cell: its row and its first byte ("riga 2 byte 3"),
      // which Orca says of a cell only as the table's row and column.
      cella.setAttribute('aria-describedby', `tabella-riga-${riga} tabella-byte-${i}`);
      celle.push(cella);
      i += Math.max(n, 1);
    }
    return celle;
  }

  // A char as main holds it, with its code: a byte of no printable letter by
  // its hex.
  const carattere = (c) => `${stampabile(c) ? `'${String.fromCharCode(c)}'` : `byte ${esa(c)}`} (${c})`;

  // Addresses in decimal, so that the sum of the lesson reads as a sum.
  const indirizzo = (numero) => String(numero);

  // One run's picture. corsa is the page's run (pagina.js); obiettivo, for a
  // run from a file stepped through, the read it stops at first (0: none).
  function perCorsa(corsa, obiettivo) {
    const t = {
      modulo: null,
      daMain: null, // main's voci, by its place in main's frame
      ultimo: 0, // where the program notes its last calls
      fermo: null, // the state kept when main returned or the run was interrupted
      attesa: null, // a step waiting for "Avanti"
      finita: false,
    };
    const aPassi = obiettivo > 0;
    const dalVivo = corsa.daTastiera || aPassi; // drawn at every call, or only at the end

    t.avvia = (modulo) => {
      t.modulo = modulo;
      t.ultimo = modulo._voci_tabella_ultimo();
      // The stack pointer as main starts: the page calls main next.
      t.daMain = modulo.stackSave() - forma.main.cornice + forma.main.voci;
      t.segui();
    };
    t.segui = () => {
      if (t.modulo && !t.finita && !t.fermo) t.modulo._voci_tabella_segui(visibile && dalVivo ? 1 : 0, aPassi ? 1 : 0);
    };

    // The memory and the notes as they are now, or as they were kept.
    function stato() {
      if (t.fermo) return t.fermo;
      if (!t.modulo || !t.modulo.HEAPU8) return null;
      const u = new Int32Array(t.modulo.HEAP32.buffer, t.ultimo, PAROLE);
      return { u, byte: t.modulo.HEAPU8.subarray(t.daMain, t.daMain + righe * larghezza), perche: null,
               numero: t.modulo.HEAP32.buffer.byteLength > 0 && u[CAMPO.numero_indirizzo]
                 ? new Int32Array(t.modulo.HEAP32.buffer, u[CAMPO.numero_indirizzo], 1)[0] : null };
    }
    // Kept as they are now: main has returned (its frame is gone, and the
    // memory will be used again), or the run was ended.
    t.ferma = (perche) => {
      if (t.fermo || !t.modulo) return;
      const s = stato();
      if (!s) return;
      t.fermo = { u: Int32Array.from(s.u), byte: Uint8Array.from(s.byte), numero: s.numero, perche };
      t.modulo._voci_tabella_segui(0, 0);
      t.disegna();
    };

    // Told at once by the program, in a run the picture follows as it goes.
    t.cambiato = () => t.disegna();
    // At each read of a run stepped through: the program waits here until
    // "Avanti", once it has come to the read asked for.
    t.passo = () => {
      if (t.finita || t.fermo) return Promise.resolve();
      const s = stato();
      const numero = s.u[CAMPO.passi];
      if (numero < obiettivo) return Promise.resolve();
      t.disegna();
      passi.fermo(numero);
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
      t.ferma('fine');
      t.finita = true;
      t.avanza();
      if (aPassi && corrente === t) passi.finito();
      t.disegna();
    };

    function rigaPuntatore(...parti) {
      const p = elemento('p');
      p.append(...parti);
      return p;
    }

    // A drawing changes only what changed: a node equal to the one shown is
    // left in place, and one of the same kind is brought up to date where it
    // is, attributes and contents, rather than replaced. Each node replaced
    // is an event to every screen reader, which would otherwise hear the
    // whole table go and come back at each key, and lag behind the dialogue;
    // and a table whose rows or cells are replaced is, to WebKit's
    // accessibility, a new table: every cell a screen reader held is gone.
    function rinnova(contenitore, nuovi) {
      const vecchi = [...contenitore.childNodes];
      nuovi.forEach((nuovo, i) => {
        const vecchio = vecchi[i];
        if (!vecchio) contenitore.append(nuovo);
        else if (vecchio.isEqualNode(nuovo)) return;
        else if (vecchio.nodeType === Node.TEXT_NODE && nuovo.nodeType === Node.TEXT_NODE) vecchio.data = nuovo.data;
        else if (vecchio.nodeType === Node.ELEMENT_NODE && vecchio.nodeName === nuovo.nodeName) aggiorna(vecchio, nuovo);
        else vecchio.replaceWith(nuovo);
      });
      for (const vecchio of vecchi.slice(nuovi.length)) vecchio.remove();
    }
    function aggiorna(vecchio, nuovo) {
      for (const { name } of [...vecchio.attributes]) if (!nuovo.hasAttribute(name)) vecchio.removeAttribute(name);
      for (const { name, value } of nuovo.attributes) if (vecchio.getAttribute(name) !== value) vecchio.setAttribute(name, value);
      rinnova(vecchio, [...nuovo.childNodes]);
    }

    t.disegna = () => {
      if (corrente !== t || !visibile) return;
      const s = stato();
      const u = s && s.u;
      if (!s || u[CAMPO.schermi] === 0) {
        // Before main has made its table, its place holds what the start-up
        // code left there.
        rinnova(puntatore, [rigaPuntatore('La tabella compare quando il main la crea.')]);
        corpoTabella.replaceChildren();
        striscia.hidden = true;
        nota.replaceChildren();
        sorgente.segna(null);
        return;
      }
      if (!dalVivo && !t.fermo) {
        puntatore.replaceChildren(rigaPuntatore('Il programma legge il file: la tabella si vede com\'è alla fine. ' +
                                                '«Avanti» lo rilegge fermandosi a ogni lettura.'));
        corpoTabella.replaceChildren();
        nota.replaceChildren();
        sorgente.segna(null);
        return;
      }
      const tuttoEsa = esadecimale.checked;
      const byte = s.byte;
      const giro = u[CAMPO.giro];
      const inGiro = u[CAMPO.in_giro] !== 0;
      const chi = u[CAMPO.chi];
      const numeroGiro = chi ? u[CAMPO.numero] : 0;
      const caricaFinita = u[CAMPO.carica_finita] !== 0;
      const attesa = t.fermo && t.fermo.perche === 'main' ? 0 : u[CAMPO.attesa];
      const voci = chi ? u[CAMPO.voci] >>> 0 : null;
      const rigaLetta = u[CAMPO.riga] >>> 0;
      const letta = u[CAMPO.letta] !== 0;
      const indice = rigaLetta && voci !== null ? (rigaLetta - voci) / larghezza : -1;
      const inScrittura = attesa === 2 && !letta && Number.isInteger(indice) ? indice : -1;
      const rigaDi = (i) => {
        const base = forma.ultimo.length + i * forma.perRiga.length;
        const r = { giro: u[base], scritti: u[base + 1], nul: u[base + 2], parola: u[base + 3] };
        return r.giro > 0 ? r : null;
      };

      const note = new Set();
      const file = [];
      for (let i = 0; i < righe; ++i) {
        const riga = byte.subarray(i * larghezza, (i + 1) * larghezza);
        const scritta = rigaDi(i);
        const tipi = tipiRiga(riga, scritta);
        const classi = [];
        const intestazione = elemento('th', { scope: 'row', role: 'rowheader', id: `tabella-riga-${i}` }, `riga ${i + 1}`);
        if (i === inScrittura) {
          classi.push('in-scrittura');
          intestazione.append(perLettore(', in scrittura'));
        }
        const tocca = i < numeroGiro && !caricaFinita; // carica will come to it
        if (inGiro && (!scritta || scritta.giro !== giro) && !tocca && riga.some((x) => x !== 0)) {
          classi.push('non-toccata');
          intestazione.append(perLettore(', non toccata da questo giro'));
          note.add(i < numeroGiro ? 'nonLette' : 'nonToccate');
        }
        if (!scritta) note.add('zeri');
        if (tipi.includes('avanzo')) note.add('avanzi');
        if (tipi.includes('tagliato')) note.add('tagliati');
        if (tipi.includes('nul-digitato')) note.add('nulDigitato');
        if (scritta && scritta.parola > scritta.scritti) note.add('piena');
        const tr = elemento('tr', { classe: classi.join(' '), role: 'row' },
                            intestazione, ...celleRiga(riga, tipi, tuttoEsa, i));
        if (i === inScrittura) tr.setAttribute('aria-current', 'true');
        file.push(tr);
      }
      // Copied before the drawing, which may move the new rows' nodes into
      // the rows shown.
      const copie = (inScrittura >= 0 ? file.slice(Math.max(0, inScrittura - 1), inScrittura + 1) : [])
        .map((tr) => tr.cloneNode(true));
      rinnova(corpoTabella, file);
      segnaScorre();
      for (const copia of copie) for (const e of copia.querySelectorAll('[id]')) e.removeAttribute('id');
      rinnova(righeStriscia, copie);
      striscia.hidden = inScrittura < 0 || t.fermo !== null;
      posizionaStriscia();

      const NOTE = {
        zeri: 'Le righe mai riempite contengono solo zeri: le ha azzerate «= {}» all\'inizio del main.',
        avanzi: 'Dopo il NUL restano byte di una parola più lunga, scritta prima (in arancione, barrati): ' +
                'carica non cancella la riga, e visualizza si ferma al NUL.',
        tagliati: 'In viola: byte che leggi_parola ha scritto e poi lasciato dopo il NUL, perché il carattere ' +
                  'a cui appartengono non ci stava intero.',
        nulDigitato: 'In rosso: un byte NUL dentro la parola letta. visualizza si ferma al primo NUL.',
        piena: `Riga piena: ${larghezza - 1} byte e il NUL. Di una parola più lunga restano solo i caratteri ` +
               'interi che ci stanno: il resto viene scartato.',
        nonToccate: 'In questo giro le voci sono meno di prima: le righe seguenti (in grigio) conservano le parole ' +
                    'di prima, e né carica né visualizza le toccano.',
        nonLette: 'L\'input è finito prima delle parole: le righe in grigio conservano le parole di prima.',
      };
      const testi = [...note].map((n) => NOTE[n]);
      if (t.fermo && t.fermo.perche === 'main') {
        testi.unshift('Il main è terminato: la tabella voci non esiste più. Qui resta com\'era quando il main è finito.');
      } else if (t.fermo && t.fermo.perche === 'interrotta') {
        testi.unshift('Programma interrotto con Ctrl+C: la tabella resta com\'era in quel momento.');
      }
      rinnova(nota, testi.map((testo) => elemento('p', {}, testo)));

      const righePuntatore = [];
      const dalMain = `voci del main è all'indirizzo ${indirizzo(t.daMain)}`;
      if (chi) {
        const chiama = chi === 1 ? 'carica' : 'visualizza';
        const finito = u[CAMPO.finito] !== 0;
        righePuntatore.push(rigaPuntatore(
          dalMain + ' · ',
          `${chiama}(voci, ${numeroGiro}) ${finito ? 'ha ricevuto' : 'riceve'} voci = ${indirizzo(voci)}`,
          voci === t.daMain ? ': la tabella del main, non una copia.' : ': un indirizzo diverso!'));
        righePuntatore.push(rigaPuntatore(
          `Nel main voci è un char[${righe}][${larghezza}] di ${righe * larghezza} byte; in ${chiama} è un ` +
          `${chi === 2 ? 'const ' : ''}${forma.parametro} di ${forma.puntatore} byte: ` +
          'un indirizzo, non la tabella.'));
      } else {
        righePuntatore.push(rigaPuntatore(dalMain + ': carica non l\'ha ancora ricevuta.'));
      }
      if (rigaLetta && Number.isInteger(indice) && indice >= 0 && indice < righe) {
        const voce = voci + indice * larghezza;
        const stato = !letta ? 'in scrittura' : u[CAMPO.letta] === 2 ? 'scritta' : 'non scritta: l\'input è finito';
        righePuntatore.push(rigaPuntatore(
          `riga ${indice + 1} ${stato}: voci[${indice}] = ${indirizzo(voci)} + ${indice} × ${larghezza} = ` +
          `${indirizzo(voce)} · leggi_parola ${letta ? 'ha ricevuto' : 'riceve'} l'indirizzo ` +
          `${indirizzo(rigaLetta)} e la dimensione: ${u[CAMPO.dimensione]} byte`));
      }
      const variabili = [];
      if (s.numero !== null) variabili.push(`main: numero = ${s.numero} (all'indirizzo che riceve leggi_numero)`);
      if (u[CAMPO.tolower_chiamate] > 0) {
        variabili.push(`main: risposta letta = ${carattere(u[CAMPO.tolower_argomento])}, dopo tolower = ` +
                       `${carattere(u[CAMPO.tolower_risultato])} (l'argomento e il risultato della chiamata di tolower)`);
      }
      if (chi === 1 && !caricaFinita && rigaLetta && Number.isInteger(indice)) {
        variabili.push(`carica: numero = ${numeroGiro}, i = ${indice} (dall'indirizzo che riceve leggi_parola)`);
      } else if (chi) {
        variabili.push(`${chi === 1 ? 'carica' : 'visualizza'}: numero = ${numeroGiro} (l'argomento che riceve)`);
      }
      if (variabili.length) righePuntatore.push(rigaPuntatore(variabili.join(' · ')));
      rinnova(puntatore, righePuntatore);
      sorgente.segna(attesa ? NOMI_ATTESA[attesa] : null);
    };

    return t;
  }

  passi.avanti.addEventListener('click', () => {
    if (corrente && corrente.avanza()) return;
    passi.avvia(1);
  });

  return {
    // A new run: its picture replaces the last one's. obiettivo: for a file
    // run stepped through, the read it first stops at.
    corsa(corsa, obiettivo = 0) {
      if (corrente) corrente.fine();
      const t = perCorsa(corsa, obiettivo);
      corrente = t;
      passi.corsa(corsa.daTastiera, obiettivo);
      return t;
    },
  };
}
