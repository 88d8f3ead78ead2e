#pragma once

// The two console effects the exercise needs from the platform.
//
// Where things live in console/: what every platform shares here, and a
// folder per platform, each file one concern.
//   console.h            these two effects
//   sistema.h            the standard streams' reads and writes, per platform
//   flussi.h, flussi.cpp std::cin and std::cout's buffers, installed before
//                        main runs; a byte-order mark skipped, UTF-16 input
//                        read as UTF-8 (utf16.h); what the effects leave in
//                        redirected output
//   utf16.h              UTF-16 answers files converted to UTF-8
//
//   posix/ (Linux, macOS, the BSDs)
//     console.cpp        the clear screen and the pause
//     terminale.cpp, .h  the terminal's settings: key mode for a pause, given
//                        back on every way out; the signal handlers
//     tasto.cpp, .h      the key reader: all the bytes of one key press
//     sistema.cpp        reading and writing the descriptors, the waits, the
//                        way out on a failure; the input is UTF-8
//
//   windows/
//     console.cpp        the clear screen and the pause: cls and pause, or the
//                        console API where no command interpreter runs
//     sistema.cpp        reading and writing the streams; output to a console
//                        goes out as UTF-16, in pieces that lettere.h cuts
//     codifica.cpp       the console's input code page
//     testo.h            the text rule of files and pipes (CR LF, Ctrl+Z)
//     lettere.h          where a piece of output may end without cutting a letter
//
//   web/ (voci.html, a browser page: its scripts stand where the terminal
//   driver and the console are; the scripts in the order the page runs them)
//     console.cpp        the clear screen and the pause, on the page's terminal
//     sistema.cpp        the streams, read from and written to the page
//     tabella.cpp        the calls the picture of main's table hears of
//     lettere.js         the lead-byte rule of UTF-8 (byte_annunciati in
//                        src/lettura.h), for the reader and linea.js
//     lettore.js         the one reader of what the program writes, for the
//                        echo, the screen reader and the saved output
//     linea.js           the page's line discipline: echo, Backspace, Enter,
//                        end of input, one key at a pause
//     campo.js           the answer field, where the browser edits the line
//     parlato.js         what a screen reader is told, screen by screen
//     passi.js           Avanti and Indietro: an answers file's run stepped
//                        through, one read at a time
//     sorgente.js        the exercise's source, the statement it waits in marked
//     tabella.js, .css   the picture of main's table, read from its memory
//     terminale.js       the terminal, which only shows
//     disposizione.js    the letters' size, the answer field over the cursor
//     risposte.js        an answers file, read a piece at a time
//     uscita.js          what a run wrote, as written to a file, and saving it
//     corsa.js           the runs, and the run object the program calls
//     pagina.js          the wiring of the parts, and the page's controls
//     voci.html          the page's frame, filled in by cmake/web_page.js
//   The page is made by cmake/web.cmake (the program compiled, the scripts'
//   order), cmake/web_tabella.js (the table's shape and place, from
//   voci.cpp's debug information) and cmake/web_page.js (one file, with its
//   scripts allowed by their hashes).

// Empties the console; the next text starts at its top left corner.
void pulisci_schermo();

// Shows the press-a-key message and waits for one key press, where standard
// input is a keyboard; from a file or a pipe it shows the message and goes on.
void attendi_tasto();
