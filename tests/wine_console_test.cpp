// The Windows build at a real console: wine started from a shell in an 80x24
// tmux pane gives voci.exe a console of its own, where the screen is cleared
// with "cls" and each pause is the command interpreter's "pause". Every wait,
// with a bound, looks at the pane each time it prints, or polls a file the
// program writes; no step sleeps and hopes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "program.h"
#include "screens.h"
#include "tmux.h"

namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::string>;

// Wine starts a Windows process, and the command interpreter for each screen,
// in tenths of a second; a busy machine may take many times that.
constexpr auto limit = 60s;
// A file the program writes, or a setting of the terminal, shows nothing in
// the pane: it is read again this often.
constexpr auto file_poll_interval = 10ms;
namespace screens = support::screens;
using support::rows_of;

std::string screen_of(std::string_view text)
{
    return support::screen_of(rows_of(text));
}

std::string prompt(int row)
{
    return "\n\t Inserisci il " + std::to_string(row) + " dato : ";
}

// What the file holds so far; nothing before the program has created it.
std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string home()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "/tmp";
}

// A plain POSIX shell; Ctrl+Z is no suspend key there, so that it reaches
// the console as the Windows end of input instead of stopping wine. Wine's log
// is off but for its memory set-up's errors, which show on the screen when it
// could not start the program.
std::string wine_shell()
{
    return "env -i PATH=/usr/bin:/bin HOME=" + support::shell_word(home()) +
           " TERM=tmux-256color LANG=C.UTF-8 WINEPREFIX=" + support::shell_word(VOCI_WINEPREFIX) +
           " WINEDEBUG=-all,err+virtual PS1='$ ' sh -i";
}

class WineConsole : public support::PaneTest {
protected:
    WineConsole() : PaneTest(wine_shell(), limit) {}

    std::string pause_message;  // the system's own, learnt at the first pause

    // Runs the command line from a screen that holds the shell's own text; the
    // shell then reports the status on a row of its own (the last pause leaves
    // the cursor after its message).
    // keys_at_the_console: the test goes on to type at the console; with
    // standard input from a pipe it types nothing there, and wine's console
    // may leave the terminal as it is.
    // A start that wine failed before the program ran (its line about the
    // page shared with every process, or its server's reset connection, then
    // status 1) is made once more, as support::run does.
    void start(const std::string& command, bool keys_at_the_console = true)
    {
        const std::string line = "stty susp undef; echo left by the shell; " + command + "; printf '\\nstatus %s\\n' $?";
        enter(line);
        if (!keys_at_the_console)
            return;
        // Wine's console reads the keys itself, unechoed, once it has taken
        // the terminal, a moment after it shows its first screen; before, the
        // terminal would echo them and hold them for a line.
        bool taken = false;
        for (int attempt = 1; attempt <= 2 && !taken; ++attempt) {
            bool not_started = false;
            taken = support::poll_until(
                limit,
                [&] {
                    if ((pane.settings().c_lflag & (ECHO | ICANON)) == 0)
                        return true;
                    const std::string screen = support::shown(pane.screen());
                    not_started = screen.find("status 1") != std::string::npos &&
                                  (screen.find("virtual_alloc_first_teb") != std::string::npos ||
                                   screen.find("wine client error:0:") != std::string::npos);
                    return not_started;
                },
                file_poll_interval) &&
                !not_started;
            if (!not_started)
                break;
            std::cerr << "wine did not start the program, and the start is made once more:\n"
                      << support::shown(pane.screen()) << '\n';
            enter(line);
        }
        EXPECT_TRUE(taken) << "wine's console did not take the terminal";
    }

    std::string voci() const
    {
        return support::shell_word(VOCI_RUNNER) + " " + support::shell_word(VOCI_PATH);
    }

    // Waits until the screen is the text followed by the pause message, on the
    // row where the text ends; the message must be the one the first pause
    // showed, if one was seen.
    testing::AssertionResult shows_paused(std::string_view text)
    {
        const std::string before = screen_of(std::string(text) + "x");
        const std::string expected = before.substr(0, before.size() - 1);
        std::string last;
        const bool paused = pane.wait_for(
            [&](const Rows& rows) {
                last = support::shown(rows);
                if (last.size() <= expected.size() || last.compare(0, expected.size(), expected) != 0)
                    return false;
                const std::string message = last.substr(expected.size());
                return message.find('\n') == std::string::npos &&
                       (pause_message.empty() || message == pause_message);
            },
            limit);
        if (!paused)
            return testing::AssertionFailure() << "expected a pause after:\n"
                                               << expected << "\n---- actual screen:\n"
                                               << last;
        pause_message = last.substr(expected.size());
        return testing::AssertionSuccess();
    }

    // The file, once it holds the text; what it held at the time limit otherwise.
    std::string file_with(const std::string& name, const std::string& text)
    {
        std::string content;
        support::poll_until(
            limit,
            [&] {
                content = contents(path(name));
                return content.find(text) != std::string::npos;
            },
            file_poll_interval);
        return content;
    }

    // Waits until the file holds the text and something after it: the pause
    // message the command interpreter writes there.
    testing::AssertionResult paused_in_file(const std::string& name, const std::string& text)
    {
        std::string content;
        if (support::poll_until(
                limit,
                [&] {
                    content = contents(path(name));
                    const auto at = content.rfind(text);
                    return at != std::string::npos && at + text.size() < content.size();
                },
                file_poll_interval))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "no pause after " << support::escaped(text) << " in " << support::escaped(content);
    }
};

// One dialogue: the title on an emptied console; at the first pause the repeat
// answer "s" is already typed, and the key that ends the pause must reach no
// read: if it reached the count of the new pass, "1 due" would become "x1 due",
// not a number; if the pause did not wait, the key would be that count. At the
// second pause the key is "s": were it left for the answer, the "n" typed at
// the question would meet a new pass instead of the closing screen.
TEST_F(WineConsole, PausesWaitForAKeyThatReachesNoReadAndTypeAheadIsKept)
{
    start(voci());
    ASSERT_TRUE(shows(screen_of(screens::title)));

    enter("1 uno s");
    ASSERT_TRUE(shows_paused(screens::entry_header + prompt(1) + "\n\n"));
    pane.type("x");
    ASSERT_TRUE(shows(screen_of(screens::title)));

    enter("1 due");
    ASSERT_TRUE(shows_paused(screens::entry_header + prompt(1) + "\n\n"));
    pane.type("s");
    ASSERT_TRUE(shows(screen_of(screens::listing_header + "\n\t dato 1 : due" + screens::question)));

    enter("n");
    ASSERT_TRUE(shows_paused(screens::closing_before_pause));
    pane.type("x");
    EXPECT_TRUE(shows_line("status 0"));
}

// Ctrl+Z and Enter end the input at a Windows console: at the count, the
// dialogue goes to its closing screen, which still waits for a key.
TEST_F(WineConsole, CtrlZEnterAtTheCountLeadsToTheClosingScreen)
{
    start(voci());
    ASSERT_TRUE(shows(screen_of(screens::title)));
    pane.press("C-z");
    pane.press("Enter");
    ASSERT_TRUE(shows_paused(screens::closing_before_pause));
    pane.type("x");
    EXPECT_TRUE(shows_line("status 0"));
}

struct CodePageCase {
    const char* name;
    int code_page;                    // 0: the one wine's console starts with, 437
    std::vector<std::string> typed;   // UTF-8, as the terminal sends it
    std::vector<std::string> stored;  // the bytes listed, in the console's code page

    friend void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.name; }
};

class CodePage : public WineConsole, public testing::WithParamInterface<CodePageCase> {};

// Typed at the console with the output in a file, where the listing shows the
// bytes each row holds. The console hands the program its input code page;
// there an accented letter can be one byte in the range of UTF-8's
// continuation bytes, which a UTF-8 cut would drop with the letter before it.
TEST_P(CodePage, LongWordsKeepEveryWholeLetter)
{
    const CodePageCase& c = GetParam();
    std::string command =
        "cp " + support::shell_word(VOCI_PATH) + " voci.exe && " + support::shell_word(VOCI_RUNNER) + " ";
    if (c.code_page == 0)
        command += "voci.exe > out.txt";
    else
        command += "cmd /c \"chcp " + std::to_string(c.code_page) + " > nul & voci.exe > out.txt\"";
    start(command);
    ASSERT_FALSE(file_with("out.txt", support::as_written(screens::count_prompt)).empty());

    enter(std::to_string(c.typed.size()));
    for (const auto& word : c.typed) {
        pane.send_bytes(word);
        pane.press("Enter");
    }
    ASSERT_TRUE(
        paused_in_file("out.txt", support::as_written(prompt(static_cast<int>(c.typed.size())) + "\n\n")));
    pane.type("x");
    const std::string listing = support::as_written(screens::listing(c.stored));
    const std::string out = file_with("out.txt", listing);
    EXPECT_NE(out.find(listing), std::string::npos) << support::escaped(out);

    enter("n");
    ASSERT_TRUE(
        paused_in_file("out.txt", support::as_written("\t\t I.T.I.S. Nevaro Quarzeti - Torvea\n\n\n\t\t")));
    pane.type("x");
    EXPECT_TRUE(shows_line("status 0"));
}

const std::string a28(28, 'a');
const std::string a29(29, 'a');
const std::string b26(26, 'b');
const std::string b27(27, 'b');

INSTANTIATE_TEST_SUITE_P(
    Console, CodePage,
    testing::Values(
        // e acute is 0x82 and e grave 0x8A in code pages 437 and 850.
        CodePageCase{"as_wine_starts", 0, {a29 + "é", b26 + "èèèè"}, {a29, b26 + "\x8a\x8a\x8a"}},
        CodePageCase{"western_european_850", 850, {a29 + "é", b26 + "èèèè"}, {a29, b26 + "\x8a\x8a\x8a"}},
        CodePageCase{"utf8_65001", 65001, {a28 + "é", b27 + "èè"}, {a28, b27 + "\xc3\xa8"}},
        // Hiragana a and i are 82 A0 and 82 A2 in code page 932.
        CodePageCase{"japanese_932", 932, {a28 + "あ", b27 + "あい"}, {a28, b27 + "\x82\xa0"}}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

// Where the command interpreter cannot start (a lab's policy blocks cmd.exe,
// or ComSpec names nothing: here a prefix whose ComSpec is C:\nowhere\cmd.exe),
// each screen still starts on an emptied console, and each pause still waits
// for one key, not echoed, under the Italian message. The answers are typed
// ahead of each pause: had the first pause not waited, its key would have
// reached the count of the next pass, "x0" is no number, and the second pause
// would never come.
TEST_F(WineConsole, WithoutACommandInterpreterScreensAreClearedAndPausesWait)
{
    const std::string message = "Premere un tasto per continuare . . .";
    pause_message = message;
    start("WINEPREFIX=" + support::shell_word(VOCI_WINEPREFIX_WITHOUT_CMD) + " " + voci());
    ASSERT_TRUE(shows(screen_of(screens::title)));

    enter("0 s");
    ASSERT_TRUE(shows_paused(screens::entry_header + "\n\n"));
    pane.type("x");
    ASSERT_TRUE(shows(screen_of(screens::title)));

    enter("0 n");
    ASSERT_TRUE(shows_paused(screens::entry_header + "\n\n"));
    pane.type("x");
    ASSERT_TRUE(shows_paused(screens::closing_before_pause));
    pane.type("y");
    ASSERT_TRUE(shows_line("status 0"));
    EXPECT_TRUE(shows_line(support::expand_tabs("\t\t" + message)));
}

struct AnswersFileCase {
    const char* name;
    std::string bytes;  // the file, as its editor saved it

    friend void PrintTo(const AnswersFileCase& c, std::ostream* out) { *out << c.name; }
};

class AnswersFile : public WineConsole, public testing::WithParamInterface<AnswersFileCase> {};

// The same with the screens going to a file: each pause writes its message
// there, as the command interpreter's would, waits for a key at the console,
// and ends the message's line. Had the first pause not waited, its key would
// have met the count of the second pass, and the file would hold a third title.
// Nothing shows when wine's console has taken the terminal, and an Enter typed
// before that passes through the terminal's line discipline, which turns it
// into a line feed, not an Enter to the console: with -icrnl it stays a CR.
TEST_F(WineConsole, WithoutACommandInterpreterPausesWaitWithTheScreensInAFile)
{
    start("stty -icrnl; WINEPREFIX=" + support::shell_word(VOCI_WINEPREFIX_WITHOUT_CMD) + " " + voci() +
          " > out.txt; status=$?; stty icrnl; (exit $status)");
    ASSERT_FALSE(file_with("out.txt", support::as_written(screens::count_prompt)).empty());
    enter("0 s");
    ASSERT_TRUE(paused_in_file("out.txt", support::as_written(screens::entry_header + "\n\n")));
    pane.type("x");
    const std::string two_titles = support::as_written(screens::pass({}) + "\f" + screens::title);
    ASSERT_EQ(file_with("out.txt", two_titles), two_titles);
    enter("0 n");
    ASSERT_TRUE(paused_in_file("out.txt", two_titles + support::as_written("\f" + screens::entry_header + "\n\n")));
    pane.type("x");
    ASSERT_TRUE(paused_in_file("out.txt", support::as_written("\t\t I.T.I.S. Nevaro Quarzeti - Torvea\n\n\n\t\t")));
    pane.type("y");
    ASSERT_TRUE(shows_line("status 0"));
    const std::string expected = support::as_written(screens::pass({}) + screens::pass({}) + "\f" + screens::closing);
    const std::string out = contents(path("out.txt"));
    EXPECT_TRUE(out == expected) << support::first_difference(expected, out);
}

// Letters typed at the console come in its input code page, and are shown
// decoded from that code page, whatever the output code page is (wine's
// console starts with two different ones).
TEST_F(WineConsole, TypedLettersAreShownAsTyped)
{
    start(voci());
    ASSERT_TRUE(shows(screen_of(screens::title)));
    pane.send_bytes("1 caffè");
    pane.press("Enter");
    ASSERT_TRUE(shows_paused(screens::entry_header + prompt(1) + "\n\n"));
    pane.type("x");
    ASSERT_TRUE(shows(screen_of(screens::listing_header + "\n\t dato 1 : caffè" + screens::question)));
    enter("n");
    ASSERT_TRUE(shows_paused(screens::closing_before_pause));
    pane.type("x");
    EXPECT_TRUE(shows_line("status 0"));
}

// Answers from a file, the screens at the console: each word shows as the
// letters the file holds, whatever the console's code page (written as bytes,
// the UTF-8 of "caffè" would be read in that code page, as other letters).
// The answers come through a named pipe that stays open until the test has
// seen the listing, and then brings the last answer.
TEST_P(AnswersFile, WordsShowAsTheirLettersAtTheConsole)
{
    {
        std::ofstream file(path("risposte.txt"), std::ios::binary);
        file << GetParam().bytes;
    }
    start("mkfifo fine && { cat risposte.txt; cat fine; } | " + voci(), false);
    ASSERT_TRUE(shows(screen_of(screens::listing_header + "\n\t dato 1 : caffè\n\t dato 2 : 5€" +
                                screens::question)));

    int fine = -1;
    ASSERT_TRUE(pane.wait_for(
        [&](const Rows&) { return (fine = ::open(path("fine").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, limit));
    const std::string last = "n\r\n";
    EXPECT_EQ(::write(fine, last.data(), last.size()), static_cast<ssize_t>(last.size()));
    ::close(fine);
    EXPECT_TRUE(shows_line("status 0"));
}

// The same answers, "2", "caffè 5€" and nothing more, as UTF-8 and as the two
// kinds of UTF-16.
std::string utf16(const std::u16string& text, bool big_endian)
{
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Console, AnswersFile,
    testing::Values(AnswersFileCase{"utf8", "2\r\ncaff\xC3\xA8 5\xE2\x82\xAC\r\n"},
                    AnswersFileCase{"utf16_le", utf16(u"2\r\ncaff\u00E8 5\u20AC\r\n", false)},
                    AnswersFileCase{"utf16_be", utf16(u"2\r\ncaff\u00E8 5\u20AC\r\n", true)}),
    [](const testing::TestParamInfo<AnswersFileCase>& info) { return std::string(info.param.name); });

}  // namespace
