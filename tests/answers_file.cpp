// Writes the random dialogue of a seed (support/random_dialogue.h) to standard
// output, byte for byte: an answers file for the page's tests.
//
//   answers_file SEED

#include <cstdio>
#include <cstdlib>
#include <string>

#include "random_dialogue.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: answers_file SEED\n", stderr);
        return 2;
    }
    const std::string text = support::Generator(std::strtoull(argv[1], nullptr, 10)).dialogue();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
