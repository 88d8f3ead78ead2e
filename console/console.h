#pragma once

// The two console effects the exercise needs from the platform.

// Empties the console; the next text starts at its top left corner.
void pulisci_schermo();

// Shows the press-a-key message and returns once a key has been pressed.
void attendi_tasto();
