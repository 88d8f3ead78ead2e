// Prints what byte_annunciati (src/lettura.h) gives for every byte, 0 to 255,
// one a line: the rule the page's script is held against
// (web/lettere.test.mjs).

#include <cstdio>

#include "lettura.h"

int main()
{
    for (int byte = 0; byte < 256; ++byte)
        std::printf("%d\n", byte_annunciati(static_cast<unsigned char>(byte)));
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
