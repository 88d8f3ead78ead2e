#pragma once

// The text rule of Windows files and pipes, applied to bytes read in binary
// mode, a read at a time: CR LF is one line end, and the byte 1A (Ctrl+Z) ends
// the input, with whatever follows it.
//
// A CR that ends one read is passed on at once, as the line end it is: waiting
// for the byte after it would keep a program that ends its answers with a
// lone CR waiting for one more byte before the answer counts. The LF that may
// open the next read is then the second half of that line end, and is dropped.

#include <cstddef>

struct RegolaTesto {
    bool dopo_cr = false;  // the last byte passed on was a CR
    bool finita = false;   // a byte 1A was met: nothing more is input

    // Applies the rule to the n bytes read into dati, in place: how many of
    // them are kept. After a byte 1A none is.
    std::size_t applica(char* dati, std::size_t n)
    {
        std::size_t tenuti = 0;
        for (std::size_t i = 0; i < n && !finita; ++i) {
            const char byte = dati[i];
            if (byte == '\x1A') {
                finita = true;
                break;
            }
            if (byte == '\n' && dopo_cr) {
                dopo_cr = false;
                if (tenuti > 0)  // the CR is in this read: the pair becomes a LF
                    dati[tenuti - 1] = '\n';
                continue;
            }
            dopo_cr = byte == '\r';
            dati[tenuti++] = byte;
        }
        return tenuti;
    }
};
