#pragma once

// The two console effects the exercise needs from the platform.

// Empties the console; the next text starts at its top left corner.
void pulisci_schermo();

// Shows the press-a-key message and waits for one key press, where standard
// input is a keyboard; from a file or a pipe it shows the message and goes on.
void attendi_tasto();
