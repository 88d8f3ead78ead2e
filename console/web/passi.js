// "Avanti" and "Indietro": an answers file's run stepped through, one read at
// a time (the count, each word, the pause, the answer, the closing pause).
// The program is the same at every run of the same file, so a step back is
// the file run again from the start, up to the read before; the picture
// (tabella.js) holds the run at the read asked for.
//
// passo(obiettivo) starts the last answers file again, to stop at that read
// (1 the first).
'use strict';

function creaPassi(passo) {
  const bottone = (id, testo, titolo) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.id = id;
    b.textContent = testo;
    b.title = titolo;
    b.disabled = true;
    return b;
  }
  const avanti = bottone('tabella-avanti', 'Avanti', 'Fa leggere al programma la risposta seguente del file');
  const indietro = bottone('tabella-indietro', 'Indietro', 'Torna alla lettura precedente');
  const dove = document.createElement('span');
  dove.id = 'tabella-passo';
  dove.setAttribute('role', 'status');
  let attuale = 0; // the read the run stopped at, 0 none
  let finita = false; // and it has gone on to its end since

  function corsa(daTastiera, obiettivo) {
    // Not over a dialogue at the keyboard, which it would end; in a run
    // stepped through, once it stops.
    avanti.disabled = daTastiera || obiettivo > 0;
    indietro.disabled = true;
    finita = false;
    if (obiettivo === 0) {
      attuale = 0;
      dove.textContent = '';
    }
  }
  function fermo(numero) {
    attuale = numero;
    avanti.disabled = false;
    indietro.disabled = numero <= 1;
    dove.textContent = `Lettura ${numero}: il programma aspetta qui.`;
  }
  function finito() {
    finita = true;
    avanti.disabled = true;
    indietro.disabled = attuale < 1;
    dove.textContent = 'Il programma è terminato: le risposte del file sono finite.';
  }
  function avvia(obiettivo) {
    avanti.disabled = true;
    indietro.disabled = true;
    passo(obiettivo);
  }
  // One back: from the end, the last read; from a read, the one before.
  indietro.addEventListener('click', () => {
    if (finita) avvia(attuale);
    else if (attuale > 1) avvia(attuale - 1);
  });
  return { comandi: [avanti, indietro, dove], avanti, corsa, fermo, finito, avvia };
}
