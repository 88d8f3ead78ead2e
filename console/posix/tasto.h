#pragma once

// Reads one key press from a descriptor whose terminal is in key mode: all the
// bytes the key sends, whatever kind of key it is. Some keys end only where a
// byte that cannot belong to them comes; that one byte is handed back.

enum class EsitoTasto {
    letto,   // a key was read
    finito,  // the input has ended
    errore,  // the read failed; errno says why
};

struct Tasto {
    EsitoTasto esito;
    int avanzo = -1;  // a byte read past the key, which belongs to the next read; -1 if none
};

// A key's later bytes follow its first within attesa_ms milliseconds.
Tasto leggi_tasto(int fd, int attesa_ms);
