// The terminal's settings: which settings count when the program asks whether
// the terminal still holds its key mode, and when the terminal is free to
// change. Then key mode itself, on a pseudo-terminal that the program has for
// its controlling terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <cstddef>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

// Those rules are the file's own, not part of what it offers the rest of the
// program: the test compiles the file itself to reach them.
#include "terminale.cpp"

#include "process.h"

namespace {

using namespace std::chrono_literals;

constexpr int posix_slots[] = {VEOF, VEOL, VERASE, VINTR, VKILL, VMIN, VQUIT, VSTART, VSTOP, VSUSP, VTIME};

bool named_by_posix(std::size_t slot)
{
    return std::find(std::begin(posix_slots), std::end(posix_slots), static_cast<int>(slot)) !=
           std::end(posix_slots);
}

// Every flag on, every control character a value of its own.
termios everything_on()
{
    termios t{};
    t.c_iflag = t.c_oflag = t.c_cflag = t.c_lflag = ~tcflag_t{0};
    for (std::size_t i = 0; i < NCCS; ++i)
        t.c_cc[i] = static_cast<cc_t>(i + 1);
    return t;
}

TEST(SameSettings, TellsApartEveryFlagAndEverySlotPosixNames)
{
    const termios base = everything_on();
    EXPECT_TRUE(stesse_impostazioni(base, base));
    for (tcflag_t termios::*field : {&termios::c_iflag, &termios::c_oflag, &termios::c_cflag, &termios::c_lflag}) {
        termios other = base;
        other.*field &= ~tcflag_t{1};
        EXPECT_FALSE(stesse_impostazioni(base, other));
        EXPECT_FALSE(stesse_impostazioni(other, base));
    }
    for (const int slot : posix_slots) {
        termios other = base;
        other.c_cc[slot] = 0;
        EXPECT_FALSE(stesse_impostazioni(base, other)) << "slot " << slot;
    }
}

// A C library whose termios has more slots than the kernel fills leaves the
// rest as it found them: two reads of the same settings may differ there.
TEST(SameSettings, IgnoresTheSlotsPosixDoesNotName)
{
    const termios base = everything_on();
    termios other = base;
    int ignored = 0;
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (named_by_posix(i))
            continue;
        other.c_cc[i] = static_cast<cc_t>(0xA5);
        ++ignored;
    }
    ASSERT_GT(ignored, 0);
    EXPECT_TRUE(stesse_impostazioni(base, other));
}

// Reaps a child that was given a process group of its own.
struct OwnGroup {
    pid_t pid = -1;
    OwnGroup()
    {
        pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        EXPECT_GT(pid, 0);
        EXPECT_EQ(::setpgid(pid, pid), 0);
    }
    void end()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ~OwnGroup() { end(); }
};

TEST(Foreground, IsFreeUnlessAnotherExistingGroupHasIt)
{
    EXPECT_TRUE(primo_piano_libero(-1)) << "not the controlling terminal";
    EXPECT_TRUE(primo_piano_libero(0)) << "no foreground group, as Linux says it";
    EXPECT_TRUE(primo_piano_libero(::getpgrp()));

    OwnGroup other;
    ASSERT_GT(other.pid, 0);
    EXPECT_FALSE(primo_piano_libero(other.pid)) << "another group has the terminal";
    other.end();
    errno = 0;
    EXPECT_TRUE(primo_piano_libero(other.pid)) << "a value that matches no group, as other systems say it";
    EXPECT_EQ(errno, 0) << "the check must not change errno: the signal handlers use it";
}

// From here on, and in the program this process becomes, every change of a
// terminal's settings fails with EPERM, as on a terminal that refuses them: a
// seccomp filter on the ioctl requests that tcsetattr makes (were it to make
// others, the pause would take its key in key mode, and the test would fail).
// Only Linux has seccomp: elsewhere this fails, and the test is skipped.
bool refuse_terminal_settings()
{
#ifdef __linux__
    constexpr unsigned argument = offsetof(seccomp_data, args[1])
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                                  + 4
#endif
        ;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TCSETS, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TCSETSW, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TCSETSF, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

// The program on a pseudo-terminal that is its controlling terminal.
class OnPseudoTerminal : public testing::Test {
protected:
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave_name = ::ptsname(master);
        // Held open by the test as well, so that the master never reads as
        // ended while the program is not there yet, or no more.
        slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(::tcgetattr(slave, &found), 0);
        ASSERT_NE(found.c_lflag & IEXTEN, 0u) << "a new terminal starts with IEXTEN on";

        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setsid();
            const int terminal = ::open(slave_name.c_str(), O_RDWR);  // the controlling terminal
            if (terminal < 0)
                ::_exit(127);
            ::dup2(terminal, 0);
            ::dup2(terminal, 1);
            ::dup2(terminal, 2);
            ::close(master);
            ::close(slave);
            if (settings_refused && !refuse_terminal_settings()) {
                constexpr char why[] = "the test could not install its seccomp filter\n";
                static_cast<void>(::write(2, why, sizeof why - 1));
                ::_exit(126);
            }
            ::execl(VOCI_PATH, VOCI_PATH, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    void TearDown() override
    {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(slave);
        ::close(master);
    }

    void send(std::string_view bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // Reads the terminal's output until it holds the text, beyond what earlier
    // waits took; false after the limit.
    bool shows(std::string_view text)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            const auto at = output.find(text, seen);
            if (at != std::string::npos) {
                seen = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            output.append(buffer, static_cast<std::size_t>(got));
        }
    }

    termios now() const
    {
        termios t{};
        EXPECT_EQ(::tcgetattr(slave, &t), 0);
        return t;
    }

    // The program's wait status once it has ended; -1 if it is still running
    // after the limit.
    int status()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        int status = -1;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            ::usleep(1000);
        }
        reaped = true;
        return status;
    }

    bool settings_refused = false;  // every change of the terminal's settings fails for the program
    int master = -1;
    int slave = -1;
    std::string slave_name;
    termios found{};
    pid_t pid = -1;
    bool reaped = false;
    std::string output;
    std::size_t seen = 0;
};

const std::string pause_message = "Premere un tasto per continuare . . . ";

// Ctrl+V and Ctrl+O are keys like any other: where IEXTEN stays on, the BSD
// and macOS drivers take them for themselves and the pause goes on waiting.
TEST_F(OnPseudoTerminal, APauseIsInKeyModeWithoutExtendedKeysAndCtrlVOrCtrlOEndsIt)
{
    ASSERT_TRUE(shows("inserire : "));
    send("1 uno\n");
    ASSERT_TRUE(shows(pause_message)) << output;
    const termios pause = now();
    EXPECT_EQ(pause.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(pause.c_iflag & IXON, 0u);
    EXPECT_NE(pause.c_lflag & ISIG, 0u);

    send("\x16");  // Ctrl+V
    ASSERT_TRUE(shows("dato 1 : uno")) << output;
    ASSERT_TRUE(shows("< s / n >"));
    send("n\n");
    ASSERT_TRUE(shows(pause_message)) << output;
    send("\x0f");  // Ctrl+O
    const int ended = status();
    ASSERT_TRUE(WIFEXITED(ended)) << output;
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    EXPECT_TRUE(stesse_impostazioni(now(), found)) << "the terminal is not given back as it was found";
}

// On a Latin-1 terminal y with diaeresis and thorn are the bytes FF FE: typed
// first, they are two letters, not the mark of a UTF-16 file.
TEST_F(OnPseudoTerminal, LettersTypedFirstThatLookLikeAUtf16MarkAreLetters)
{
    ASSERT_TRUE(shows("inserire : "));
    send("\xFF\xFE\n");
    ASSERT_TRUE(shows("inserire : ")) << "not a number: the title again";
    send("1 \xFE\xFF\n");
    ASSERT_TRUE(shows(pause_message)) << output;
    send("x");
    ASSERT_TRUE(shows("dato 1 : \xFE\xFF")) << output;
    ASSERT_TRUE(shows("< s / n >"));
    send("n\n");
    ASSERT_TRUE(shows(pause_message)) << output;
    send("x");
    const int ended = status();
    ASSERT_TRUE(WIFEXITED(ended)) << output;
    EXPECT_EQ(WEXITSTATUS(ended), 0);
}

// A terminal that refuses key mode: a person is still at the keyboard, so the
// pause waits all the same, for a line, which the terminal echoes and Enter
// ends.
class RefusingKeyMode : public OnPseudoTerminal {
protected:
    RefusingKeyMode() { settings_refused = true; }
};

TEST_F(RefusingKeyMode, APauseWaitsForALine)
{
#ifndef __linux__
    GTEST_SKIP() << "the terminal is made to refuse its settings with seccomp, which only Linux has";
#endif
    ASSERT_TRUE(shows("inserire : ")) << output;
    send("1 uno\n");
    ASSERT_TRUE(shows(pause_message)) << output;
    ASSERT_TRUE(support::wait_until_reading_stdin(pid, 20s));
    // Typed once the program waits: whatever it wrote before is on the
    // terminal ahead of the echo.
    send("x");
    ASSERT_TRUE(shows("x")) << output;
    EXPECT_EQ(output.find("Visualizzazione"), std::string::npos) << "the pause did not wait:\n" << output;
    // The whole line is the pause's, however long: none of it reaches the
    // answer, which would otherwise be a "y" and end the dialogue.
    send(std::string(2000, 'y') + "\n");
    ASSERT_TRUE(shows("dato 1 : uno")) << output;
    ASSERT_TRUE(shows("< s / n >"));
    send("s\n");
    ASSERT_TRUE(shows("inserire : ")) << output;
    send("0\n");
    ASSERT_TRUE(shows(pause_message)) << output;
    send("\n");
    ASSERT_TRUE(shows("< s / n >"));
    send("n\n");
    ASSERT_TRUE(shows(pause_message)) << output;
    ASSERT_TRUE(support::wait_until_reading_stdin(pid, 20s));
    send("\n");
    const int ended = status();
    ASSERT_TRUE(WIFEXITED(ended)) << output;
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    EXPECT_TRUE(stesse_impostazioni(now(), found));
}

}  // namespace
