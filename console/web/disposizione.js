// Where things are on the page: the terminal's letters as large as 80
// columns allow, the answer field over the terminal's cursor (where the echo
// goes, so that an input method's window and a phone's scrolling follow it),
// and the cursor's row kept in view above an on-screen keyboard.
//
//   creaDisposizione({ terminale, contenitore, campo }) -> { adattaCaratteri(),
//   tieniInVista() }; campo() is the answer field of the moment (campo.js
//   puts a fresh one in its place). It follows the terminal's cursor and the
//   window's size itself.
'use strict';

function creaDisposizione({ terminale, contenitore, campo }) {
  // The terminal's letters, in CSS pixels: this size where 80 columns fit,
  // smaller on a narrow screen (a phone upright) so that they still do, down
  // to the smallest.
  const CARATTERE_MAX = 15;
  const CARATTERE_MIN = 5;

  // Letters smaller than this are not read without zooming: a phone upright
  // keeps the 80 columns of the program's screens, and is asked to turn.
  const CARATTERE_LEGGIBILE = 12;
  const gira = document.createElement('p');
  gira.id = 'gira';
  gira.hidden = true;
  gira.textContent = 'Le lettere del terminale sono piccole: gira il telefono in orizzontale per leggerle meglio.';
  contenitore.before(gira);

  function posizionaCampo() {
    const area = contenitore.querySelector('.xterm-screen');
    if (!area) return;
    const colonna = area.offsetWidth / terminale.cols;
    const riga = area.offsetHeight / terminale.rows;
    const x = terminale.buffer.active.cursorX;
    const y = terminale.buffer.active.cursorY;
    const stile = campo().style;
    stile.left = area.offsetLeft + x * colonna + 'px';
    stile.top = area.offsetTop + y * riga + 'px';
    stile.width = Math.max(1, terminale.cols - x) * colonna + 'px';
    stile.height = riga + 'px';
    tieniInVista();
  }

  // With an on-screen keyboard up, the visual viewport is the part of the
  // page still seen: the cursor's row is kept inside it.
  function tieniInVista() {
    if (document.activeElement !== campo()) return;
    const vista = window.visualViewport;
    const r = campo().getBoundingClientRect();
    const alto = vista ? vista.offsetTop : 0;
    const altezza = vista ? vista.height : window.innerHeight;
    // Above the picture's strip of the row being written, where it shows.
    const striscia = document.getElementById('tabella-striscia');
    const margine = r.height + (striscia && !striscia.hidden ? striscia.offsetHeight : 0);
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
    gira.hidden = dimensione >= CARATTERE_LEGGIBILE;
    posizionaCampo();
  }

  terminale.onCursorMove(posizionaCampo);
  terminale.onWriteParsed(posizionaCampo);
  contenitore.addEventListener('focusin', (e) => {
    if (e.target === campo()) tieniInVista();
  });
  window.addEventListener('resize', adattaCaratteri);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', tieniInVista);

  return { adattaCaratteri, tieniInVista };
}
