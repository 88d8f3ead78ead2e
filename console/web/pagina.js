// The page's wiring: its parts, each in a file of its own, given what they
// need of each other and of the page, and the page's controls.
//   terminale.js     the terminal the output and the echo are drawn on
//   disposizione.js  the letters' size, the answer field over the cursor
//   lettore.js       the one reader of what the program writes
//   linea.js         the line discipline of a run from the keyboard
//   campo.js         the answer field, where the line is edited
//   parlato.js       what a screen reader is told
//   tabella.js       the picture of main's table
//   risposte.js      an answers file, read a piece at a time
//   uscita.js        what a run wrote, and saving it
//   corsa.js         the runs, and the run object the program calls
'use strict';

(function () {
  const risposte = document.getElementById('risposte');
  const salva = document.getElementById('salva');
  const ricomincia = document.getElementById('ricomincia');
  const apri = document.getElementById('apri');
  const stato = document.getElementById('stato');
  const aiuto = document.getElementById('aiuto');
  let campo = document.getElementById('riga');
  const contenitore = document.getElementById('terminale');

  const wasm = (function () {
    const testo = atob(document.getElementById('voci-wasm').textContent.trim());
    const byte = new Uint8Array(testo.length);
    for (let i = 0; i < testo.length; ++i) byte[i] = testo.charCodeAt(i);
    return byte;
  })();

  const { terminale, larghezza } = creaTerminale(contenitore);
  const disposizione = creaDisposizione({ terminale, contenitore, campo: () => campo });

  // The picture of main's table: its "Avanti" and "Indietro" run the last
  // answers file again up to a read, and keep the focus for the next step.
  // Its other controls keep the focus too, so that a screen reader says
  // their new state; Shift+Tab goes back to the answer.
  const tabella = creaTabella(document.getElementById('tabella'), {
    passo: (obiettivo) => corse.passoDaFile(obiettivo),
    usato: () => {},
  });

  // What a screen reader is told goes into the answer field's name; the
  // page's first words say, before the program's, how to get the keys back
  // to the program when a screen reader has taken them.
  let primeParole = true;
  function annuncia(testo) {
    if (primeParole) testo = aiuto.textContent.replace(/\s+/g, ' ').trim() + '\n' + testo;
    primeParole = false;
    campoLinea.annuncia(testo);
  }

  const corse = creaCorse({
    wasm,
    terminale,
    larghezza,
    parlato: creaParlato(annuncia),
    tabella,
    campo: { svuota: () => campoLinea.svuota(), sgombera: () => campoLinea.sgombera(),
             riallinea: () => campoLinea.riallinea() },
    segnala: (testo) => {
      stato.textContent = testo;
    },
    finita: finitaLaCorsa,
  });

  const campoLinea = creaCampo(campo, {
    linea: () => {
      const corsa = corse.corrente();
      return corsa && !corsa.chiusa && corsa.daTastiera ? corsa.linea : null;
    },
    finita: () => !corse.corrente() || corse.corrente().chiusa,
    riavvia: () => corse.avvia(null),
    selezione: () => terminale.getSelection(),
    nuovoCampo: (nuovo) => {
      campo = nuovo;
      disposizione.tieniInVista();
    },
  });

  // After a control is used, the keys go to the answer again.
  function allaRisposta() {
    campo.focus({ preventScroll: true });
    disposizione.tieniInVista();
  }

  // A run that ends leaves the keys to the answer field (a key there starts
  // the next run), unless they are on a control now; the field then says
  // what the status line says, what a key does now.
  function finitaLaCorsa() {
    const attivo = document.activeElement;
    if (!attivo || attivo === document.body || attivo === campo) allaRisposta();
    annuncia(stato.textContent);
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

  // The browser's own file control speaks and shows the browser's words;
  // an Italian button opens it, and the status line names the file chosen.
  apri.addEventListener('click', () => risposte.click());
  risposte.addEventListener('change', () => {
    const file = risposte.files[0];
    risposte.value = ''; // the same file chosen again is a new run
    if (file) corse.avvia(file);
    campoLinea.annuncia(stato.textContent);
    allaRisposta();
  });
  risposte.addEventListener('cancel', allaRisposta);

  salva.addEventListener('click', () => {
    const corsa = corse.corrente();
    if (corsa) salvaFile(corsa.uscita.comeBlob(), 'uscita.txt');
    allaRisposta();
  });

  ricomincia.addEventListener('click', () => {
    corse.avvia(null);
    allaRisposta();
  });

  disposizione.adattaCaratteri();
  corse.avvia(null);
  salva.disabled = false; // there is a run, and its output, from now on
  allaRisposta();
})();
