#pragma once

// The terminal on standard input: switched to key mode for a pause, and given
// back as it was found on every way out, a fatal signal included. Stopping and
// continuing the program, from the shell or from outside, keep both right.
// The signal handlers that do this are installed the first time key mode is
// entered: before that the terminal is as it was found, and every signal's own
// action is the right one.

#include <sys/types.h>
#include <termios.h>

// Whether standard input was a terminal when the program started.
bool ingresso_da_terminale();

// Non-canonical input without echo, one byte at a time, for a pause; false
// when the terminal refused. In the background the switch waits for the
// foreground: the pause's read stops the program until then.
bool entra_modo_tasto();
// Gives back the settings found, if key mode is on; also the way out on a failure.
void esci_modo_tasto();

// The rules the functions above are made of, on their own for the tests.

// The settings of key mode, from the terminal's own: no line editing, no echo,
// no flow control, no extended keys (Ctrl+V, Ctrl+O); Ctrl+C and Ctrl+Z still
// signal.
termios modo_tasto_da(const termios& base);
// Whether two settings agree on the flags and the control characters POSIX names.
bool stesse_impostazioni(const termios& a, const termios& b);
// Whether the terminal may be changed without being stopped, given what
// tcgetpgrp returned for it.
bool primo_piano_libero(pid_t gruppo);
