// An answers file, read for the program a piece at a time, never whole.
//
//   creaRisposte(file) -> { leggi(quanti), chiudi() }
//   leggi gives the next bytes, at most quanti (a Uint8Array, empty at the
//   end of the file, or once closed), or null if the file could not be read.
'use strict';

// One turn of the page's event loop. The pieces of a file the browser has
// already read ahead come as promises that resolve at once, and a run that
// only awaited them would let no click, key or repaint through until the
// file ended; a message posted to ourselves waits behind the page's other
// work, without setTimeout's 4 ms.
const cediTurno = (function () {
  const turno = new MessageChannel();
  const dopoTurno = [];
  turno.port1.onmessage = () => dopoTurno.shift()();
  return () => new Promise((riprendi) => {
    dopoTurno.push(riprendi);
    turno.port2.postMessage(0);
  });
})();

function creaRisposte(file) {
  // An answers file is read this much at a time.
  const LETTURA_MAX = 64 * 1024;
  // The file is read through one buffer, used again for every piece (each
  // is copied into the program's memory before the next read): a large
  // file leaves no trail of pieces for the garbage collector to catch up
  // with. Where a browser's file stream cannot fill a buffer given to it,
  // it hands pieces of its own.
  let flusso = null;
  let buffer = new ArrayBuffer(LETTURA_MAX);
  let chiusa = false;
  const nulla = new Uint8Array(0);

  async function leggi(quanti) {
    if (chiusa) return nulla;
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
      return chiusa ? nulla : pezzo;
    } catch (e) {
      return chiusa ? nulla : null;
    }
  }

  return {
    leggi,
    chiudi() {
      chiusa = true;
      if (flusso) flusso.lettore.cancel().catch(() => {});
    },
  };
}
