#pragma once

// The terminal on standard input: found out once, at start; switched to key
// mode for a pause; and given back as it was found on every way out, a fatal
// signal included. Stopping and continuing the program keep both right.

// Whether standard input was a terminal when the program started.
bool ingresso_da_terminale();

// Non-canonical input without echo, one byte at a time; false when the
// terminal refused.
bool entra_modo_tasto();
// Gives back the settings found, if key mode is on; also the way out on a failure.
void esci_modo_tasto();
