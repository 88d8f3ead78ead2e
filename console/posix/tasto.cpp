// The keys of the common terminals, byte by byte:
//   a byte, or a UTF-8 letter (its lead byte and the continuation bytes it announces);
//   CSI: ESC [, parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte 0x40-0x7E;
//   the Linux console's function keys: ESC [ [ and a letter;
//   SS3: ESC O, an optional modifier in parameter bytes, a final byte;
//   Alt plus a key: ESC and that whole key, a sequence included;
//   Escape alone: ESC and nothing more within the wait.
// Where a key ends shows only in the byte after it: a byte that cannot continue
// the key being read is handed back, not dropped.

#include "tasto.h"

#include "lettura.h"
#include "sistema.h"

namespace {

constexpr int escape = 0x1B;
constexpr int nessuno = -1;
constexpr int lunghezza_massima = 32;  // of a sequence's parameters

struct Sorgente {
    int fd;
    int attesa_ms;
    bool guasto = false;
};

bool parametro(int b)
{
    return b >= 0x30 && b <= 0x3F;
}
bool intermedio(int b)
{
    return b >= 0x20 && b <= 0x2F;
}
bool finale(int b)
{
    return b >= 0x40 && b <= 0x7E;
}

bool primo_byte(Sorgente& s, unsigned char& byte)
{
    const ssize_t letti = leggi_descrittore(s.fd, &byte, 1);
    s.guasto = letti < 0;
    return letti == 1;
}

// The next byte of the same key, if it comes within the wait.
int seguito(Sorgente& s)
{
    const int pronto = attendi_ingresso(s.fd, s.attesa_ms);
    if (pronto <= 0) {
        s.guasto = s.guasto || pronto < 0;
        return nessuno;
    }
    unsigned char byte = 0;
    const ssize_t letti = leggi_descrittore(s.fd, &byte, 1);
    s.guasto = s.guasto || letti < 0;
    return letti == 1 ? byte : nessuno;
}

// The rest of a key that starts with this byte; what does not belong to it.
int resto_lettera(Sorgente& s, int primo)
{
    // The continuation bytes its lead byte announces; none for a byte that starts no letter.
    for (int resto = byte_annunciati(static_cast<unsigned char>(primo)) - 1; resto > 0; --resto) {
        const int byte = seguito(s);
        if (byte == nessuno || !continuazione_utf8(static_cast<unsigned char>(byte)))
            return byte;
    }
    return nessuno;
}

int resto_csi(Sorgente& s)
{
    int byte = seguito(s);
    if (byte == '[') {
        byte = seguito(s);
        return byte == nessuno || finale(byte) ? nessuno : byte;
    }
    for (int i = 0; i < lunghezza_massima && byte != nessuno; ++i, byte = seguito(s)) {
        if (finale(byte))
            return nessuno;
        if (!parametro(byte) && !intermedio(byte))
            return byte;
    }
    return nessuno;
}

int resto_ss3(Sorgente& s)
{
    int byte = seguito(s);
    for (int i = 0; i < lunghezza_massima && parametro(byte); ++i)
        byte = seguito(s);
    return byte == nessuno || finale(byte) ? nessuno : byte;
}

int resto_escape(Sorgente& s, bool alt_possibile)
{
    const int byte = seguito(s);
    switch (byte) {
    case nessuno:
        return nessuno;
    case '[':
        return resto_csi(s);
    case 'O':
        return resto_ss3(s);
    case escape:
        return alt_possibile ? resto_escape(s, false) : byte;
    default:
        // After Alt, an Escape starts a sequence or stands alone.
        return alt_possibile ? resto_lettera(s, byte) : byte;
    }
}

}  // namespace

Tasto leggi_tasto(int fd, int attesa_ms)
{
    Sorgente sorgente{fd, attesa_ms};
    unsigned char primo = 0;
    if (!primo_byte(sorgente, primo))
        return {sorgente.guasto ? EsitoTasto::errore : EsitoTasto::finito};
    const int avanzo = primo == escape ? resto_escape(sorgente, true) : resto_lettera(sorgente, primo);
    if (sorgente.guasto)
        return {EsitoTasto::errore};
    return {EsitoTasto::letto, avanzo};
}
