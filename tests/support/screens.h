#pragma once

// The program's screens as they reach redirected output, where each one
// starts with the form feed that stands for a cleared console.

#include <string>
#include <vector>

namespace support::screens {

inline const std::string count_prompt = "Digita il nunmero delle voci che vuoi inserire : ";
inline const std::string title =
    "\n\t\tCaricamento di un array presente nel main,\n\n\t\t\t attraverso una funzione\n\n\n\t" +
    count_prompt;
inline const std::string pause_line = "Premere un tasto per continuare . . . \n";
inline const std::string entry_header = "\n\n\t\t Inserimento dati \n\n";
inline const std::string listing_header = "\n\n\t\tVisualizzazione dati \n\n";
inline const std::string question = "\n\n\tVuoi riprovare ? < s / n >";
// The closing screen up to its pause, and with it.
inline const std::string closing_before_pause =
    "\n\n\t\t\tProgramma terminato\n\n\n\n\t\tPelgarto Demorsio 3 AS INF 6-2-'10\n\n\n"
    "\t\t I.T.I.S. Nevaro Quarzeti - Torvea\n\n\n\t\t";
inline const std::string closing = closing_before_pause + pause_line;

// The entry screen of a pass with this many rows, up to its pause.
inline std::string entry(int rows)
{
    std::string text = "\f" + entry_header;
    for (int i = 1; i <= rows; ++i)
        text += "\n\t Inserisci il " + std::to_string(i) + " dato : ";
    return text + "\n\n" + pause_line;
}

// The listing screen with these rows, up to the repeat question.
inline std::string listing(const std::vector<std::string>& rows)
{
    std::string text = "\f" + listing_header;
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += "\n\t dato " + std::to_string(i + 1) + " : " + rows[i];
    return text + question;
}

// One whole pass that lists these rows.
inline std::string pass(const std::vector<std::string>& rows)
{
    return "\f" + title + entry(static_cast<int>(rows.size())) + listing(rows);
}

}  // namespace support::screens
