// What a run wrote, kept for "Salva l'uscita", and the saving.
//
//   creaUscita() -> { aggiungi(byte), totale, comeBlob() }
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
