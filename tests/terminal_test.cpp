// The program in a real terminal: an 80x24 tmux pane running an interactive
// POSIX shell with job control, as a person would use it. Every wait looks at
// the screen again each time the pane prints, with a bound; no step sleeps
// and hopes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "process.h"
#include "screens.h"
#include "tmux.h"

namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::string>;

constexpr auto limit = 15s;
namespace screens = support::screens;
using support::rows_of;

const std::string pause_message = rows_of(screens::pause_line).front();
const std::string question = rows_of(screens::question).back();
const Rows title_rows = rows_of(screens::title);
const Rows closing_rows = rows_of(screens::closing);

using support::screen_of;

// The program installs its signal handlers when it first enters key mode.
// Before that, a sanitizer's own handler would take a SIGSEGV sent from
// outside for a crash, report it and exit with status 1.
#ifdef VOCI_SANITIZED
constexpr std::string_view sanitizer_options = "ASAN_OPTIONS=handle_segv=0 ";
#else
constexpr std::string_view sanitizer_options;
#endif

// A clean environment in which $VOCI is the program: its path, whatever it
// holds, reaches the shell as one word.
std::string clean_environment()
{
    return "env -i PATH=/usr/bin:/bin HOME=/tmp TERM=tmux-256color VOCI=" + support::shell_word(VOCI_PATH) +
           " " + std::string(sanitizer_options);
}

// An interactive shell with job control in a clean environment, with "$ " as
// its prompt.
std::string interactive(const std::string& shell)
{
    return clean_environment() + "ENV= PS1='$ ' " + shell;
}

// The shell's prompt at the end of the last row (a program that dies of a
// signal the shell does not report leaves no line end); with a row given,
// below that row.
bool prompt_shown(const Rows& rows, std::string_view below = {})
{
    std::size_t last = rows.size();
    while (last > 0 && rows[last - 1].empty())
        --last;
    if (last == 0 || !rows[last - 1].ends_with("$"))
        return false;
    if (below.empty())
        return true;
    for (std::size_t i = 0; i + 1 < last; ++i)
        if (rows[i] == below)
            return true;
    return false;
}

class Terminal : public support::PaneTest {
protected:
    explicit Terminal(const std::string& command = interactive("sh -i")) : PaneTest(command, limit) {}

    // Nothing is typed before the shell reads it: a command typed ahead of the
    // prompt is echoed before it, and its output shares the prompt's row.
    void SetUp() override { ASSERT_TRUE(prompt()); }

    int commands = 0;

    // Waits for the shell's prompt, below a row when one is given.
    testing::AssertionResult prompt(std::string_view below = {})
    {
        if (pane.wait_for([&](const Rows& rows) { return prompt_shown(rows, below); }, limit))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "no shell prompt" << (below.empty() ? "" : " below ") << below << ":\n"
               << support::shown(pane.screen());
    }

    // Runs a command in the pane's shell and waits until it has finished and
    // the shell prompts again.
    testing::AssertionResult shell(const std::string& command)
    {
        const std::string mark = "done-" + std::to_string(++commands);
        enter(command + "; echo done-$((" + std::to_string(commands) + "))");
        return prompt(mark) << "\nafter: " << command;
    }

    std::string stty() { return support::read_file(path("stty")); }

    // Starts the program as a job of the shell; its process id once the title
    // shows, otherwise -1. Whatever the program leaves unread in the terminal,
    // which the shell would take as a command, goes to the file "rest"; the
    // shell's $? is still the program's status.
    pid_t start_voci()
    {
        enter("ulimit -c 0; sh -c 'echo $$ > pid; exec \"$VOCI\"'; s=$?; t=$(stty -g); stty -icanon min 0 "
              "time 3; cat -v > rest; stty $t; (exit $s)");
        const pid_t voci = support::wait_for_pid_file(path("pid"), limit);
        return voci > 0 && shows(title_rows) ? voci : -1;
    }

    // Starts the program and answers its first prompt; its process id once the
    // first pause shows, otherwise -1.
    pid_t start_and_pause(const std::string& count_line)
    {
        const pid_t voci = start_voci();
        if (voci < 0)
            return -1;
        enter(count_line);
        return shows_line(pause_message) ? voci : -1;
    }

    // Starts the program as a job of its own, after the shell commands given
    // (traps, say); its process id once the title shows, otherwise -1.
    pid_t start_job(const std::string& first = "")
    {
        enter("sh -c '" + first + "echo $$ > pid; exec \"$VOCI\"'");
        const pid_t voci = support::wait_for_pid_file(path("pid"), limit);
        return voci > 0 && shows(title_rows) ? voci : -1;
    }

    // The same, taken to the first pause of "1 uno"; its process id once it
    // waits there for its key, otherwise -1.
    pid_t start_job_at_a_pause(const std::string& first = "")
    {
        const pid_t voci = start_job(first);
        if (voci < 0)
            return -1;
        enter("1 uno");
        return shows_line(pause_message) && support::wait_until_reading_stdin(voci, limit) ? voci : -1;
    }

    // Once the shell prompts again, asks it how the program ended.
    testing::AssertionResult ended_with(int status)
    {
        if (auto ended = prompt(); !ended)
            return ended << "\nafter the program";
        enter("echo status $?");
        return prompt("status " + std::to_string(status));
    }

    // The bytes the pane printed, once a line of them starts with the text
    // (after a line feed, or after the carriage return that bash writes
    // before a command's output).
    std::string log_with_line(std::string_view text)
    {
        std::string log;
        const auto has_line = [&](const std::string& printed) {
            log = printed;
            for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                if (at > 0 && (log[at - 1] == '\n' || log[at - 1] == '\r'))
                    return true;
            return false;
        };
        EXPECT_TRUE(pane.wait_for_log(has_line, limit))
            << "no line \"" << text << "\" in the log:\n"
            << support::escaped(log);
        return log;
    }

    // Every pause ends its line right after the message: no key was echoed.
    void expect_no_key_echoed()
    {
        const std::string log = log_with_line("status ");
        std::size_t pauses = 0;
        for (auto at = log.find(pause_message); at != std::string::npos;
             at = log.find(pause_message, at + 1)) {
            ++pauses;
            EXPECT_EQ(log.substr(at + pause_message.size(), 2), "\r\n")
                << "after pause " << pauses << ": " << support::escaped(log.substr(at, 60));
        }
        EXPECT_GT(pauses, 0u);
    }

    // The program stopped, and the shell, told so, prompting again.
    testing::AssertionResult stopped(pid_t voci)
    {
        if (!support::wait_until_stopped(voci, limit))
            return testing::AssertionFailure() << "the program did not stop:\n"
                                               << support::shown(pane.screen());
        return prompt();
    }

    // Resumes the job stopped at the first pause of "1 uno" and takes the
    // dialogue to its end, one key at each pause.
    void resume_and_finish(pid_t voci)
    {
        enter("fg");
        ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
        finish_from_the_first_pause();
    }

    // From the first pause of "1 uno" to the end, checking that the pause
    // takes one key and that the answer after it is a line again: echoed as
    // it is typed, and taken only on Enter.
    void finish_with_the_answer_as_a_line(pid_t voci)
    {
        pane.type("x");
        ASSERT_TRUE(shows(rows_of(screens::listing({"uno"}))));
        pane.type("n");
        ASSERT_TRUE(shows_line(question + "n"));
        EXPECT_TRUE(support::wait_until_reading_stdin(voci, limit)) << "the answer was taken without Enter";
        pane.press("Enter");
        ASSERT_TRUE(shows(closing_rows));
        pane.type("x");
    }

    // From the first pause of "1 uno" to the end, one key at each pause.
    void finish_from_the_first_pause()
    {
        pane.type("x");  // one key, without Enter, ends the pause
        ASSERT_TRUE(shows(rows_of(screens::listing({"uno"}))));
        enter("n");
        ASSERT_TRUE(shows(closing_rows));
        pane.type("x");
        EXPECT_TRUE(ended_with(0));
    }

    // The pause resumed after a stop did not echo its key: the shell's lines,
    // then the line that ends the pause, then the listing's clear screen.
    void expect_resumed_pause_not_echoed()
    {
        const std::string clear = "\x1b[H\x1b[2J";
        const std::string log = log_with_line("status ");
        const auto resumed = log.rfind("Stopped");
        ASSERT_NE(resumed, std::string::npos);
        const auto listing = log.find(clear, resumed);
        ASSERT_NE(listing, std::string::npos);
        EXPECT_NE(log.substr(listing - 3, 3), "x\r\n")
            << support::escaped(log.substr(resumed, listing - resumed));
    }
};

TEST_F(Terminal, ScreensLookAsDesignedAndTheTerminalIsLeftAsFound)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = start_voci();
    ASSERT_GT(voci, 0);

    enter("2");
    ASSERT_TRUE(shows(rows_of(screens::entry_header + "\n\t Inserisci il 1 dato : ")));
    enter("ciao");
    // Each Enter the user types ends the prompt's line.
    ASSERT_TRUE(shows(
        rows_of(screens::entry_header + "\n\t Inserisci il 1 dato : ciao\n\n\t Inserisci il 2 dato : ")));
    enter("mondo");
    const Rows paused = rows_of(screens::entry_header +
                                "\n\t Inserisci il 1 dato : ciao\n\n\t Inserisci il 2 dato : mondo\n" +
                                "\n\n" + screens::pause_line);
    ASSERT_TRUE(shows(paused));

    // Blocked on the keyboard, with the screen unchanged.
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    EXPECT_EQ(support::shown(pane.screen()), screen_of(paused));

    pane.type("x");
    ASSERT_TRUE(shows(rows_of(screens::listing({"ciao", "mondo"}))));
    enter("n");
    ASSERT_TRUE(shows(closing_rows));
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    pane.type("x");
    EXPECT_TRUE(ended_with(0));

    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
    expect_no_key_echoed();
}

struct Key {
    const char* name;
    std::string bytes;  // what the terminal sends for it

    friend void PrintTo(const Key& key, std::ostream* out) { *out << key.name; }
};

class PauseKey : public Terminal, public testing::WithParamInterface<Key> {};

TEST_P(PauseKey, IsConsumedWholeAtEveryPauseAndNotEchoed)
{
    ASSERT_GT(start_and_pause("1 uno"), 0);  // typed ahead: the count and the first word on one line

    pane.send_bytes(GetParam().bytes);
    ASSERT_TRUE(shows(rows_of(screens::listing({"uno"}))));
    // A byte of the key left behind would be taken as this answer.
    enter("s");
    ASSERT_TRUE(shows(title_rows));
    enter("0");
    ASSERT_TRUE(shows_line(pause_message));
    pane.send_bytes(GetParam().bytes);
    ASSERT_TRUE(shows(rows_of(screens::listing({}))));
    enter("n");
    ASSERT_TRUE(shows(closing_rows));
    pane.send_bytes(GetParam().bytes);
    EXPECT_TRUE(ended_with(0));
    // Nothing of the last key reaches the shell.
    EXPECT_EQ(support::read_file(path("rest")), "");
    expect_no_key_echoed();
}

// Every kind of key is read whole from a pipe (OneKey in tasto_test.cpp);
// here a few prove the wiring through a real terminal: a plain letter; Enter,
// which the terminal turns into a line feed; Ctrl+S, which the terminal would
// keep as flow control; a sequence with a modifier and Alt with a UTF-8
// letter, which arrive in one piece; Escape alone and a Latin-1 letter, which
// end only when the wait for more runs out.
INSTANTIATE_TEST_SUITE_P(Keys, PauseKey,
                         testing::Values(Key{"letter", "x"}, Key{"enter", "\r"}, Key{"ctrl_s", "\x13"},
                                         Key{"ctrl_up", "\x1b[1;5A"}, Key{"alt_e_grave", "\x1b\xc3\xa8"},
                                         Key{"escape", "\x1b"}, Key{"latin1_e_grave", "\xe8"}),
                         [](const testing::TestParamInfo<Key>& info) {
                             return std::string(info.param.name);
                         });

struct TypeAhead {
    const char* name;
    const char* count_line;  // typed at the count
    std::string at_the_pause;

    friend void PrintTo(const TypeAhead& typed, std::ostream* out) { *out << typed.name; }
};

// On a Latin-1 terminal a letter is one byte that looks like the start of a
// longer UTF-8 one, so the key reader reads the byte after it to know. That
// byte was typed after the letter, and after whatever was typed ahead before
// the pause: the dialogue meets it last. Either way here the answer is "s" and
// the count of the new pass 0.
class Latin1KeyAtAPause : public Terminal, public testing::WithParamInterface<TypeAhead> {};

TEST_P(Latin1KeyAtAPause, LeavesWhatFollowsItInTheOrderItWasTyped)
{
    ASSERT_GT(start_and_pause(GetParam().count_line), 0);
    pane.send_bytes(GetParam().at_the_pause);
    ASSERT_TRUE(shows(rows_of(screens::entry(0))));
    pane.send_bytes("\xe8n");  // the answer alone: an Enter left behind would be the closing pause's key
    ASSERT_TRUE(shows(closing_rows));
    pane.type("x");
    EXPECT_TRUE(ended_with(0));
}

INSTANTIATE_TEST_SUITE_P(Typed, Latin1KeyAtAPause,
                         testing::Values(TypeAhead{"keys_typed_after_it", "1 uno", "\xe8s 0\r"},
                                         TypeAhead{"answer_typed_before_it", "1 uno s",
                                                   "\xe8"
                                                   "0\r"}),
                         [](const testing::TestParamInfo<TypeAhead>& info) {
                             return std::string(info.param.name);
                         });

struct Ending {
    const char* name;
    const char* key;  // typed in the pane, or empty to send the signal from outside
    int signal;

    friend void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }
};

// Where the signal comes: at a pause, in key mode; or at the count prompt of
// the next pass, a line read after the terminal was given back, where the
// handlers that a pause installed are still in place.
enum class Where { at_a_pause, at_the_prompt_after_a_pause };

class EndedBySignal : public Terminal, public testing::WithParamInterface<std::tuple<Ending, Where>> {};

TEST_P(EndedBySignal, RestoresTheTerminalAndDiesOfThatSignal)
{
    const auto& [ending, where] = GetParam();
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = start_and_pause("1 uno");
    ASSERT_GT(voci, 0);
    if (where == Where::at_the_prompt_after_a_pause) {
        ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
        pane.type("x");
        ASSERT_TRUE(shows(rows_of(screens::listing({"uno"}))));
        enter("s");
        ASSERT_TRUE(shows(title_rows));
    }
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));

    if (*ending.key)
        pane.press(ending.key);
    else
        ::kill(voci, ending.signal);
    ASSERT_TRUE(ended_with(128 + ending.signal));

    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
}

// The program's lowest real-time signal, which its C library sets: musl keeps
// three more of them for itself than glibc does.
#ifndef VOCI_PROGRAM_SIGRTMIN
#define VOCI_PROGRAM_SIGRTMIN SIGRTMIN
#endif

const Ending ctrl_c{"ctrl_c", "C-c", SIGINT};
const Ending sigterm{"sigterm", "", SIGTERM};

std::string ending_name(const testing::TestParamInfo<std::tuple<Ending, Where>>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Where::at_a_pause ? "_at_a_pause" : "_at_the_prompt_after_a_pause");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndedBySignal,
    testing::Combine(testing::Values(ctrl_c, Ending{"ctrl_backslash", "C-\\", SIGQUIT}, sigterm,
                                     Ending{"sighup", "", SIGHUP}, Ending{"sigusr1", "", SIGUSR1},
                                     Ending{"sigalrm", "", SIGALRM}, Ending{"sigpipe", "", SIGPIPE},
                                     Ending{"sigsegv", "", SIGSEGV}, Ending{"sigabrt", "", SIGABRT},
                                     Ending{"sigxcpu", "", SIGXCPU}, Ending{"sigrtmin", "", VOCI_PROGRAM_SIGRTMIN}),
                     testing::Values(Where::at_a_pause)),
    ending_name);

INSTANTIATE_TEST_SUITE_P(AfterAPause, EndedBySignal,
                         testing::Combine(testing::Values(ctrl_c, sigterm),
                                          testing::Values(Where::at_the_prompt_after_a_pause)),
                         ending_name);

// A signal that whoever started the program set to be ignored stays ignored:
// at a pause it neither ends nor stops the program, which waits on for its key.
class IgnoredAtStart : public Terminal, public testing::WithParamInterface<Ending> {};

TEST_P(IgnoredAtStart, LeavesThePauseWaiting)
{
    const Ending& ending = GetParam();
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = start_job_at_a_pause("trap \"\" " + std::to_string(ending.signal) + "; ");
    ASSERT_GT(voci, 0);

    if (*ending.key)
        pane.press(ending.key);
    else
        ::kill(voci, ending.signal);
    // Caught, the signal would end or stop the program, or make it take the
    // key before this one; ignored, this key ends the pause.
    finish_with_the_answer_as_a_line(voci);
    EXPECT_TRUE(ended_with(0));
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart,
                         testing::Values(ctrl_c, Ending{"ctrl_z", "C-z", SIGTSTP}, sigterm,
                                         Ending{"sighup", "", SIGHUP}, Ending{"sigpipe", "", SIGPIPE}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

// The reader of the output goes away while the program waits for a key: it
// dies of SIGPIPE, and the shell, which repairs nothing, gets its terminal back
// as it was.
TEST_F(Terminal, AReaderGoneAtAPauseLeavesTheTerminalAsFound)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    enter("\"$VOCI\" | head -c 10; stty -g > stty; echo piped-$((1))");
    // The ten bytes head lets through end with the title's first word; the
    // count is typed once they show, so that its echo has a row of its own.
    ASSERT_TRUE(shows_line("\t\tCarica"));
    enter("0");
    ASSERT_TRUE(prompt("piped-1"));
    EXPECT_EQ(stty(), before);
}

// The same with SIGPIPE ignored, as the shell left it: the write at the pause
// fails, and the program ends with one line on standard error and status 1,
// with the terminal given back first.
TEST_F(Terminal, AWriteFailingAtAPauseLeavesTheTerminalAsFound)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    enter("sh -c 'trap \"\" PIPE; \"$VOCI\" 2> err; echo $? > status' | head -c 10; stty -g > stty; "
          "echo piped-$((1))");
    ASSERT_TRUE(shows_line("\t\tCarica"));
    enter("0");
    ASSERT_TRUE(prompt("piped-1"));
    EXPECT_EQ(stty(), before);
    EXPECT_EQ(support::read_file(path("status")), "1\n");
    EXPECT_EQ(support::read_file(path("err")), "voci: standard output: Broken pipe\n");
}

// Suspended while it reads a line, the program goes on reading it after fg.
TEST_F(Terminal, CtrlZAtAPromptAndFgGoOnWithTheSameRead)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = start_voci();
    ASSERT_GT(voci, 0);
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    pane.press("C-z");
    ASSERT_TRUE(stopped(voci));
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
    enter("fg");
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    enter("1 uno");
    ASSERT_TRUE(shows_line(pause_message));
    finish_from_the_first_pause();
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
}

// A terminal that is not the program's controlling one (here, after setsid)
// has no foreground to wait for: its pauses take their keys as anywhere.
TEST_F(Terminal, ATerminalThatIsNotTheControllingOneCountsAsTheForeground)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    enter("setsid -w sh -c 'echo $$ > pid; exec \"$VOCI\"'");
    const pid_t voci = support::wait_for_pid_file(path("pid"), limit);
    ASSERT_GT(voci, 0);
    ASSERT_TRUE(shows(title_rows));
    enter("1 uno");
    ASSERT_TRUE(shows_line(pause_message));
    finish_with_the_answer_as_a_line(voci);
    EXPECT_TRUE(ended_with(0));
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
    expect_no_key_echoed();
}

// What the user sets while the program is suspended is what it leaves behind.
TEST_F(Terminal, SettingsChangedWhileSuspendedAreKept)
{
    const pid_t voci = start_and_pause("1 uno");
    ASSERT_GT(voci, 0);
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    pane.press("C-z");
    ASSERT_TRUE(stopped(voci));
    ASSERT_TRUE(shell("stty erase '^H' -ixon; stty -g > stty"));
    const std::string changed = stty();

    resume_and_finish(voci);
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), changed);
    expect_resumed_pause_not_echoed();
}

// A test that dies half-way (a crash, Ctrl+C on ctest, a timeout's kill)
// leaves no tmux server behind, nor the programs in its panes: here a process
// holding a pane, with the program stopped as a job in it and another copy
// waiting at a pause, is killed outright.
TEST(TmuxPaneLifetime, TheServerAndThePanesProgramsEndWithTheProcessHoldingThem)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(report[0]);
        support::TmuxPane pane(interactive("sh -i"), 80, 24);
        const auto at_prompt = [&] {
            return pane.wait_for([](const Rows& rows) { return prompt_shown(rows); }, limit);
        };
        const auto start = [&](const std::string& name) {
            pane.type("sh -c 'echo $$ > " + name + "; exec \"$VOCI\"'");
            pane.press("Enter");
            const pid_t voci = support::wait_for_pid_file(pane.folder() + "/" + name, limit);
            return voci > 0 && pane.wait_for_line(support::expand_tabs(title_rows.back()), limit) ? voci : -1;
        };
        if (!at_prompt())
            ::_exit(1);
        const pid_t stopped = start("stopped");
        if (stopped < 0 || !support::wait_until_reading_stdin(stopped, limit))
            ::_exit(1);
        pane.press("C-z");
        if (!support::wait_until_stopped(stopped, limit) || !at_prompt())
            ::_exit(1);
        const pid_t paused = start("paused");
        pane.type("0");
        pane.press("Enter");
        if (paused < 0 || !pane.wait_for_line(support::expand_tabs(pause_message), limit) ||
            !support::wait_until_reading_stdin(paused, limit))
            ::_exit(1);
        const std::string line = std::to_string(pane.server()) + " " + std::to_string(stopped) + " " +
                                 std::to_string(paused) + " " + pane.folder() + "\n";
        if (::write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    std::string line;
    pollfd ready{report[0], POLLIN, 0};
    char buffer[4096];
    while (line.find('\n') == std::string::npos && ::poll(&ready, 1, 60000) == 1) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    pid_t server = -1, stopped = -1, paused = -1;
    std::string folder;
    std::istringstream fields(line);
    fields >> server >> stopped >> paused >> std::ws;
    std::getline(fields, folder);
    ASSERT_GT(paused, 0) << "the pane was not set up: " << line;

    EXPECT_TRUE(support::wait_until_gone(server, limit)) << "the tmux server is still running";
    EXPECT_TRUE(support::wait_until_gone(stopped, limit)) << "the program stopped as a job is still there";
    EXPECT_TRUE(support::wait_until_gone(paused, limit)) << "the program at a pause is still running";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A cleared screen is empty with the text at its top left, but what the user
// could scroll back to before is still there.
TEST_F(Terminal, ClearingTheScreenKeepsTheScrollBack)
{
    ASSERT_TRUE(shell("seq 1 200"));
    const int history = pane.history_size();
    ASSERT_GT(history, 150);
    ASSERT_GT(start_voci(), 0);  // the title, alone on the screen
    EXPECT_GE(pane.history_size(), history);
    enter("0");
    ASSERT_TRUE(shows_line(pause_message));
    EXPECT_GE(pane.history_size(), history);
}

struct EndAtTheCount {
    const char* name;
    const char* typed;  // before the Ctrl+D that ends the input
    int ctrl_d;         // a first Ctrl+D hands over what was typed, a second one ends the input
    bool pauses;        // a count was read: its pass goes on to the pause

    friend void PrintTo(const EndAtTheCount& end, std::ostream* out) { *out << end.name; }
};

class CtrlDAtTheCount : public Terminal, public testing::WithParamInterface<EndAtTheCount> {};

// The input ends at the count; whether or not a count came first, the program
// then waits for nothing but the keys of its pauses.
TEST_P(CtrlDAtTheCount, LeadsToAClosingScreenThatStillWaits)
{
    const pid_t voci = start_voci();
    ASSERT_GT(voci, 0);
    pane.type(GetParam().typed);
    for (int i = 0; i < GetParam().ctrl_d; ++i)
        pane.press("C-d");
    if (GetParam().pauses) {
        ASSERT_TRUE(shows_line(pause_message));
        pane.type("x");
    }
    ASSERT_TRUE(shows(closing_rows));
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    EXPECT_EQ(support::shown(pane.screen()), screen_of(closing_rows));
    pane.type("x");
    EXPECT_TRUE(ended_with(0));
}

INSTANTIATE_TEST_SUITE_P(Counts, CtrlDAtTheCount,
                         testing::Values(EndAtTheCount{"alone", "", 1, false},
                                         EndAtTheCount{"after_a_count", "5", 2, true},
                                         EndAtTheCount{"after_a_count_beyond_int", "99999999999", 2, true}),
                         [](const testing::TestParamInfo<EndAtTheCount>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Terminal, AWholeDialogueStartsNoOtherProcess)
{
#ifdef VOCI_SANITIZED
    GTEST_SKIP() << "the sanitizer runtime starts a thread of its own and stops under ptrace";
#endif
    enter("strace -f -e trace=process -o trace \"$VOCI\"");
    ASSERT_TRUE(shows(title_rows));
    enter("1 uno");
    ASSERT_TRUE(shows_line(pause_message));
    pane.press("Up");
    ASSERT_TRUE(shows_line(question));
    enter("n");
    ASSERT_TRUE(shows(closing_rows));
    pane.type("x");
    EXPECT_TRUE(ended_with(0));

    const std::string trace = support::read_file(path("trace"));
    std::size_t execs = 0;
    for (auto at = trace.find("execve("); at != std::string::npos; at = trace.find("execve(", at + 1))
        ++execs;
    EXPECT_EQ(execs, 1u) << trace;
    for (const char* call : {"fork(", "vfork(", "clone(", "clone3("})
        EXPECT_EQ(trace.find(call), std::string::npos) << call << " in:\n" << trace;
}

// The trace's lines from the first that holds the text on; empty when none does.
std::vector<std::string> trace_from(const std::string& trace, std::string_view text)
{
    std::vector<std::string> lines;
    std::istringstream in(trace);
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        found = found || line.find(text) != std::string::npos;
        if (found)
            lines.push_back(line);
    }
    return lines;
}

// Escape alone is a key, but only the wait tells it from the first byte of
// an arrow or a function key: the pause waits 100 ms for the rest, and ends
// when nothing comes. A terminal sends a key's bytes together, so no screen
// shows the wait; the system calls do, as strace times them.
TEST_F(Terminal, EscapeAloneEndsAPauseOnlyOnceTheRestOfAKeyHadTimeToCome)
{
    // The sanitized program's leak check cannot run under ptrace; elsewhere
    // the setting means nothing.
    enter("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 strace -T -o trace -e trace=read,poll,ppoll,select,pselect6 "
          "\"$VOCI\"");
    ASSERT_TRUE(shows(title_rows));
    enter("1 uno");
    ASSERT_TRUE(shows_line(pause_message));
    pane.press("Escape");
    ASSERT_TRUE(shows(rows_of(screens::listing({"uno"}))));
    enter("n");
    ASSERT_TRUE(shows(closing_rows));
    pane.type("x");
    EXPECT_TRUE(ended_with(0));

    const std::string trace = support::read_file(path("trace"));
    const auto lines = trace_from(trace, "read(0, \"\\33\", 1)");
    ASSERT_GE(lines.size(), 2u) << "no read of the Escape alone in:\n" << trace;
    const std::string& wait = lines[1];
    // poll(fds, 1, 100), or ppoll's and select's time as a structure.
    const bool asks_100_ms = wait.starts_with("poll([{fd=0, events=POLLIN}], 1, 100)") ||
                             wait.find("tv_sec=0, tv_nsec=100000000}") != std::string::npos ||
                             wait.find("tv_sec=0, tv_usec=100000}") != std::string::npos;
    EXPECT_TRUE(asks_100_ms) << "after the Escape: " << wait;
    EXPECT_NE(wait.find("= 0 (Timeout) <"), std::string::npos) << "after the Escape: " << wait;
    // A timeout never expires early: the time the wait took is a bound that
    // holds on the busiest machine.
    const auto took = wait.rfind('<');
    ASSERT_NE(took, std::string::npos);
    EXPECT_GE(std::stod(wait.substr(took + 1)), 0.099) << wait;
}

// strace following a running process from outside, into a log, until it is
// told to let go.
class Tracer {
public:
    Tracer(pid_t traced, const std::string& log, const std::vector<std::string>& options)
    {
        std::vector<std::string> argv = {"strace", "-qq", "-o", log, "-p", std::to_string(traced)};
        argv.insert(argv.end(), options.begin(), options.end());
        pid_ = support::spawn(argv, -1, -1, -1);
    }
    ~Tracer() { let_go(); }
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    pid_t pid() const { return pid_; }

    // Detaches (strace does on SIGINT) and waits for strace to end, killing
    // it past the limit; a process stopped when it is let go stays stopped.
    void let_go()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGINT);
        const bool ended = support::poll_until(limit, [&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; });
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        EXPECT_TRUE(ended) << "strace did not let go";
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A pause in the background must not touch the terminal: the shell has it,
// and a program that switched it to key mode there would take the echo and
// line editing from the user typing at the shell's prompt, however briefly.
// It stops at its read instead, and fg resumes it in key mode. The settings
// that show at the end are the same either way: a change made and undone in
// the background shows only in the system calls.
struct Background {
    const char* name;
    // Whether the pause starts there: the program stopped on its way to it
    // (strace sends a SIGTSTP as the pause begins) and then sent on by bg.
    // Otherwise Ctrl+Z stops it at the pause, and bg continues it.
    bool pause_starts_there;

    friend void PrintTo(const Background& c, std::ostream* out) { *out << c.name; }
};

class PauseInTheBackground : public Terminal, public testing::WithParamInterface<Background> {
protected:
    // The trace, once it holds the text; empty after the limit.
    std::string trace_with(std::string_view text)
    {
        std::string trace;
        const bool found = support::poll_until(limit, [&] {
            trace = support::read_file(path("trace"));
            return trace.find(text) != std::string::npos;
        });
        EXPECT_TRUE(found) << "no \"" << text << "\" in the trace:\n" << trace;
        return found ? trace : std::string();
    }
};

TEST_P(PauseInTheBackground, LeavesTheTerminalAloneAndStopsAtItsRead)
{
    const bool starts_there = GetParam().pause_starts_there;
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = starts_there ? start_job() : start_job_at_a_pause();
    ASSERT_GT(voci, 0);
    if (starts_there) {
        ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));  // the count
    } else {
        pane.press("C-z");
        ASSERT_TRUE(stopped(voci));
    }

    // The first signal action the program sets up after its first read is
    // the pause's: it installs its handlers as the pause begins.
    Tracer tracer(voci, path("trace"),
                  starts_there ? std::vector<std::string>{"-e", "inject=rt_sigaction:signal=SIGTSTP:when=1"}
                               : std::vector<std::string>{});
    ASSERT_TRUE(support::wait_until_traced_by(voci, tracer.pid(), limit)) << "strace could not attach";
    if (starts_there) {
        enter("1 uno");
        ASSERT_FALSE(trace_with("--- stopped by SIGTSTP ---").empty());
        ASSERT_TRUE(prompt());
    }
    enter("bg");
    const std::string trace = trace_with("--- stopped by SIGTTIN ---");
    ASSERT_FALSE(trace.empty()) << "not stopped by its read in the background";
    tracer.let_go();
    // Whatever the program wrote in the background, the shell reads commands.
    ASSERT_TRUE(shell(":"));

    std::istringstream calls(trace);
    for (std::string call; std::getline(calls, call);) {
        if (!call.starts_with("ioctl("))
            continue;
        // What a call asks for follows its descriptor: TCGETS, TIOCGPGRP...
        const auto request = call.find(", ") + 2;
        EXPECT_TRUE(call.compare(request, 5, "TCGET") == 0 || call.compare(request, 5, "TIOCG") == 0)
            << "changed the terminal in the background: " << call;
    }

    enter("fg");
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    finish_with_the_answer_as_a_line(voci);
    ASSERT_TRUE(ended_with(0));
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, PauseInTheBackground,
                         testing::Values(Background{"continued_there", false}, Background{"started_there", true}),
                         [](const testing::TestParamInfo<Background>& info) { return std::string(info.param.name); });

// Job control as each common shell does it: a table of shells and of the
// ways a program stopped at a pause is continued, or killed.

struct Shell {
    const char* name;
    const char* program;  // with its arguments
    // Its line editor takes the settings it finds at its prompt for the
    // terminal's own, and puts them back after each line.
    bool keeps_what_its_prompt_found;
    // A job that changes state while the shell writes its prompt interrupts
    // the write (the shell catches SIGCHLD without SA_RESTART): the prompt is
    // lost, and the shell's next builtin reports status 1 for that write.
    bool may_lose_its_prompt;
};

const Shell shells[] = {{"bash", "bash --norc --noprofile", false, false},
                        {"busybox_sh", "busybox sh", true, true},
                        {"dash", "dash", false, false}};

// Every stop but SIGSTOP can be caught, and gives the terminal back first.
enum class Stop { ctrl_z, sigstop_from_outside, sigttin_from_outside, sigttou_from_outside };
enum class Then {
    fg,
    bg_then_fg,
    sigcont_from_outside_then_fg,
    kill_the_job,                     // kill %1, and a continue for the shells that do not send one
    sigterm_and_sigcont_from_outside  // as another terminal would
};

struct JobCase {
    const char* name;
    Stop stop;
    Then then;
    bool sigcont_ignored = false;  // by whoever started the program

    friend void PrintTo(const JobCase& job, std::ostream* out) { *out << job.name; }
};

class JobControl : public Terminal, public testing::WithParamInterface<std::tuple<Shell, JobCase>> {
protected:
    JobControl() : Terminal(interactive(std::string(std::get<0>(GetParam()).program) + " -i")) {}

    // The shell reading commands again after one that let the job change
    // state while it prompts (bg, or a kill and a continue). A shell that may
    // lose that prompt is back once it sleeps waiting for its terminal; a
    // command of its own then shows a prompt, and takes the lost write's status.
    testing::AssertionResult reads_commands_again(std::string_view below)
    {
        if (!std::get<0>(GetParam()).may_lose_its_prompt)
            return prompt(below);
        if (!support::wait_until_polling(pane.process(), limit))
            return testing::AssertionFailure() << "the shell does not wait for its terminal:\n"
                                               << support::shown(pane.screen());
        return shell(":");
    }
};

TEST_P(JobControl, AProgramStoppedAtAPauseGoesOnInKeyModeOrDiesWithTheTerminalAsFound)
{
    const JobCase& job = std::get<1>(GetParam());
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = start_job_at_a_pause(job.sigcont_ignored ? "trap \"\" CONT; " : "");
    ASSERT_GT(voci, 0);

    switch (job.stop) {
    case Stop::ctrl_z:
        pane.press("C-z");
        break;
    case Stop::sigstop_from_outside:
        ::kill(voci, SIGSTOP);
        break;
    case Stop::sigttin_from_outside:
        ::kill(voci, SIGTTIN);
        break;
    case Stop::sigttou_from_outside:
        ::kill(voci, SIGTTOU);
        break;
    }
    ASSERT_TRUE(stopped(voci));
    if (job.stop != Stop::sigstop_from_outside) {
        ASSERT_TRUE(shell("stty -g > stty"));
        EXPECT_EQ(stty(), before) << "suspended with the terminal changed";
    }

    const long waited = support::times_waited(voci);
    switch (job.then) {
    case Then::fg:
        break;
    case Then::bg_then_fg:
        // In the background the pause's read stops it again (SIGTTIN).
        enter("bg");
        ASSERT_TRUE(support::wait_until_stopped(voci, limit, waited));
        ASSERT_TRUE(reads_commands_again("$ bg"));
        break;
    case Then::sigcont_from_outside_then_fg:
        ::kill(voci, SIGCONT);
        ASSERT_TRUE(support::wait_until_stopped(voci, limit, waited));
        break;
    case Then::kill_the_job:
        enter("kill %1; kill -CONT %1");
        break;
    case Then::sigterm_and_sigcont_from_outside:
        ::kill(voci, SIGTERM);
        ::kill(voci, SIGCONT);
        break;
    }

    const bool killed = job.then == Then::kill_the_job || job.then == Then::sigterm_and_sigcont_from_outside;
    if (killed) {
        ASSERT_TRUE(support::wait_until_gone(voci, limit)) << "killed, yet not dead without fg";
        ASSERT_TRUE(job.then == Then::kill_the_job ? reads_commands_again({}) : prompt());
    } else {
        enter("fg");
        ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
        finish_with_the_answer_as_a_line(voci);
        ASSERT_TRUE(ended_with(0));
        expect_resumed_pause_not_echoed();
    }
    ASSERT_TRUE(shell("stty -g > stty"));
    // Stopped from outside, the program had no chance to give the terminal
    // back; killed in the background, it gives it back only if the terminal
    // still holds its key mode. A line editor that took that key mode at its
    // prompt for the terminal's own keeps it, whatever the program does.
    if (killed && job.stop == Stop::sigstop_from_outside &&
        std::get<0>(GetParam()).keeps_what_its_prompt_found)
        EXPECT_NE(stty(), before) << "the shell no longer keeps the key mode: expect the settings found";
    else
        EXPECT_EQ(stty(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Shells, JobControl,
    testing::Combine(
        testing::ValuesIn(shells),
        testing::Values(JobCase{"ctrl_z_fg", Stop::ctrl_z, Then::fg},
                        JobCase{"ctrl_z_bg_fg", Stop::ctrl_z, Then::bg_then_fg},
                        JobCase{"ctrl_z_kill", Stop::ctrl_z, Then::kill_the_job},
                        JobCase{"sigstop_fg", Stop::sigstop_from_outside, Then::fg},
                        JobCase{"sigttin_fg", Stop::sigttin_from_outside, Then::fg},
                        JobCase{"sigttou_bg_fg", Stop::sigttou_from_outside, Then::bg_then_fg},
                        JobCase{"sigstop_sigcont_fg", Stop::sigstop_from_outside,
                                Then::sigcont_from_outside_then_fg},
                        JobCase{"sigstop_sigterm_sigcont", Stop::sigstop_from_outside,
                                Then::sigterm_and_sigcont_from_outside},
                        JobCase{"ctrl_z_bg_fg_sigcont_ignored", Stop::ctrl_z, Then::bg_then_fg, true},
                        JobCase{"sigstop_sigcont_fg_sigcont_ignored", Stop::sigstop_from_outside,
                                Then::sigcont_from_outside_then_fg, true},
                        // Continued by fg straight from SIGSTOP, the program learns of it
                        // only through SIGCONT, which it catches though it was ignored.
                        JobCase{"sigstop_fg_sigcont_ignored", Stop::sigstop_from_outside, Then::fg, true})),
    [](const testing::TestParamInfo<std::tuple<Shell, JobCase>>& info) {
        return std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param).name;
    });

// The program as the terminal's own command, under a shell that runs it
// without job control: its process group is orphaned, and the kernel discards
// the stop of a Ctrl+Z. The pause goes on in key mode.
class OwnCommandOfTheTerminal : public Terminal, public testing::WithParamInterface<Shell> {
protected:
    OwnCommandOfTheTerminal()
        : Terminal(clean_environment() + GetParam().program +
                   " -c 'stty -g > before; sh -c \"echo \\$\\$ > pid; exec \\\"\\$VOCI\\\"\"; s=$?; stty -g "
                   "> after; "
                   "echo status $s'")
    {
    }
    void SetUp() override {}
};

TEST_P(OwnCommandOfTheTerminal, CtrlZAtAPauseCannotStopItAndKeepsKeyMode)
{
    const pid_t voci = support::wait_for_pid_file(path("pid"), limit);
    ASSERT_GT(voci, 0);
    ASSERT_TRUE(shows(title_rows));
    enter("1 uno");
    ASSERT_TRUE(shows_line(pause_message));
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));

    const long waited = support::times_waited(voci);
    pane.press("C-z");
    // Woken by the signal, and back to waiting for the key.
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit, waited));
    finish_with_the_answer_as_a_line(voci);
    ASSERT_TRUE(shows_line("status 0"));
    EXPECT_EQ(support::read_file(path("after")), support::read_file(path("before")));
    expect_no_key_echoed();
}

INSTANTIATE_TEST_SUITE_P(Shells, OwnCommandOfTheTerminal, testing::ValuesIn(shells),
                         [](const testing::TestParamInfo<Shell>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// A signal mask is inherited through exec: whoever started the program may
// have left signals blocked. The program unblocks those it handles. With
// SIGCONT blocked it would not learn that fg continued it after a stop from
// outside, and the pause would read in line mode: the key echoed, and Enter
// needed.
class BlockedAtStart : public Terminal, public testing::WithParamInterface<Shell> {
protected:
    BlockedAtStart() : Terminal(interactive(std::string(GetParam().program) + " -i")) {}

    // Starts the program as a job with these signals blocked (env's
    // --block-signal: every signal when none is named), and takes it to the
    // first pause of "1 uno"; its process id once it waits there, otherwise -1.
    pid_t start_blocked_at_a_pause(const std::string& signals)
    {
        enter("sh -c 'echo $$ > pid; exec env --block-signal" + signals + " \"$VOCI\"'");
        const pid_t voci = support::wait_for_pid_file(path("pid"), limit);
        if (voci < 0 || !shows(title_rows))
            return -1;
        enter("1 uno");
        return shows_line(pause_message) && support::wait_until_reading_stdin(voci, limit) ? voci : -1;
    }
};

TEST_P(BlockedAtStart, SigcontBlockedAStopFromOutsideAndFgLeaveThePauseInKeyMode)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = start_blocked_at_a_pause("=CONT");
    ASSERT_GT(voci, 0);
    ::kill(voci, SIGSTOP);
    ASSERT_TRUE(stopped(voci));
    enter("fg");
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    finish_with_the_answer_as_a_line(voci);
    ASSERT_TRUE(ended_with(0));
    expect_resumed_pause_not_echoed();
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
}

// Every signal blocked: Ctrl+C at a pause still gives the terminal back and
// ends the program by SIGINT.
TEST_P(BlockedAtStart, EverySignalBlockedCtrlCAtAPauseEndsItWithTheTerminalAsFound)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    ASSERT_GT(start_blocked_at_a_pause(""), 0);
    pane.press("C-c");
    ASSERT_TRUE(ended_with(128 + SIGINT));
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
}

INSTANTIATE_TEST_SUITE_P(Shells, BlockedAtStart, testing::ValuesIn(shells),
                         [](const testing::TestParamInfo<Shell>& info) {
                             return std::string(info.param.name);
                         });

// Ctrl+Z while a line is read (the answer, then the next count), once a pause
// has set up the handling of signals: the program stops with the terminal as
// the shell gave it, and after fg the same read goes on, in line mode.
class SuspendedAtALineAfterAPause : public Terminal, public testing::WithParamInterface<Shell> {
protected:
    SuspendedAtALineAfterAPause() : Terminal(interactive(std::string(GetParam().program) + " -i")) {}

    // Ctrl+Z at the read the program is in, the settings checked while it is
    // stopped, then fg; true once it reads again.
    testing::AssertionResult suspend_and_resume(pid_t voci, const std::string& before)
    {
        if (!support::wait_until_reading_stdin(voci, limit))
            return testing::AssertionFailure() << "not reading:\n" << support::shown(pane.screen());
        pane.press("C-z");
        if (auto stop = stopped(voci); !stop)
            return stop;
        if (auto asked = shell("stty -g > stty"); !asked)
            return asked;
        if (stty() != before)
            return testing::AssertionFailure() << "suspended with the terminal changed: " << stty();
        enter("fg");
        if (!support::wait_until_reading_stdin(voci, limit))
            return testing::AssertionFailure() << "not reading after fg:\n" << support::shown(pane.screen());
        return testing::AssertionSuccess();
    }
};

TEST_P(SuspendedAtALineAfterAPause, LeavesTheTerminalAsFoundAndTheDialogueGoesOnAfterFg)
{
    ASSERT_TRUE(shell("stty -g > stty"));
    const std::string before = stty();
    const pid_t voci = start_job_at_a_pause();
    ASSERT_GT(voci, 0);
    pane.type("x");
    ASSERT_TRUE(shows(rows_of(screens::listing({"uno"}))));

    // After fg the read goes on in line mode: what is typed is echoed on a row
    // of its own, below the shell's lines, and Enter hands it over.
    ASSERT_TRUE(suspend_and_resume(voci, before));  // at the answer
    pane.type("s");
    ASSERT_TRUE(shows_line("s")) << "not echoed";
    pane.press("Enter");
    ASSERT_TRUE(shows(title_rows));

    ASSERT_TRUE(suspend_and_resume(voci, before));  // at the count
    pane.type("1 uno");
    ASSERT_TRUE(shows_line("1 uno")) << "not echoed";
    pane.press("Enter");
    ASSERT_TRUE(shows_line(pause_message));
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    finish_with_the_answer_as_a_line(voci);
    ASSERT_TRUE(ended_with(0));
    ASSERT_TRUE(shell("stty -g > stty"));
    EXPECT_EQ(stty(), before);
}

INSTANTIATE_TEST_SUITE_P(Shells, SuspendedAtALineAfterAPause, testing::ValuesIn(shells),
                         [](const testing::TestParamInfo<Shell>& info) {
                             return std::string(info.param.name);
                         });

// The cost of the wait for the rest of a key, at the closing pause, as the
// manual states it: nothing reads after that pause, so a key typed within the
// wait after Escape (read as Alt and that key) or after a Latin-1 letter that
// looks like the start of a UTF-8 one (read to know that the letter has
// ended) never reaches the shell. Here the next command comes with the key,
// well within the wait; the shell gets the rest of it.
class ClosingPauseWait : public Terminal, public testing::WithParamInterface<Key> {};

TEST_P(ClosingPauseWait, TakesTheFirstKeyTypedWithinItAndTheShellGetsTheRest)
{
    const pid_t voci = start_and_pause("1 uno");
    ASSERT_GT(voci, 0);
    pane.type("x");
    ASSERT_TRUE(shows(rows_of(screens::listing({"uno"}))));
    enter("n");
    ASSERT_TRUE(shows(closing_rows));
    ASSERT_TRUE(support::wait_until_reading_stdin(voci, limit));
    pane.send_bytes(GetParam().bytes + "echo ABC\r");
    ASSERT_TRUE(ended_with(0));
    EXPECT_EQ(support::read_file(path("rest")), "cho ABC\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingPauseWait,
                         testing::Values(Key{"escape", "\x1b"}, Key{"latin1_a_grave", "\xe0"}),
                         [](const testing::TestParamInfo<Key>& info) {
                             return std::string(info.param.name);
                         });
