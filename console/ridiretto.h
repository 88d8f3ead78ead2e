#pragma once

// The console effects where there is no console to act on: each platform
// leaves the same bytes in redirected output, and a pause reads nothing.

#include <iostream>

inline constexpr char messaggio_pausa[] = "Premere un tasto per continuare . . . ";

// A cleared screen in a file or a pipe.
inline void pulisci_ridiretto()
{
    std::cout << '\f';
}

// A pause that does not wait: the message, and the line the key would end.
inline void pausa_ridiretta()
{
    std::cout << messaggio_pausa << '\n';
}
