// What Orca said, read from its debug log line by line: every utterance, in
// order, as { text, language, requested } (the voice's language, and the
// languages the page's words asked for); and every move of Orca's focus, as
// { to, notify } (the object's role and name, and whether Orca was to say it).
//
// An utterance is a "SPEECH OUTPUT: '...'" line; one whose words end in a
// line break (a line of the source, read whole) goes on over the next log
// lines, up to the one where its quote closes. Orca's echo of the keys
// pressed is not counted.

const TIME = /^\d\d:\d\d:\d\d\.\d+ - /;
// The closing quote, and the mark the log may set after it, at a line's end.
const CLOSE = String.raw`'(?:\{[^{}]*\})?\s*$`;
const SPOKEN = new RegExp(String.raw`SPEECH OUTPUT: '(.*)${CLOSE}`);
const CLOSED = new RegExp(`^(.*)${CLOSE}`);
// Orca's echo of a key ("x ", "tabulazione "), logged with a space before
// its mark: the screen reader's words, not the page's.
const ECHO = /SPEECH OUTPUT: '.*' \{[^{}]*\}\s*$/;
const MOVE = /ORCA: Changing locusOfFocus from \[.*\] to \[(.*)\]\. Notify: (True|False)\s*$/;

export function speechReader() {
  const said = [];
  const moves = [];
  let requested = new Set();
  let open = null; // the words of an utterance whose quote has not closed yet
  // The log sets each line of an utterance after its first in by its own
  // margin, which is not part of what was said.
  const margin = (text) => text.replace(/^\s+/, '');

  function utterance(text) {
    said.push({ text, language: null, requested: [...requested] });
    requested = new Set();
  }

  function line(text) {
    if (open !== null && TIME.test(text)) {
      // A new entry of the log, and the quote never closed: what came is said.
      utterance(open);
      open = null;
    }
    if (open !== null) {
      const end = CLOSED.exec(text);
      if (end) {
        utterance(`${open}\n${margin(end[1])}`);
        open = null;
      } else open += `\n${margin(text)}`;
      return;
    }
    // The language the page gave what is said, as Orca was asked for a
    // voice in it (Orca 43 then speaks in its own settings' language).
    const asked = /SPEECH GENERATOR: default voice requested with language='([^']*)'/.exec(text);
    if (asked) requested.add(asked[1]);
    const move = MOVE.exec(text);
    if (move) moves.push({ to: move[1], notify: move[2] === 'True' });
    if (ECHO.test(text)) return;
    const spoken = SPOKEN.exec(text);
    if (spoken) utterance(spoken[1]);
    else {
      const begun = /SPEECH OUTPUT: '(.*)$/.exec(text);
      if (begun) open = begun[1];
    }
    // The voice it was given, on a line of its own after it.
    const voice = /^\s+ORCA rate .* language ([^,]+),/.exec(text);
    if (voice && said.length > 0 && said.at(-1).language === null) said.at(-1).language = voice[1];
  }

  return { said, moves, line };
}
