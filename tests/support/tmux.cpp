#include "tmux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace

TmuxPane::TmuxPane(const std::string& command, int width, int height)
    : folder_("voci-tty"), socket_(folder_ / "tmux.sock")
{
    // Set before the session exists, so that no moment is left in which it
    // could outlive its client.
    std::ofstream(folder_ / "tmux.conf") << "set-option -g remain-on-exit on\n"
                                            "set-option -g destroy-unattached on\n"
                                            "set-option -g exit-empty on\n";

    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 for the tmux client failed");
    const std::vector<std::string> argv = {"tmux",
                                           "-S",
                                           socket_,
                                           "-f",
                                           folder_ / "tmux.conf",
                                           "-C",
                                           "new-session",
                                           "-x",
                                           std::to_string(width),
                                           "-y",
                                           std::to_string(height),
                                           "-c",
                                           folder_.path(),
                                           command};
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    client_ = ::fork();
    if (client_ < 0)
        throw std::runtime_error("fork for the tmux client failed");
    if (client_ == 0) {
        // Its notifications are not needed: unread, they would only pile up.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(input[0]);
    client_input_ = input[1];

    if (!poll_until(
            10s,
            [&] {
                return run_with_input({"tmux", "-S", socket_, "has-session"}, "", 10s).exited_with(0);
            },
            poll_interval))
        throw std::runtime_error("the tmux session did not start");
    tmux({"pipe-pane", "-o", "cat >> " + shell_word(folder_ / "pane.log")});
}

TmuxPane::~TmuxPane()
{
    try {
        tmux({"kill-server"});
    } catch (...) {
    }
    ::close(client_input_);
    if (!poll_until(10s, [&] { return ::waitpid(client_, nullptr, WNOHANG) == client_; })) {
        ::kill(client_, SIGKILL);
        ::waitpid(client_, nullptr, 0);
    }
}

std::string TmuxPane::tmux(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
    const Outcome outcome = run_with_input(arguments, "", 10s);
    if (!outcome.exited_with(0))
        throw std::runtime_error("tmux " + arguments[3] + " failed: " + outcome.describe());
    return outcome.out;
}

void TmuxPane::type(std::string_view text)
{
    tmux({"send-keys", "-l", std::string(text)});
}

void TmuxPane::press(std::string_view key)
{
    tmux({"send-keys", std::string(key)});
}

void TmuxPane::send_bytes(std::string_view bytes)
{
    std::vector<std::string> arguments = {"send-keys", "-H"};
    for (const unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        arguments.emplace_back(hex);
    }
    tmux(arguments);
}

std::vector<std::string> TmuxPane::screen()
{
    std::vector<std::string> rows;
    std::istringstream text(tmux({"capture-pane", "-p"}));
    for (std::string row; std::getline(text, row);)
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    return rows;
}

int TmuxPane::history_size()
{
    return std::stoi(tmux({"display-message", "-p", "#{history_size}"}));
}

pid_t TmuxPane::server()
{
    return static_cast<pid_t>(std::stol(tmux({"display-message", "-p", "#{pid}"})));
}

pid_t TmuxPane::process()
{
    return static_cast<pid_t>(std::stol(tmux({"display-message", "-p", "#{pane_pid}"})));
}

std::string TmuxPane::log()
{
    std::ifstream file(folder_ / "pane.log", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool TmuxPane::wait_for(const std::function<bool(const std::vector<std::string>&)>& condition,
                        std::chrono::milliseconds limit)
{
    return poll_until(
        limit, [&] { return condition(screen()); }, poll_interval);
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
