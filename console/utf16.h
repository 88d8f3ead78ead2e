#pragma once

// UTF-16 to UTF-8, a piece of input at a time: a unit, or the two units of a
// surrogate pair, may straddle two pieces. What is not text becomes U+FFFD,
// the replacement character: a low surrogate without its high one, a high one
// without its low one, and an odd byte left at the end of the input.

#include <cstddef>

struct DaUtf16 {
    bool big_endian = false;  // FE FF: the high byte of each unit first; FF FE: the low byte first
    int byte_sospeso = -1;    // the first byte of a unit whose second has not come yet
    unsigned alta_sospesa = 0;  // a high surrogate waiting for its low one; 0 if none

    // Room a single unit may need: U+FFFD for a high surrogate left alone, then
    // a letter of three bytes.
    static constexpr std::size_t spazio_minimo = 6;

    // Converts bytes from da, up to fine, into verso while it has room for
    // another unit; moves da past what it took. How many bytes it wrote.
    std::size_t converti(const char*& da, const char* fine, char* verso, std::size_t spazio)
    {
        char* scritto = verso;
        while (da != fine && static_cast<std::size_t>(scritto - verso) + spazio_minimo <= spazio) {
            const auto byte = static_cast<unsigned char>(*da++);
            if (byte_sospeso < 0) {
                byte_sospeso = byte;
                continue;
            }
            const unsigned unita = big_endian ? (static_cast<unsigned>(byte_sospeso) << 8) | byte
                                              : (static_cast<unsigned>(byte) << 8) | static_cast<unsigned>(byte_sospeso);
            byte_sospeso = -1;
            scritto = unisci(unita, scritto);
        }
        return static_cast<std::size_t>(scritto - verso);
    }

    // At the end of the input: what is left over, as U+FFFD. How many bytes
    // it wrote into verso, which has room for spazio_minimo.
    std::size_t chiudi(char* verso)
    {
        char* scritto = verso;
        if (alta_sospesa != 0)
            scritto = utf8(sostituto, scritto);
        if (byte_sospeso >= 0)
            scritto = utf8(sostituto, scritto);
        alta_sospesa = 0;
        byte_sospeso = -1;
        return static_cast<std::size_t>(scritto - verso);
    }

private:
    static constexpr unsigned sostituto = 0xFFFD;

    static bool alta(unsigned unita) { return unita >= 0xD800 && unita <= 0xDBFF; }
    static bool bassa(unsigned unita) { return unita >= 0xDC00 && unita <= 0xDFFF; }

    char* unisci(unsigned unita, char* verso)
    {
        if (alta_sospesa != 0 && bassa(unita)) {
            const unsigned lettera = 0x10000 + ((alta_sospesa - 0xD800) << 10) + (unita - 0xDC00);
            alta_sospesa = 0;
            return utf8(lettera, verso);
        }
        if (alta_sospesa != 0)
            verso = utf8(sostituto, verso);
        alta_sospesa = alta(unita) ? unita : 0;
        if (alta(unita))
            return verso;
        return utf8(bassa(unita) ? sostituto : unita, verso);
    }

    static char* utf8(unsigned lettera, char* verso)
    {
        auto metti = [&](unsigned byte) { *verso++ = static_cast<char>(byte); };
        if (lettera < 0x80) {
            metti(lettera);
        } else if (lettera < 0x800) {
            metti(0xC0 | (lettera >> 6));
            metti(0x80 | (lettera & 0x3F));
        } else if (lettera < 0x10000) {
            metti(0xE0 | (lettera >> 12));
            metti(0x80 | ((lettera >> 6) & 0x3F));
            metti(0x80 | (lettera & 0x3F));
        } else {
            metti(0xF0 | (lettera >> 18));
            metti(0x80 | ((lettera >> 12) & 0x3F));
            metti(0x80 | ((lettera >> 6) & 0x3F));
            metti(0x80 | (lettera & 0x3F));
        }
        return verso;
    }
};
