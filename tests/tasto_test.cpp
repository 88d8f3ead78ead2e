// The key reader fed through a pipe: for each kind of key, the bytes sent and
// how many of them make up the key. Whatever follows must be left, in order,
// for the next read: handed back as the one byte read too far, or still unread.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "process.h"
#include "pipe.h"
#include "tasto.h"

namespace {

constexpr int wait_ms = 50;

using support::Pipe;

struct KeyCase {
    const char* name;
    std::string key;    // the bytes one key press sends
    std::string after;  // typed after it

    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class OneKey : public testing::TestWithParam<KeyCase> {};

TEST_P(OneKey, TakesAllOfItsBytesAndLeavesTheRest)
{
    Pipe pipe;
    pipe.send(GetParam().key + GetParam().after);
    const Tasto tasto = leggi_tasto(pipe.read, wait_ms);
    ASSERT_EQ(tasto.esito, EsitoTasto::letto);
    std::string left = tasto.avanzo >= 0 ? std::string(1, static_cast<char>(tasto.avanzo)) : "";
    left += pipe.unread();
    EXPECT_EQ(left, GetParam().after);
}

// Each key is followed by "s\n", an answer typed ahead, or by a byte that can
// look like part of it.
INSTANTIATE_TEST_SUITE_P(
    Keys, OneKey,
    testing::Values(
        KeyCase{"letter", "x", "s\n"}, KeyCase{"enter", "\n", "s\n"}, KeyCase{"ctrl_d", "\x04", "s\n"},
        KeyCase{"ctrl_s", "\x13", "s\n"}, KeyCase{"delete", "\x7f", "s\n"},
        KeyCase{"e_grave", "\xc3\xa8", "s\n"}, KeyCase{"e_grave_then_letter", "\xc3\xa8", "\xc3\xa8"},
        KeyCase{"euro_sign", "\xe2\x82\xac", "s\n"}, KeyCase{"four_byte_letter", "\xf0\x9f\x98\x80", "s\n"},
        KeyCase{"latin1_e_grave", "\xe8", "s\n"}, KeyCase{"latin1_e_grave_twice", "\xe8", "\xe8s"},
        KeyCase{"lead_byte_cut_short_by_escape", "\xc3", "\x1b[A"},
        KeyCase{"stray_continuation_byte", "\x80", "\x80s"}, KeyCase{"overlong_lead_c0", "\xc0", "\x80s"},
        KeyCase{"byte_above_f4", "\xf8", "\x88\x80\x80s"}, KeyCase{"byte_ff", "\xff", "s\n"},
        KeyCase{"escape_alone", "\x1b", ""}, KeyCase{"up", "\x1b[A", "s\n"},
        KeyCase{"ctrl_up", "\x1b[1;5A", "s\n"}, KeyCase{"f5", "\x1b[15~", "s\n"},
        KeyCase{"shift_f5", "\x1b[15;2~", "A"}, KeyCase{"csi_with_intermediate", "\x1b[2 q", "s\n"},
        KeyCase{"sgr_mouse_press", "\x1b[<0;12;5M", "s\n"}, KeyCase{"linux_console_f1", "\x1b[[A", "s\n"},
        KeyCase{"linux_console_f5", "\x1b[[E", "A"}, KeyCase{"ss3_f1", "\x1bOP", "s\n"},
        KeyCase{"ss3_with_modifier", "\x1bO2P", "s\n"}, KeyCase{"ss3_keypad_enter", "\x1bOM", "\n"},
        KeyCase{"alt_letter", "\x1bx", "s\n"}, KeyCase{"alt_e_grave", "\x1b\xc3\xa8", "s\n"},
        KeyCase{"alt_up_rxvt", "\x1b\x1b[A", "s\n"}, KeyCase{"alt_ss3", "\x1b\x1bOP", "s\n"},
        KeyCase{"alt_escape", "\x1b\x1b", "s\n"}, KeyCase{"alt_alt_is_two_keys", "\x1b\x1b", "\x1b"},
        KeyCase{"csi_cut_short_by_escape", "\x1b[1", "\x1b[A"},
        KeyCase{"csi_cut_short_by_a_letter", "\x1b[1", "\xc3\xa8"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A terminal at the end of a slow line may send a key's bytes a moment apart:
// the rest that comes within the wait still belongs to the key.
TEST(KeyReader, TheRestOfAKeyThatComesWithinTheWaitIsPartOfIt)
{
    for (const std::string first : {"\x1b", "\x1b[1;5", "\xe2\x82"}) {
        SCOPED_TRACE(support::escaped(first));
        Pipe pipe;
        pipe.send(first);
        std::thread typist([&] {
            // Sent once the reader waits for more: well within a long wait.
            EXPECT_TRUE(support::wait_until_polling(::getpid(), std::chrono::seconds(15)));
            pipe.send(first == "\x1b" ? "[As" : first == "\x1b[1;5" ? "As" : "\xacs");
        });
        const Tasto tasto = leggi_tasto(pipe.read, 15000);
        typist.join();
        EXPECT_EQ(tasto.esito, EsitoTasto::letto);
        EXPECT_EQ(tasto.avanzo, -1);
        EXPECT_EQ(pipe.unread(), "s");
    }
}

TEST(KeyReader, EndOfInputAndFailureAreToldApart)
{
    Pipe ended;
    ended.close_write();
    EXPECT_EQ(leggi_tasto(ended.read, wait_ms).esito, EsitoTasto::finito);

    const int closed = ::dup(ended.read);
    ::close(closed);
    EXPECT_EQ(leggi_tasto(closed, wait_ms).esito, EsitoTasto::errore);
    EXPECT_EQ(errno, EBADF);
}

TEST(KeyReader, ANonBlockingDescriptorWaitsForTheKey)
{
    Pipe pipe;
    ::fcntl(pipe.read, F_SETFL, O_NONBLOCK);
    std::thread typist([&] {
        // Typed only once the reader has found the pipe empty and waits on it.
        EXPECT_TRUE(support::wait_until_polling(::getpid(), std::chrono::seconds(15)));
        pipe.send("\x1b[Bs");
    });
    const Tasto tasto = leggi_tasto(pipe.read, wait_ms);
    typist.join();
    EXPECT_EQ(tasto.esito, EsitoTasto::letto);
    EXPECT_EQ(tasto.avanzo, -1);
    EXPECT_EQ(pipe.unread(), "s");
}

}  // namespace
