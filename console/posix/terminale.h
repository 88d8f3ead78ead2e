#pragma once

// The terminal on standard input: switched to key mode for a pause, and given
// back as it was found on every way out, a fatal signal included. Stopping and
// continuing the program, from the shell or from outside, keep both right.
// The signal handlers that do this are installed the first time key mode is
// entered: before that the terminal is as it was found, and every signal's own
// action is the right one.

// Whether standard input was a terminal when the program started.
bool ingresso_da_terminale();

// Non-canonical input without echo, one byte at a time, for a pause; false
// when the terminal refused. In the background the switch waits for the
// foreground: the pause's read stops the program until then.
bool entra_modo_tasto();
// Gives back the settings found, if key mode is on; also the way out on a failure.
void esci_modo_tasto();
