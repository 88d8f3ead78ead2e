// The program's screens as a Linux terminal shows them (tabs every 8 columns,
// each screen starting at the top left), for the tests that type a dialogue.

export const title = '\n\t\tCaricamento di un array presente nel main,\n\n\t\t\t attraverso una funzione\n\n\n\t' +
                     'Digita il nunmero delle voci che vuoi inserire : ';
export const entryHeader = '\n\n\t\t Inserimento dati \n\n';
export const listingHeader = '\n\n\t\tVisualizzazione dati \n\n';
export const question = '\n\n\tVuoi riprovare ? < s / n >';
export const pause = 'Premere un tasto per continuare . . . ';
export const closing = "\n\n\t\t\tProgramma terminato\n\n\n\n\t\tPelgarto Demorsio 3 AS INF 6-2-'10\n\n\n" +
                       '\t\t I.T.I.S. Nevaro Quarzeti - Torvea\n\n\n\t\t' + pause;
// The page's own lines under a run that ended, or was ended with Ctrl+C.
export const ended = '[Programma terminato (codice di uscita 0): premi un tasto per ricominciare.]';
export const interrupted = '[Programma interrotto con Ctrl+C: premi un tasto per ricominciare.]';

// The rows a Linux terminal shows for this text written on a cleared screen:
// tabs to the next multiple of 8, no spaces kept at a row's end.
export function rowsOf(text) {
  return text.split('\n').map((line) => {
    let row = '';
    for (const letter of line) row += letter === '\t' ? ' '.repeat(8 - (row.length % 8)) : letter;
    return row.replace(/ +$/, '');
  });
}

// The entry screen with a prompt for each word, the first typed of them
// echoed and ended by Enter.
export function entry(words, typed = words.length) {
  let text = entryHeader;
  words.forEach((word, i) => {
    text += `\n\t Inserisci il ${i + 1} dato : `;
    if (i < typed) text += word + '\n';
  });
  return text;
}

export function listing(words) {
  return listingHeader + words.map((word, i) => `\n\t dato ${i + 1} : ${word}`).join('') + question;
}

// A check that the screen is exactly these rows, then blank ones.
export function exactly(text) {
  const expected = rowsOf(text);
  return (rows) =>
    rows.length === 24 &&
    expected.every((row, i) => rows[i] === row) &&
    rows.slice(expected.length).every((row) => row === '');
}
