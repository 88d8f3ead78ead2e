// The exercise's source as it was built (src/voci.cpp), with the statement
// the program waits in marked. The lines come from the program's debug
// information (cmake/web_tabella.js): the call that makes each read.
'use strict';

function creaSorgente(forma) {
  const riquadro = document.createElement('details');
  riquadro.id = 'sorgente';
  riquadro.open = true;
  const titolo = document.createElement('summary');
  titolo.textContent = 'Il sorgente, src/voci.cpp: la riga dove il programma aspetta';
  const testo = document.createElement('pre');
  testo.id = 'sorgente-testo';
  // A box that scrolls is reached by Tab, so that the keyboard alone scrolls
  // it; as a named region, every screen reader says what it is when it gets
  // there (a plain pre with a name is said by some and not by others).
  testo.tabIndex = 0;
  testo.setAttribute('role', 'region');
  testo.setAttribute('aria-label', 'src/voci.cpp');
  const righe = forma.sorgente.replace(/\n$/, '').split('\n').map((riga, i) => {
    const r = document.createElement('span');
    r.className = 'sorgente-riga';
    r.dataset.riga = String(i + 1);
    r.textContent = riga + '\n';
    return r;
  });
  testo.append(...righe);
  riquadro.append(titolo, testo);
  let segnata = null;
  return {
    elemento: riquadro,
    // nome: which read (conteggio, parola, pausa, risposta, chiusura), or null.
    segna(nome) {
      const numero = nome ? forma.linee[nome] : null;
      const riga = numero ? righe[numero - 1] : null;
      if (riga === segnata) return;
      if (segnata) {
        segnata.classList.remove('in-corso');
        segnata.removeAttribute('aria-current');
      }
      segnata = riga;
      if (!riga) return;
      riga.classList.add('in-corso');
      riga.setAttribute('aria-current', 'true');
      // The box scrolls, not the page.
      testo.scrollTop = Math.max(0, riga.offsetTop - testo.clientHeight / 2);
    },
  };
}
