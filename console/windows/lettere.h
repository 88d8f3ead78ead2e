#pragma once

// Output to a Windows console is converted to UTF-16 a piece at a time, and a
// letter cut between two pieces would come out as two wrong ones. This tells
// how many bytes of a piece are whole letters in the input's encoding; the
// bytes after them begin a letter that the next piece completes.

#include <cstddef>

#include "lettura.h"

inline std::size_t lettere_complete(const char* dati, std::size_t n, const Codifica& codifica)
{
    switch (codifica.tipo) {
    case Codifica::Tipo::utf8:
        // Back over the continuation bytes to the byte that starts the last
        // letter: whole if the length it announces fits. A byte that starts
        // no letter (C0, C1, F5 to FF) is one of its own, as the word's cut
        // takes it: the exercise's byte_annunciati decides for both.
        for (std::size_t indietro = 1; indietro <= 3 && indietro <= n; ++indietro) {
            const auto byte = static_cast<unsigned char>(dati[n - indietro]);
            if (continuazione_utf8(byte))
                continue;
            const auto lunghezza = static_cast<std::size_t>(byte_annunciati(byte));
            return lunghezza > indietro ? n - indietro : n;
        }
        return n;
    case Codifica::Tipo::byte_doppio: {
        // A piece starts at a letter, so the letters are counted from there.
        std::size_t i = 0;
        while (i < n) {
            if (!codifica.iniziali[static_cast<unsigned char>(dati[i])])
                ++i;
            else if (i + 1 < n)
                i += 2;
            else
                return i;
        }
        return n;
    }
    case Codifica::Tipo::byte_singolo:
        break;
    }
    return n;
}
