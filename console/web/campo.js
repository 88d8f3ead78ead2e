// The answer field: the line being typed lives in a real text field, so the
// browser does the editing, whatever the keyboard (keys, an on-screen
// keyboard's input events, composition, autocorrect, dictation, a paste or a
// drop), and the terminal shows its echo. This turns what the field does into
// the line discipline's terms: the field's text after every edit, Enter,
// Ctrl+D, Ctrl+Z, Ctrl+U, Ctrl+C, a paste as typed text (its line ends hand
// lines over), and one key at a pause.
//
// The field is also what a screen reader says: its name is the program's
// last words (annuncia). A name that changes on the focused field is not
// said by every screen reader, nor is a live region in every engine; a field
// that takes the focus is, whole, in each: so the words go to a fresh field,
// which takes the focus from this one.
//
//   creaCampo(campo, pagina): pagina.linea() is the line discipline of a run
//   from the keyboard, or null; pagina.finita() says whether no run is going,
//   pagina.riavvia() starts one from the keyboard, pagina.selezione() is the
//   text selected on the terminal, and pagina.nuovoCampo(campo) is told of
//   the field that took this one's place.
'use strict';

function creaCampo(primo, pagina) {
  let campo = primo;
  // Fields that gave their place to a fresh one, out of reach; they leave
  // the page when the next run starts. A field removed or hidden near the
  // focus while it moves makes Orca (in Chromium and in Firefox) take the
  // new one as already said, or say it again at the next key; a field
  // focused again with new words is said with its old ones too (in
  // Firefox). Left as they are, they still report a caret moved as they
  // lose the focus, and Orca now and then takes that for the focus going
  // back: it says the screen again at the next key (Chromium), or at once
  // (Firefox, which reports the fields left behind as still focused).
  // Emptied, read-only or disabled, they are still editable to Orca, and do
  // the same. Nor is it stopped, in Firefox, by letting the old field go
  // before the new one takes the focus, by waiting two frames before the
  // move, by keeping the typed text in the old field, or by having the next
  // field in the page before it is needed.
  let lasciati = [];
  const MODIFICATORI = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock',
                                'Fn', 'FnLock', 'Hyper', 'Super', 'OS', 'Dead', 'Process', 'Unidentified']);
  // What a key is at a pause, as a terminal would send it.
  const SPECIALI = { Enter: '\r', Backspace: '\x7f', Escape: '\x1b', Delete: '\x1b[3~' };

  // The field shows what the line discipline holds (a pause may have taken a
  // letter, a paste handed lines over). Not while composing: the input
  // method owns the field's text until it is done.
  let componendo = false;
  function riallinea(linea) {
    if (componendo) return;
    const testo = linea ? linea.testo() : '';
    if (campo.value !== testo) campo.value = testo;
  }

  function aggiorna() {
    const linea = pagina.linea();
    if (!linea) {
      riallinea(null);
      return;
    }
    linea.aggiorna(campo.value);
    riallinea(pagina.linea());
  }

  // Keys the line discipline reads as a terminal sends them; the field gives
  // it its text first, so that what it hands over is what the field showed.
  function digita(dati) {
    const linea = pagina.linea();
    if (!linea) return;
    if (!linea.inPausa()) linea.aggiorna(campo.value);
    linea.digita(dati);
    riallinea(pagina.linea());
  }

  // A paste or a drop: typed text, from where the field's selection was.
  // Taken before the field, being one line, drops the line ends.
  function incolla(testo) {
    const linea = pagina.linea();
    if (!linea) return;
    testo = testo.replace(/\r\n?/g, '\n');
    const inizio = campo.selectionStart ?? campo.value.length;
    const fine = campo.selectionEnd ?? inizio;
    const dopo = campo.value.slice(fine);
    if (!linea.inPausa()) linea.aggiorna(campo.value.slice(0, inizio));
    linea.digita(testo);
    const resta = pagina.linea();
    if (!resta) {
      riallinea(null);
      return;
    }
    const cursore = resta.testo().length;
    if (dopo.length > 0 && !resta.inPausa()) resta.aggiorna(resta.testo() + dopo);
    riallinea(resta);
    campo.setSelectionRange(cursore, cursore);
  }

  function testoDi(evento) {
    const dati = evento.dataTransfer || evento.clipboardData;
    return dati ? dati.getData('text/plain') : (evento.data ?? '');
  }

  function suTasto(e) {
    if (e.isComposing || e.keyCode === 229 || MODIFICATORI.has(e.key)) return;
    // Tab and Shift+Tab leave the field, as from any other; the function
    // keys are the browser's (reload, full screen, its tools).
    if (e.key === 'Tab' || /^F\d+$/.test(e.key)) return;
    const ctrl = e.ctrlKey && !e.altKey && !e.metaKey;
    const lettera = e.key.length === 1 ? e.key.toLowerCase() : '';
    // Text selected on the terminal, and none in the field: Ctrl+C (Cmd+C)
    // copies it, as a terminal window does, and interrupts nothing.
    if ((ctrl || (e.metaKey && !e.ctrlKey)) && lettera === 'c' && campo.selectionStart === campo.selectionEnd) {
      const copia = pagina.selezione();
      if (copia) {
        e.preventDefault();
        if (navigator.clipboard) navigator.clipboard.writeText(copia).catch(() => {});
        return;
      }
    }
    const linea = pagina.linea();
    if (!linea) {
      // A run from a file takes no keys; once a run has ended, a key starts
      // one from the keyboard, and is not typed into it.
      if (e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      if (pagina.finita()) pagina.riavvia();
      return;
    }
    if (ctrl && lettera === 'c') {
      e.preventDefault();
      digita('\x03');
      return;
    }
    if (linea.inPausa()) {
      // One key, unechoed, whatever key it is; the paste keys paste.
      if (e.metaKey || (ctrl && lettera === 'v') || (e.shiftKey && e.key === 'Insert')) return;
      e.preventDefault();
      if (ctrl && lettera >= 'a' && lettera <= 'z') digita(String.fromCharCode(lettera.charCodeAt(0) - 0x60));
      else digita(SPECIALI[e.key] ?? (e.key.length > 0 && [...e.key].length === 1 ? e.key : '\x1b'));
      return;
    }
    if (e.key === 'Enter' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      digita('\r');
      return;
    }
    if (!ctrl) return;
    if (lettera === 'd') {
      e.preventDefault();
      digita('\x04');
    } else if (lettera === 'z') {
      // Ctrl+Z is the end of input at a Windows console, not undo: it goes
      // into the line, shown as ^Z, until Enter.
      e.preventDefault();
      campo.setRangeText('\x1a', campo.selectionStart, campo.selectionEnd, 'end');
      aggiorna();
    } else if (lettera === 'u') {
      e.preventDefault();
      campo.value = '';
      aggiorna();
    }
    // The field's own keys (Ctrl+A, Ctrl+X, Ctrl+V ...) do what they do in any field.
  }

  function primaDellaModifica(e) {
    const tipo = e.inputType;
    const linea = pagina.linea();
    if (!linea) {
      if (e.cancelable) e.preventDefault();
      if (tipo.startsWith('insert') && pagina.finita()) pagina.riavvia();
      return;
    }
    if (tipo === 'insertFromPaste' || tipo === 'insertFromDrop' || tipo === 'insertFromYank') {
      // Where a paste came without a paste event before it.
      if (!e.cancelable) return;
      e.preventDefault();
      incolla(testoDi(e));
      return;
    }
    if (tipo === 'insertLineBreak' || tipo === 'insertParagraph') {
      if (e.cancelable) e.preventDefault();
      digita('\r');
      return;
    }
    if (linea.inPausa()) {
      // A key from an on-screen keyboard, which comes with no key of its own.
      if (!e.cancelable || !tipo.startsWith('insert')) return;
      e.preventDefault();
      const testo = testoDi(e);
      digita(testo.length > 0 ? testo : '\r');
      return;
    }
    if (tipo === 'deleteContentBackward' && e.cancelable && campo.selectionStart === campo.selectionEnd &&
        campo.selectionStart > 0) {
      // A letter with the combining accents on it goes as one, as the
      // terminal drew it in one place.
      e.preventDefault();
      const fine = campo.selectionStart;
      const lettere = [...campo.value.slice(0, fine)];
      const resto = lettere.slice(0, inizioUltimaLettera(lettere, (l) => linea.larghezza(l)));
      const inizio = resto.join('').length;
      campo.setRangeText('', inizio, fine, 'end');
      aggiorna();
    }
  }

  function suIncolla(e) {
    e.preventDefault();
    if (pagina.linea()) incolla(testoDi(e));
    else if (pagina.finita()) pagina.riavvia();
  }

  let daDire = null; // words for the field's name, not yet given
  // The focus moves no sooner than this after the last key, or after the
  // field took the focus: a screen reader still busy with the events of
  // those (Orca, on a busy machine, a tenth of a second behind) takes the
  // old field's caret after the new field's focus, and says the old field
  // again, or the new one at its first key.
  const QUIETE_MS = 150;
  // The page's first words wait longer after the first field took the
  // focus: as the page opens, Orca is up to 0.8 s behind, busy with the
  // page's arrival, and a move sooner has it say the first field, and then
  // the one with the first words again, at the first key (Firefox).
  const QUIETE_ALLA_PRIMA_MS = 2000;
  let quiete = QUIETE_ALLA_PRIMA_MS;
  let ultimoTasto = -Infinity; // the last key, or the focus taken

  function scambia() {
    const attesa = ultimoTasto + quiete - performance.now();
    if (attesa > 0 && daDire !== null) {
      setTimeout(scambia, attesa);
      return;
    }
    const testo = daDire;
    daDire = null;
    if (testo === null) return;
    quiete = QUIETE_MS;
    if (!componendo && document.activeElement === campo) rinnovaCampo(testo);
    else campo.setAttribute('aria-label', testo);
  }

  // A fresh field named testo takes the place and the focus of the field,
  // with its text and its caret.
  function rinnovaCampo(testo) {
    const vecchio = campo;
    // The old field's caret is read while it has the focus: read after,
    // Firefox reports it moved, and Orca says that field again.
    const inizio = vecchio.selectionStart;
    const fine = vecchio.selectionEnd;
    const nuovo = vecchio.cloneNode(false);
    nuovo.setAttribute('aria-label', testo);
    vecchio.removeAttribute('id');
    vecchio.after(nuovo);
    nuovo.value = vecchio.value;
    ascolta(nuovo);
    campo = nuovo;
    pagina.nuovoCampo(nuovo);
    // The page stays where it is, as the focus has not moved for the
    // student: a page that moves as a button is pressed sends the press to
    // what took the button's place. (Setting the caret scrolls to it.)
    const x = window.scrollX;
    const y = window.scrollY;
    nuovo.focus({ preventScroll: true });
    nuovo.setSelectionRange(inizio, fine);
    if (window.scrollX !== x || window.scrollY !== y) window.scrollTo(x, y);
    // Nothing else of it changes: a change to a field that lost the focus
    // has Orca say it again (in Firefox).
    vecchio.tabIndex = -1;
    vecchio.style.pointerEvents = 'none';
    lasciati.push(vecchio);
  }

  function ascolta(campo) {
    for (const tipo of ['focus', 'keydown', 'beforeinput', 'input', 'paste']) {
      campo.addEventListener(tipo, () => {
        ultimoTasto = performance.now();
      });
    }
    campo.addEventListener('keydown', suTasto);
    campo.addEventListener('beforeinput', primaDellaModifica);
    campo.addEventListener('input', aggiorna);
    campo.addEventListener('compositionstart', () => {
      componendo = true;
    });
    campo.addEventListener('compositionend', () => {
      componendo = false;
      aggiorna();
    });
    campo.addEventListener('paste', suIncolla);
  }
  ascolta(campo);

  return {
    // The field's name becomes these words; where the field has the focus,
    // the other takes it, with the text typed and the caret where they
    // were. Once the key that made the program write has been handled (a
    // focus that moves during a key's events is not said by every screen
    // reader), and no sooner than QUIETE_MS after the last key or focus
    // (QUIETE_ALLA_PRIMA_MS for the page's first words).
    // Not while an input method is composing: the words are the field's
    // name, said when it next takes the focus.
    annuncia(testo) {
      if (daDire === null) setTimeout(scambia);
      daDire = testo;
    },
    // Text dropped on the terminal, around the field: typed, as a paste.
    lasciato(e) {
      e.preventDefault();
      campo.focus({ preventScroll: true });
      if (pagina.linea()) incolla(testoDi(e));
    },
    // The line changed without the field: a pause took a letter of it.
    riallinea() {
      riallinea(pagina.linea());
    },
    svuota() {
      componendo = false;
      campo.value = '';
    },
    // A new run: the fields of the last one go.
    sgombera() {
      for (const vecchio of lasciati) vecchio.remove();
      lasciati = [];
    },
  };
}
