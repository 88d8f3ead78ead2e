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
//   driver and the console are)
//     console.cpp        the clear screen and the pause, on the page's terminal
//     sistema.cpp        the streams, read from and written to the page
//     lettere.js         the lead-byte rule of UTF-8 (byte_annunciati in
//                        src/lettura.h), for linea.js
//     linea.js           the page's line discipline: echo, Backspace, Enter,
//                        end of input, one key at a pause
//     pagina.js          the page: the terminal, an answers file, the saved
//                        output, a new run once one has ended
//     voci.html          the page's frame, filled in by cmake/web_page.js

// Empties the console; the next text starts at its top left corner.
void pulisci_schermo();

// Shows the press-a-key message and waits for one key press, where standard
// input is a keyboard; from a file or a pipe it shows the message and goes on.
void attendi_tasto();
