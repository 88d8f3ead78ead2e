// What a run wrote, kept for "Salva l'output", and the saving.
//
//   creaUscita() -> { aggiungi(byte), totale, comeBlob() }
//   comeInFile(uscita): a listener of lettore.js that keeps in uscita what a
//   run from the keyboard wrote as the program writes it to a file.
//   salvaFile(blob, nome): the browser's download of blob, named nome.
'use strict';

function creaUscita() {
  // Output kept as small pieces up to this size, then moved into a Blob,
  // which the browser may keep out of the page's memory.
  const PEZZI_MAX = 1024 * 1024;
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

// A run from the keyboard writes for the terminal; the same run with its
// output to a file (voci > file) writes the same text, a form feed where it
// clears the screen, and no terminal sequence: that is what is saved, and
// what a text editor shows as it should.
function comeInFile(uscita) {
  return {
    testo: (lettere, byte) => uscita.aggiungi(byte),
    controllo: (codice) => uscita.aggiungi(Uint8Array.of(codice)),
    pulito: () => uscita.aggiungi(Uint8Array.of(0x0c)),
  };
}

function salvaFile(blob, nome) {
  const indirizzo = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = indirizzo;
  a.download = nome;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(indirizzo), 60000);
}
