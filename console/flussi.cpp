#include "flussi.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "sistema.h"

namespace {

constexpr std::size_t dimensione_buffer = std::size_t{64} * 1024;

// Some editors start a text file with this mark; it is not part of the input.
constexpr char segno_ordine_byte[] = {'\xEF', '\xBB', '\xBF'};
constexpr std::size_t lunghezza_segno = sizeof segno_ordine_byte;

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
        if (egptr() < dati_ + sizeof dati_) {
            *egptr() = byte;
            setg(eback(), gptr(), egptr() + 1);
        }
    }

protected:
    int_type underflow() override
    {
        // About to wait for input: what the user should read goes out first.
        uscita_.pubsync();
        std::size_t letti = leggi_ingresso(dati_, dimensione_buffer);
        std::size_t saltati = 0;
        if (primo_riempimento_) {
            primo_riempimento_ = false;
            letti = completa_inizio(dati_, letti);
            if (letti >= lunghezza_segno && std::equal(dati_, dati_ + lunghezza_segno, segno_ordine_byte))
                saltati = lunghezza_segno;
        }
        if (letti == saltati)
            return letti == 0 ? traits_type::eof() : underflow();
        setg(dati_, dati_ + saltati, dati_ + letti);
        return traits_type::to_int_type(*gptr());
    }

private:
    // Reads on while what came so far could still be the start of the mark.
    static std::size_t completa_inizio(char* inizio, std::size_t letti)
    {
        while (letti > 0 && letti < lunghezza_segno &&
               std::equal(inizio, inizio + letti, segno_ordine_byte)) {
            const std::size_t altri = leggi_ingresso(inizio + letti, dimensione_buffer - letti);
            if (altri == 0)
                break;
            letti += altri;
        }
        return letti;
    }

    std::streambuf& uscita_;
    bool primo_riempimento_ = true;
    char dati_[dimensione_buffer + 1];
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
