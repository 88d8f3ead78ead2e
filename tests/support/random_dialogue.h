#pragma once

// Random dialogues for the program, from a seed: counts in and out of range,
// words of every kind of byte (UTF-8 letters of 2 to 4 bytes, NUL, stray and
// invalid bytes, control characters, letters cut short), long words across
// a row's end, several passes, input that ends mid-pass. The same seed gives
// the same dialogue everywhere: the fuzz test feeds them to the program, and
// answers_file writes one as an answers file for the page's tests.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace support {

class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    std::string dialogue()
    {
        std::string text;
        const int passes = between(1, 4);
        for (int pass = 0; pass < passes; ++pass) {
            if (chance(0.2))
                text += separator();
            const std::string n = count();
            text += n + separator();
            int words = std::clamp(std::atoi(n.c_str()), 0, 5);
            if (chance(0.3))
                words += between(-2, 2);
            for (int i = 0; i < words; ++i)
                text += word() + separator();
            text += (pass + 1 < passes ? answer() : (chance(0.8) ? "n" : answer())) + separator();
        }
        if (chance(0.3))
            text.resize(random_() % (text.size() + 1));  // the input is cut off
        return text;
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    template <typename T> const T& pick(const std::vector<T>& options)
    {
        return options[random_() % options.size()];
    }
    char byte_between(int low, int high) { return static_cast<char>(between(low, high)); }
    std::string digits(int n)
    {
        std::string text(1, byte_between('1', '9'));
        while (static_cast<int>(text.size()) < n)
            text += byte_between('0', '9');
        return text;
    }

    std::string separator()
    {
        static const std::vector<std::string> kinds = {" ", "\n", "\n", "\t", "\r\n", "\v", "\f", "  \n\n"};
        std::string text = pick(kinds);
        while (chance(0.15))
            text += pick(kinds);
        return text;
    }

    std::string count()
    {
        switch (between(0, 9)) {
        case 0:
            return std::string("-").append(std::to_string(between(1, 9)));
        case 1:
            return std::string("+").append(std::to_string(between(0, 7)));
        case 2:
            return std::string(static_cast<std::size_t>(between(1, 4)), '0')
                .append(std::to_string(between(0, 7)));
        case 3:
            return std::string(chance(0.5) ? "-" : "").append(digits(between(10, 40)));
        case 4:
            return pick<std::string>({"2147483647", "2147483648", "-2147483648", "-2147483649"});
        case 5:
            return pick<std::string>({"tre", "x3", "-", "+", "--1", "+-2", "\xc3\xa8", "\xff", "abc"});
        default:
            return std::to_string(between(0, 7));
        }
    }

    // One letter or byte of a word: mostly ASCII, then UTF-8 letters of 2 to
    // 4 bytes, NUL, stray high bytes and control characters, runs of the
    // bytes 80-BF that a Windows-1252 file holds as letters, and letters cut
    // short.
    std::string piece()
    {
        switch (between(0, 19)) {
        case 0:
            return {'\xc3', byte_between(0x80, 0xBF)};
        case 1:
            return {'\xe2', '\x82', '\xac'};
        case 2:
            return {byte_between(0xE1, 0xEC), byte_between(0x80, 0xBF), byte_between(0x80, 0xBF)};
        case 3:
            return {'\xf0', '\x9f', byte_between(0x80, 0xBF), byte_between(0x80, 0xBF)};
        case 4:
            return std::string(1, '\0');
        case 5:
            return std::string(1, byte_between(0x80, 0xFF));
        case 6:
            return std::string(1, pick<char>({'\x01', '\x07', '\x08', '\x1b', '\x7f'}));
        case 7:
            return std::string(1, byte_between('0', '9'));
        case 8:
            // A run of letters of a Windows-1252 file: euro, degree, guillemets...
            return std::string(static_cast<std::size_t>(between(1, 5)), byte_between(0x80, 0xBF));
        case 9:
            // A lead byte that takes only part of 80-BF after it, then one of them.
            return {pick<char>({'\xe0', '\xed', '\xf0', '\xf4'}), byte_between(0x80, 0xBF)};
        case 10:
            // A letter that never comes whole: its lead and fewer bytes than it announces.
            return pick<std::string>({"\xc3", "\xe2", "\xe2\x82", "\xf0", "\xf0\x9f", "\xf0\x9f\x98"});
        default:
            return std::string(1, byte_between('a', 'z'));
        }
    }

    std::string word()
    {
        const int length = chance(0.5) ? between(1, 8) : chance(0.8) ? between(26, 33) : between(100, 600);
        std::string text;
        while (static_cast<int>(text.size()) < length)
            text += piece();
        return text;
    }

    std::string answer()
    {
        switch (between(0, 5)) {
        case 0:
            return word();
        case 1:
            return pick<std::string>({"si", "Si", "sono", "no", "No", "nulla"});
        case 2:
            return pick<std::string>({"1", "?", "!", "\xc3\xa8", "\xd3", std::string(1, '\0')});
        default:
            return pick<std::string>({"s", "S", "n", "N"});
        }
    }

    std::mt19937_64 random_;
};

}  // namespace support
