#include "flussi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "sistema.h"
#include "utf16.h"

namespace {

constexpr std::size_t dimensione_buffer = std::size_t{64} * 1024;

// The byte-order marks a text file may start with; none is part of the input.
// Some editors start UTF-8 with one; Notepad's "Unicode" and the > of Windows
// PowerShell 5.1 write UTF-16, low byte first, and the text is read converted
// to UTF-8.
enum class Forma { utf8, utf16_le, utf16_be };
struct Segno {
    std::string_view byte;
    Forma forma;
};
constexpr Segno segni[] = {
    {"\xEF\xBB\xBF", Forma::utf8},
    {"\xFF\xFE", Forma::utf16_le},
    {"\xFE\xFF", Forma::utf16_be},
};

// At a keyboard, FF FE or FE FF are two letters typed (y with diaeresis and
// thorn on a Latin-1 terminal or in code page 1252), not UTF-16.
bool vale(const Segno& segno)
{
    return segno.forma == Forma::utf8 || !ingresso_da_tastiera();
}

// Whether the bytes read so far could still be the start of a mark.
bool inizio_di_un_segno(std::string_view letti)
{
    return std::any_of(std::begin(segni), std::end(segni), [&](const Segno& segno) {
        return vale(segno) && letti.size() < segno.byte.size() && segno.byte.substr(0, letti.size()) == letti;
    });
}

class BufferUscita : public std::streambuf {
public:
    BufferUscita() { setp(dati_, dati_ + sizeof dati_); }

protected:
    int_type overflow(int_type c) override
    {
        sync();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        scrivi_uscita(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(dati_, dati_ + sizeof dati_);
        return 0;
    }

private:
    char dati_[dimensione_buffer];
};

class BufferIngresso : public std::streambuf {
public:
    explicit BufferIngresso(std::streambuf& uscita) : uscita_(uscita) { setg(dati_, dati_, dati_); }

    void accoda(char byte)
    {
        // Room at the end: a refill reads at most dimensione_buffer bytes into
        // an empty buffer one byte longer, and the reads between two pauses
        // take at least one byte out (the answer) before the next is queued.
        if (egptr() == dati_ + sizeof dati_) {
            const auto restano = egptr() - gptr();
            std::memmove(dati_, gptr(), static_cast<std::size_t>(restano));
            setg(dati_, dati_, dati_ + restano);
        }
        // Were the reasoning above wrong, the byte, a key the user typed,
        // would be lost without a sign: better to end at once, by SIGABRT,
        // whose handler gives the terminal back.
        if (egptr() == dati_ + sizeof dati_)
            std::abort();
        *egptr() = byte;
        setg(eback(), gptr(), egptr() + 1);
    }

protected:
    int_type underflow() override
    {
        // About to wait for input: what the user should read goes out first.
        uscita_.pubsync();
        if (utf16_)
            return da_utf16();
        std::size_t letti = leggi_ingresso(dati_, dimensione_buffer);
        std::size_t saltati = 0;
        if (primo_riempimento_) {
            primo_riempimento_ = false;
            letti = completa_inizio(dati_, letti);
            for (const Segno& segno : segni) {
                if (!vale(segno) || std::string_view(dati_, letti).substr(0, segno.byte.size()) != segno.byte)
                    continue;
                saltati = segno.byte.size();
                if (segno.forma != Forma::utf8)
                    return inizia_utf16(segno.forma == Forma::utf16_be, saltati, letti);
            }
        }
        if (letti == saltati)
            return letti == 0 ? traits_type::eof() : underflow();
        setg(dati_, dati_ + saltati, dati_ + letti);
        return traits_type::to_int_type(*gptr());
    }

private:
    // Reads on while what came so far could still be the start of a mark.
    static std::size_t completa_inizio(char* inizio, std::size_t letti)
    {
        while (letti > 0 && inizio_di_un_segno(std::string_view(inizio, letti))) {
            const std::size_t altri = leggi_ingresso(inizio + letti, dimensione_buffer - letti);
            if (altri == 0)
                break;
            letti += altri;
        }
        return letti;
    }

    // The bytes after the mark are the first to convert.
    int_type inizia_utf16(bool big_endian, std::size_t saltati, std::size_t letti)
    {
        utf16_ = true;
        utf16_da_.big_endian = big_endian;
        std::memcpy(crudi_, dati_ + saltati, letti - saltati);
        crudi_inizio_ = crudi_;
        crudi_fine_ = crudi_ + (letti - saltati);
        return da_utf16();
    }

    // Fills the buffer with UTF-8 converted from the UTF-16 read.
    int_type da_utf16()
    {
        for (;;) {
            if (crudi_inizio_ == crudi_fine_) {
                const std::size_t letti = leggi_ingresso(crudi_, sizeof crudi_);
                if (letti == 0) {
                    const std::size_t resto = utf16_da_.chiudi(dati_);
                    setg(dati_, dati_, dati_ + resto);
                    return resto == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
                }
                crudi_inizio_ = crudi_;
                crudi_fine_ = crudi_ + letti;
            }
            const std::size_t scritti = utf16_da_.converti(crudi_inizio_, crudi_fine_, dati_, dimensione_buffer);
            if (scritti > 0) {
                setg(dati_, dati_, dati_ + scritti);
                return traits_type::to_int_type(*gptr());
            }
        }
    }

    std::streambuf& uscita_;
    bool primo_riempimento_ = true;
    char dati_[dimensione_buffer + 1];
    // UTF-16 input: the bytes read, not yet converted, and where the
    // conversion stands.
    bool utf16_ = false;
    DaUtf16 utf16_da_;
    char crudi_[dimensione_buffer];
    const char* crudi_inizio_ = crudi_;
    const char* crudi_fine_ = crudi_;
};

BufferUscita uscita;
BufferIngresso ingresso(uscita);

// Puts the buffers on the standard streams before main runs; on the way out,
// writes what is left and gives the streams theirs back.
struct Collegamento {
    Collegamento() : uscita_originale(std::cout.rdbuf(&uscita)), ingresso_originale(std::cin.rdbuf(&ingresso))
    {
        std::cin.tie(nullptr);  // the input buffer writes the output when it must
    }
    ~Collegamento()
    {
        std::cout.flush();
        std::cout.rdbuf(uscita_originale);
        std::cin.rdbuf(ingresso_originale);
    }
    Collegamento(const Collegamento&) = delete;
    Collegamento& operator=(const Collegamento&) = delete;

    std::streambuf* uscita_originale;
    std::streambuf* ingresso_originale;
};

const Collegamento collegamento;

}  // namespace

void accoda_in_ingresso(char byte)
{
    ingresso.accoda(byte);
}

void pulisci_ridiretto()
{
    std::cout << '\f';
}

void pausa_ridiretta()
{
    std::cout << messaggio_pausa << '\n';
}
