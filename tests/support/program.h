#pragma once

// The program under test: the native build, or the Windows build run under
// wine, which ends its lines with CR LF.

#include <string>
#include <string_view>
#include <vector>

namespace support {

// Under wine, every channel of its log is off but its memory set-up's errors,
// which say when it could not start the program (support::wine_did_not_start).
inline std::vector<std::string> program()
{
#ifdef VOCI_RUNNER
    return {"env", "WINEPREFIX=" VOCI_WINEPREFIX, "WINEDEBUG=-all,err+virtual", VOCI_RUNNER, VOCI_PATH};
#else
    return {VOCI_PATH};
#endif
}

// A text as the program under test writes it.
inline std::string as_written(std::string_view text)
{
    std::string written;
    for (const char c : text) {
#ifdef VOCI_RUNNER
        if (c == '\n')
            written += '\r';
#endif
        written += c;
    }
    return written;
}

}  // namespace support
