#pragma once

// The two console effects the exercise needs from the platform.
//
// Where things live in console/ (each _posix file has its counterpart, or no
// need of one, on Windows):
//   console_posix.cpp, console_windows.cpp  the clear screen and the pause
//   terminale_posix.cpp  the terminal's settings: key mode for a pause, given
//                        back on every way out; the signal handlers
//   tasto_posix.cpp      the key reader: all the bytes of one key press
//   flussi.cpp           std::cin and std::cout's buffers, installed before
//                        main runs; a byte-order mark skipped, UTF-16 input
//                        read as UTF-8 (utf16.h); what the effects leave in
//                        redirected output
//   sistema_posix.cpp, sistema_windows.cpp  reading and writing the streams'
//                        descriptors, the waits, the way out on a failure
//   codifica_windows.cpp the Windows console's input code page (POSIX input is
//                        UTF-8: sistema_posix.cpp)
//
// In a browser page (voci.html) the page's scripts stand where the terminal
// driver and the console are:
//   console_web.cpp      the clear screen and the pause, on the page's terminal
//   sistema_web.cpp      the streams, read from and written to the page
//   linea_web.js         the page's line discipline: echo, Backspace, Enter,
//                        end of input, one key at a pause
//   pagina_web.js        the page: the terminal, an answers file, the saved
//                        output, a new run once one has ended
//   voci_web.html        the page's frame, filled in by cmake/web_page.js

// Empties the console; the next text starts at its top left corner.
void pulisci_schermo();

// Shows the press-a-key message and waits for one key press, where standard
// input is a keyboard; from a file or a pipe it shows the message and goes on.
void attendi_tasto();
