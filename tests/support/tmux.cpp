/*
 * Runs a command in a private tmux server and lets tests type into it, read its screen and wait
 * for what it shows. One thread parses what the control-mode client writes and, under mutex_,
 * updates the flags, the output count and the last answer; the calling threads sleep on changed_
 * until those change. Typing and screen reads go through command(), which pairs one line sent with
 * one answer block, while tmux() starts a separate process for set-up and shutdown. The free
 * functions at the end bring expected text and captured rows to one form, so that they compare as
 * plain strings.
 */
#include "tmux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "process.h"

namespace support {
namespace {

using namespace std::chrono_literals;

constexpr auto poll_interval = 10ms;

// A pane whose command has ended may have printed its last bytes with no
// notification (seen with tmux 3.3a: the screen held them, the client was
// never told): a wait for the screen also looks again this often.
constexpr auto look_again = 250ms;

}  // namespace

TmuxPane::TmuxPane(const std::string& command, int width, int height)
    : folder_("voci-tty"), socket_(folder_ / "tmux.sock")
{
    // Set before the session exists, so that no moment is left in which it
    // could outlive its client.
    std::ofstream(folder_ / "tmux.conf") << "set-option -g remain-on-exit on\n"
                                            "set-option -g destroy-unattached on\n"
                                            "set-option -g exit-empty on\n";

    client_ = spawn({"tmux", "-S", socket_, "-f", folder_ / "tmux.conf", "-C", "new-session", "-x",
                     std::to_string(width), "-y", std::to_string(height), "-c", folder_.path(), command},
                    input_.read, notifications_.write, -1);
    // The client holds its own copies of these two ends. With the write end closed here, the
    // reader gets end of file once the client is gone, rather than waiting on a pipe this process
    // itself keeps open.
    input_.close_read();
    notifications_.close_write();
    reader_ = std::thread([this] { read_notifications(); });

    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, 10s, [&] { return attached_ || client_gone_; }) || !attached_) {
        // end() joins the reader, which takes mutex_ on its way out, so joining with the lock held
        // would deadlock.
        lock.unlock();
        end();  // no destructor runs for an object whose constructor throws
        throw std::runtime_error("the tmux session did not start");
    }
    lock.unlock();
    tmux({"pipe-pane", "-o", "cat >> " + shell_word(folder_ / "pane.log")});
}

TmuxPane::~TmuxPane()
{
    end();
}

// Safe to call twice: client_ is -1 before the spawn and after a finished shutdown, and then
// nothing is done. The order matters: the client is reaped first, and the reader is stopped last,
// so it goes on draining notifications while the client shuts down.
void TmuxPane::end()
{
    if (client_ < 0)
        return;
    // tmux() throws on a failure or a timeout, for instance when the server has already exited.
    // The destructor comes through here and must not throw, and the steps below are needed either
    // way.
    try {
        tmux({"kill-server"});
    } catch (...) {
    }
    input_.close_write();
    // With WNOHANG, waitpid returns 0 while the client still runs and its id once it is reaped.
    // After ten seconds the client is killed and reaped by a blocking wait, so no zombie is left.
    if (!poll_until(10s, [&] { return ::waitpid(client_, nullptr, WNOHANG) == client_; })) {
        ::kill(client_, SIGKILL);
        ::waitpid(client_, nullptr, 0);
    }
    client_ = -1;
    stop_.send("x");
    reader_.join();
}

// The reader: one line per notification, or a block of lines that answers a
// command, until the client and the server are gone or the pane is destroyed.
void TmuxPane::read_notifications()
{
    constexpr std::string_view output = "%output ";
    // A read can stop in the middle of a line. What follows the last line feed stays here until
    // the next read completes it: "ab\ncd" yields the line "ab" and keeps "cd".
    std::string pending;
    bool in_block = false;
    std::string block_numbers;  // what its %begin line says after the word, and its %end line too
    std::string block;
    char buffer[65536];
    for (;;) {
        pollfd ready[2] = {{notifications_.read, POLLIN, 0}, {stop_.read, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The stop pipe is looked at first, so a stop wins over notifications still unread. Past
        // this check the other descriptor is the one that woke poll, so the read below does not
        // block.
        if (ready[1].revents != 0)
            break;
        const ssize_t n = ::read(notifications_.read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        // Held for the whole chunk: waiters are woken once, after all of its complete lines have
        // been taken in.
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string_view line(pending.data(), end);
            if (in_block) {
                // A line of the answer could start with %end: only the one
                // with the %begin line's numbers ends it.
                const bool ended = line == "%end " + block_numbers, failed = line == "%error " + block_numbers;
                if (!ended && !failed) {
                    block.append(line) += '\n';
                } else if (awaiting_answer_) {  // not the answer to the client's own new-session
                    in_block = awaiting_answer_ = false;
                    answered_ = true;
                    failed_ = failed;
                    answer_ = block;
                } else {
                    in_block = false;
                }
            } else if (line.starts_with("%begin ")) {
                in_block = true;
                // Skips the seven characters of "%begin ". For "%begin 50 3 1" this keeps "50 3
                // 1", and the block then ends only at "%end 50 3 1" or "%error 50 3 1".
                block_numbers = line.substr(7);
                block.clear();
            } else if (line.starts_with(output))
                ++outputs_;
            else if (line.starts_with("%session-changed "))
                attached_ = true;
        }
        changed_.notify_all();
    }
    // Every way out of the loop comes here, so threads waiting for an answer, output or the
    // attachment wake at once instead of sitting out their time limit.
    const std::lock_guard<std::mutex> lock(mutex_);
    client_gone_ = true;
    changed_.notify_all();
}

std::size_t TmuxPane::printed()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return outputs_;
}

// Takes the count the caller read earlier. If the pane has printed since then, the counts already
// differ and this returns at once, so output that came between the two calls is not missed.
void TmuxPane::wait_for_output(std::size_t printed, Clock::time_point until)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_until(lock, until, [&] { return outputs_ != printed || client_gone_; });
}

std::string TmuxPane::command(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const auto& argument : arguments) {
        // In tmux's single quotes nothing is special but the closing quote.
        if (argument.find_first_of("'\n") != std::string::npos)
            throw std::invalid_argument("no quote or line feed can be given to tmux here: " + argument);
        line += (line.empty() ? "'" : " '") + argument + "'";
    }
    // Held until the answer is returned, since there is a single answer_ and a single set of
    // flags. It is taken before mutex_, and the reader never takes it.
    const std::lock_guard<std::mutex> one_at_a_time(commanding_);
    {
        // The flags are set before the line is sent, or a quick answer would be dropped as one
        // nobody awaits. mutex_ is released before sending and waiting, because the reader needs
        // it to deliver the answer.
        const std::lock_guard<std::mutex> lock(mutex_);
        answered_ = false;
        awaiting_answer_ = true;
    }
    input_.send(line + "\n");
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, 10s, [&] { return answered_ || client_gone_; }) || !answered_)
        throw std::runtime_error("tmux " + line + ": no answer");
    if (failed_)
        throw std::runtime_error("tmux " + line + " failed: " + answer_);
    return answer_;
}

std::string TmuxPane::tmux(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
    const Outcome outcome = run_with_input(arguments, "", 10s);
    // arguments[3] below is the tmux command's name, after the three words just put in front.
    if (!outcome.exited_with(0))
        throw std::runtime_error("tmux " + arguments[3] + " failed: " + outcome.describe());
    return outcome.out;
}

void TmuxPane::type(std::string_view text)
{
    send_bytes(text);
}

void TmuxPane::press(std::string_view key)
{
    command({"send-keys", std::string(key)});
}

// Each byte goes as two hex digits, "\xc3\xa8" as c3 a8, so quotes and line feeds, which command()
// refuses, can be typed too. The loop variable is unsigned because a negative char would be
// widened and print as ffffffc3.
void TmuxPane::send_bytes(std::string_view bytes)
{
    std::vector<std::string> arguments = {"send-keys", "-H"};
    for (const unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        arguments.emplace_back(hex);
    }
    command(arguments);
}

std::vector<std::string> TmuxPane::screen()
{
    std::vector<std::string> rows;
    std::istringstream text(command({"capture-pane", "-p"}));
    // For a row of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
    // empty but keeps its place.
    for (std::string row; std::getline(text, row);)
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    return rows;
}

int TmuxPane::history_size()
{
    return std::stoi(command({"display-message", "-p", "#{history_size}"}));
}

pid_t TmuxPane::server()
{
    return static_cast<pid_t>(std::stol(command({"display-message", "-p", "#{pid}"})));
}

pid_t TmuxPane::process()
{
    return static_cast<pid_t>(std::stol(command({"display-message", "-p", "#{pane_pid}"})));
}

termios TmuxPane::settings()
{
    std::string tty = command({"display-message", "-p", "#{pane_tty}"});
    // command() ends each line of an answer with a line feed, which is not part of the device
    // path.
    tty = tty.substr(0, tty.find('\n'));
    // Only looked at: never the test's controlling terminal, never waited on.
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open the pane's terminal " + tty);
    termios settings{};
    // The result is kept so that the descriptor is closed before any throw.
    const int got = ::tcgetattr(fd, &settings);
    ::close(fd);
    if (got != 0)
        throw std::runtime_error("cannot read the settings of " + tty);
    return settings;
}

std::string TmuxPane::log()
{
    std::ifstream file(folder_ / "pane.log", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The condition is tested at least once, even with a limit of zero, and the deadline is checked
// only after a look that failed. With 100 ms left, the wait is cut to those 100 ms rather than the
// full look_again.
bool TmuxPane::wait_for(const std::function<bool(const std::vector<std::string>&)>& condition,
                        std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Counted before the look: whatever the pane prints during it shows
        // in the next one.
        const std::size_t before = printed();
        if (condition(screen()))
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        wait_for_output(before, std::min(deadline, now + look_again));
    }
}

bool TmuxPane::wait_for_log(const std::function<bool(const std::string&)>& condition,
                            std::chrono::milliseconds limit)
{
    // The log is written by another process, a moment after the pane prints:
    // a file, read again every poll_interval, never a tmux command.
    return poll_until(limit, [&] { return condition(log()); }, poll_interval);
}

bool TmuxPane::wait_for_line(std::string_view line, std::chrono::milliseconds limit)
{
    return wait_for(
        [&](const std::vector<std::string>& rows) {
            for (const auto& row : rows)
                if (row == line)
                    return true;
            return false;
        },
        limit);
}

void PaneTest::enter(const std::string& line)
{
    pane.type(line);
    pane.press("Enter");
}

testing::AssertionResult PaneTest::shows(const std::string& expected)
{
    // Keeps the last screen compared, so the failure message shows the very text that did not
    // match.
    std::string last;
    if (pane.wait_for([&](const std::vector<std::string>& rows) { return (last = shown(rows)) == expected; },
                      wait_limit))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected screen:\n" << expected << "\n---- actual screen:\n" << last;
}

testing::AssertionResult PaneTest::shows_line(const std::string& row)
{
    if (pane.wait_for_line(expand_tabs(row), wait_limit))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no row \"" << row << "\" in:\n" << shown(pane.screen());
}

// A tab fills up to the next multiple of 8: after "ab" it adds 6 spaces, after 8 characters it
// adds 8. Each char counts as one column. Trailing spaces are cut, as screen() cuts them.
std::string expand_tabs(std::string_view text)
{
    std::string row;
    for (const char c : text) {
        if (c == '\t')
            row.append(8 - row.size() % 8, ' ');
        else
            row += c;
    }
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::string screen_of(const std::vector<std::string>& rows)
{
    std::vector<std::string> expanded;
    for (const auto& row : rows)
        expanded.push_back(expand_tabs(row));
    return shown(expanded);
}

// Line feeds separate rows rather than end them: "a\n" gives "a" and an empty row, and an empty
// text gives one empty row.
std::vector<std::string> rows_of(std::string_view text)
{
    if (!text.empty() && text.front() == '\f')
        text.remove_prefix(1);
    std::vector<std::string> rows;
    for (std::size_t at = 0;; ++at) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        rows.emplace_back(text.substr(at, end - at));
        if (end == text.size())
            return rows;
        at = end;
    }
}

// Only empty rows at the end are dropped; those at the top or between others stay, so vertical
// position still counts in a comparison.
std::string shown(const std::vector<std::string>& rows)
{
    std::size_t end = rows.size();
    while (end > 0 && rows[end - 1].empty())
        --end;
    std::string text;
    for (std::size_t i = 0; i < end; ++i)
        text += rows[i] + (i + 1 < end ? "\n" : "");
    return text;
}

pid_t wait_for_pid_file(const std::string& path, std::chrono::milliseconds limit)
{
    // A file that is missing or still empty yields no number and leaves this at -1, the value
    // returned on timeout.
    pid_t pid = -1;
    poll_until(
        limit,
        [&] {
            std::ifstream file(path);
            return static_cast<bool>(file >> pid);
        },
        poll_interval);
    return pid;
}

}  // namespace support
